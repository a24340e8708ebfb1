/*
 * Holds picked files, reads their content and publishes them as rows. A file's content comes from
 * its own data URI or from one made after a whole read, and later reads are cut from that.
 * FileModel files each one in the scope, reads and decodes its text only if the page binds it, and
 * publishes the row. Separately, detectImage hands image files to the nested detectors. Whole
 * reads and decoding run on worker threads, so the model checks for disposal after each wait.
 */
#include "datasources/file/file_model.h"

#include "datasources/detectors/detectable_image.h"
#include "helper/local_files.h"
#include "helper/log.h"
#include "helper/s.h"
#include "observable/scope.h"

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <stdexcept>
#include <utility>

namespace vyn {

namespace {

const QString kFileCaller = QStringLiteral("file.Model");

/// A whole file as a worker read it: its bytes and data URI, or what went wrong.
struct WholeRead {
    QByteArray bytes;
    QString dataUri;
    // An empty text means success, even when the file itself had no bytes.
    QString error;
};

} // namespace

FileBase::FileBase(QString file, QString url, QString name, QString type, qint64 size)
    : m_file(std::move(file))
    , m_url(std::move(url))
    , m_name(std::move(name))
    , m_type(std::move(type))
    , m_size(size) {}

bool FileBase::isDataUri() const {
    return m_file.startsWith(QLatin1String("data:"));
}

// None means that nothing was read yet or that the data URI cannot be parsed.
std::optional<QByteArray> FileBase::bytes() const {
    const QString& text = isDataUri() ? m_file : m_dataUri;
    if (text.isEmpty())
        return std::nullopt;
    const auto uri = DataUri::parse(text);
    if (!uri)
        return std::nullopt;
    return uri->contentAsBytes();
}

void FileBase::setBytes(const std::optional<QByteArray>& bytes) {
    if (bytes)
        m_dataUri = dataUriOf(*bytes, m_type, m_name, m_size);
}

// The bytes parameter is the size passed in, not the length of the content; an empty type falls
// back to the general binary one.
QString FileBase::dataUriOf(const QByteArray& bytes, const QString& type, const QString& name, qint64 size) {
    DataUri uri =
        DataUri::fromBytes(bytes, type.isEmpty() ? QStringLiteral("application/octet-stream") : type);
    uri.parameters = {{QStringLiteral("name"), name}, {QStringLiteral("bytes"), QString::number(size)}};
    return uri.toString();
}

QCoro::Task<> FileBase::read() {
    co_await read(std::nullopt, std::nullopt);
}

QCoro::Task<std::optional<QByteArray>> FileBase::read(std::optional<qint64> start,
                                                      std::optional<qint64> end) {
    // Failures thrown inside, including an end without a start, are caught below and logged, so
    // the caller just gets none.
    try {
        if (end && !start)
            throw std::invalid_argument("A read with an end needs a start");
        if (const auto held = bytes()) {
            if (!start)
                co_return held;
            // The range is clamped to the content: of 10 held bytes, start 4 and end 20 give from
            // 4 and to 10, so 6 bytes. A start at or past the end gives none.
            const qint64 from = std::max<qint64>(0, *start);
            const qint64 to = std::min<qint64>(end.value_or(held->size()), held->size());
            if (to <= from)
                co_return std::nullopt;
            co_return held->mid(from, to - from);
        }
        // Reached with nothing held: either the data URI could not be parsed or there is no path,
        // so there is no platform file to open.
        if (isDataUri() || m_file.isEmpty())
            co_return bytes();
        if (!start) {
            // A whole file may be large: it is read, and its data URI made, off the UI thread, which
            // otherwise stood still until the last byte was in. The caller holds this file meanwhile.
            auto reading = QtConcurrent::run([path = m_file, type = m_type, name = m_name, size = m_size] {
                // The worker uses copies of the fields and returns errors as text; this object is
                // changed only after the wait.
                WholeRead out;
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly)) {
                    out.error = "Can't read " + path + ": " + file.errorString();
                    return out;
                }
                out.bytes = file.readAll();
                if (file.error() != QFileDevice::NoError) {
                    out.error = "Can't read " + path + ": " + file.errorString();
                    return out;
                }
                out.dataUri = dataUriOf(out.bytes, type, name, size);
                return out;
            });
            WholeRead whole = co_await reading;
            if (!whole.error.isEmpty())
                throw std::runtime_error(whole.error.toStdString());
            // From here on bytes() finds the content, so later reads, ranged ones too, no longer
            // open the file.
            m_dataUri = std::move(whole.dataUri);
            co_return std::move(whole.bytes);
        }
        QFile file(m_file);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(("Can't read " + m_file + ": " + file.errorString()).toStdString());
        // A ranged read is handed over without being kept: the file may be far larger than a part.
        const qint64 from = std::max<qint64>(0, *start);
        if (!file.seek(from))
            throw std::runtime_error(("Can't read " + m_file + ": " + file.errorString()).toStdString());
        QByteArray part;
        // Start 10 and end 30 read up to 20 bytes after the seek; an end before the start reads 0
        // bytes and so ends as none. Without an end, the rest of the file is read.
        if (end)
            part = file.read(std::max<qint64>(0, *end - from));
        else
            part = file.readAll();
        if (part.isEmpty())
            co_return std::nullopt;
        co_return part;
    } catch (const std::exception& e) {
        Log::exception(QString::fromUtf8(e.what()), kFileCaller);
    }
    co_return std::nullopt;
}

std::shared_ptr<File> File::fromPath(const QString& path) {
    // The user handed this file over: the application's pages may show it.
    LocalFiles::addHanded(path);
    // The size is taken now, and is the one that later appears in the row and in the data URI.
    const QFileInfo info(path);
    return std::make_shared<File>(path, QStringLiteral("file:") + path, info.fileName(),
                                  S::mimetype(info.fileName()).toLower(), info.size());
}

void FileModel::deserialize(const XmlElement& element) {
    DataSourceModel::deserialize(element);
    // Cleared first, so deserializing again does not list a detector twice.
    m_detectors.clear();
    for (const WidgetModel::Ptr& source : datasources())
        if (dynamic_cast<IDetectable*>(source.get()))
            m_detectors.push_back(source);
}

QCoro::Task<> FileModel::detectImage(std::shared_ptr<File> file) {
    if (!file || !file->type().startsWith(QLatin1String("image")) || file->file().isEmpty() ||
        file->file().startsWith(QLatin1String("data:")))
        co_return;
    const auto self = shared_from_this();
    const DetectableImage image = DetectableImage::fromFilePath(file->file());
    // Every detector starts at once; the answer waits for them all.
    std::vector<QCoro::Task<>> detections;
    // The cast to a reference cannot fail, since deserialize() kept only sources that are
    // IDetectable. The copies of the image share one InputImage.
    for (const WidgetModel::Ptr& detector : m_detectors)
        detections.push_back(dynamic_cast<IDetectable&>(*detector).detect(image, false));
    for (QCoro::Task<>& detection : detections)
        co_await detection;
}

Value FileModel::rowOf(const File& file) {
    // The extension is what follows the last dot, case kept: "a.tar.gz" has it at 5 and gives
    // "gz". A name without a dot is its own extension, so "README" gives "README".
    const qsizetype dot = file.name().lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? file.name() : file.name().mid(dot + 1);
    return Value::map({{QStringLiteral("file"), Value(file.url())},
                       {QStringLiteral("name"), Value(file.name())},
                       {QStringLiteral("type"), Value(file.type())},
                       {QStringLiteral("extension"), Value(extension)},
                       {QStringLiteral("size"), Value(file.size())}});
}

QCoro::Task<bool> FileModel::onFile(std::shared_ptr<File> file) {
    const auto self = shared_from_this();
    setBusy(true);
    // The file enters the scope before its row is published, so the URL in the row is already on
    // file when the page receives it.
    if (const auto s = scope())
        s->addFile(file->url(), file);
    const Value row = rowOf(*file);
    // Without this binding the content is not read here at all, which spares large files that the
    // page only lists.
    if (isBound(Binding::toKey(id(), QStringLiteral("data.text")))) {
        const std::optional<QByteArray> content = co_await file->read(std::nullopt, std::nullopt);
        // The page may have gone while the file was read: nothing is left to publish it to.
        if (isDisposed())
            co_return false;
        // Set first, so a bound page gets an empty text when the file is empty or could not be
        // read.
        row.asMap().insert(QStringLiteral("text"), Value(QString(QLatin1String(""))));
        if (content && !content->isEmpty()) {
            auto decoding = QtConcurrent::run([content = *content]() -> std::optional<QString> {
                // The whole content is decoded in one call; being stateless, the decoder reports a
                // character cut off at the end as an error instead of waiting for more bytes.
                QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
                QString text = utf8(content);
                if (utf8.hasError())
                    return std::nullopt;
                return text;
            });
            const std::optional<QString> text = co_await decoding;
            if (isDisposed())
                co_return false;
            if (!text) {
                // The throw skips the publishing below, so the busy state has to be cleared here.
                setBusy(false);
                throw std::runtime_error(("The file " + file->name() + " is not UTF-8 text").toStdString());
            }
            row.asMap().insert(QStringLiteral("text"), Value(*text));
        }
    }
    Data rows;
    rows.add(row);
    onSuccess(rows);
    co_return true;
}

} // namespace vyn
