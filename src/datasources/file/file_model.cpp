#include "datasources/file/file_model.h"

#include "datasources/detectors/detectable_image.h"
#include "helper/local_files.h"
#include "helper/log.h"
#include "helper/s.h"
#include "observable/scope.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <stdexcept>

namespace vyn {

namespace {

const QString kFileCaller = QStringLiteral("file.Model");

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
    if (!bytes)
        return;
    DataUri uri =
        DataUri::fromBytes(*bytes, m_type.isEmpty() ? QStringLiteral("application/octet-stream") : m_type);
    uri.parameters = {{QStringLiteral("name"), m_name}, {QStringLiteral("bytes"), QString::number(m_size)}};
    m_dataUri = uri.toString();
}

QCoro::Task<> FileBase::read() {
    co_await read(std::nullopt, std::nullopt);
}

QCoro::Task<std::optional<QByteArray>> FileBase::read(std::optional<qint64> start,
                                                      std::optional<qint64> end) {
    try {
        if (end && !start)
            throw std::invalid_argument("A read with an end needs a start");
        if (const auto held = bytes()) {
            if (!start)
                co_return held;
            const qint64 from = std::max<qint64>(0, *start);
            const qint64 to = std::min<qint64>(end.value_or(held->size()), held->size());
            if (to <= from)
                co_return std::nullopt;
            co_return held->mid(from, to - from);
        }
        if (isDataUri() || m_file.isEmpty())
            co_return bytes();
        QFile file(m_file);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(("Can't read " + m_file + ": " + file.errorString()).toStdString());
        if (start) {
            // A ranged read is handed over without being kept: the file may be far larger than a part.
            const qint64 from = std::max<qint64>(0, *start);
            if (!file.seek(from))
                throw std::runtime_error(("Can't read " + m_file + ": " + file.errorString()).toStdString());
            QByteArray part;
            if (end)
                part = file.read(std::max<qint64>(0, *end - from));
            else
                part = file.readAll();
            if (part.isEmpty())
                co_return std::nullopt;
            co_return part;
        }
        const QByteArray all = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw std::runtime_error(("Can't read " + m_file + ": " + file.errorString()).toStdString());
        setBytes(all);
        co_return all;
    } catch (const std::exception& e) {
        Log::exception(QString::fromUtf8(e.what()), kFileCaller);
    }
    co_return std::nullopt;
}

std::shared_ptr<File> File::fromPath(const QString& path) {
    // The user handed this file over: the application's pages may show it.
    LocalFiles::addHanded(path);
    const QFileInfo info(path);
    return std::make_shared<File>(path, QStringLiteral("file:") + path, info.fileName(),
                                  S::mimetype(info.fileName()).toLower(), info.size());
}

void FileModel::deserialize(const XmlElement& element) {
    DataSourceModel::deserialize(element);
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
    for (const WidgetModel::Ptr& detector : m_detectors)
        detections.push_back(dynamic_cast<IDetectable&>(*detector).detect(image, false));
    for (QCoro::Task<>& detection : detections)
        co_await detection;
}

Value FileModel::rowOf(const File& file) {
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
    if (const auto s = scope())
        s->addFile(file->url(), file);
    const Value row = rowOf(*file);
    if (isBound(Binding::toKey(id(), QStringLiteral("data.text")))) {
        const std::optional<QByteArray> content = co_await file->read(std::nullopt, std::nullopt);
        row.asMap().insert(QStringLiteral("text"), Value(QString(QLatin1String(""))));
        if (content && !content->isEmpty()) {
            QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
            const QString text = utf8(*content);
            if (utf8.hasError()) {
                setBusy(false);
                throw std::runtime_error(("The file " + file->name() + " is not UTF-8 text").toStdString());
            }
            row.asMap().insert(QStringLiteral("text"), Value(text));
        }
    }
    Data rows;
    rows.add(row);
    onSuccess(rows);
    co_return true;
}

} // namespace vyn
