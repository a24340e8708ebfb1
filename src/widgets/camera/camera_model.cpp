/*
 * Delivers camera pictures as rows of a file source and hands images to the detector children.
 * Commands come in through start() and execute() and reach the preview through a view pointer that
 * may be null. A picture passes through deliverPicture(), which wraps it as a file, waits for its
 * delivery and then drops the pictures no row names. Delivery, row methods and disposal share the
 * list of picture addresses, which decides what the scope is asked to remove.
 */
#include "widgets/camera/camera_model.h"

#include "datasources/detectors/detector_model.h"
#include "helper/local_files.h"
#include "helper/log.h"
#include "helper/s.h"
#include "helper/uri.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/double_observable.h"
#include "observable/observables/integer_observable.h"
#include "observable/observables/slot_value.h"
#include "observable/observables/string_observable.h"
#include "observable/scope.h"
#include "widgets/widget/element_factory.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QFileInfo>
#include <QImage>

namespace vyn {

CameraModel::CameraModel(WidgetModel* parent, const QString& id)
    : CameraImageModel(parent, id) {
    setBusy(false);
}

CameraModel::~CameraModel() = default;

WidgetModel::Ptr CameraModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<CameraModel>(QStringLiteral("webcam.Model"), parent, element);
}

void CameraModel::deserialize(const XmlElement& element) {
    CameraImageModel::deserialize(element);
    const pugi::xml_node node = element.node();
    setAttribute(m_oninitialized, QStringLiteral("oninitialized"),
                 Xml::get(node, QStringLiteral("oninitialized")),
                 AttributeSpec{.lazy = true, .listen = false});
    setAttribute(m_controls, QStringLiteral("controls"), Xml::get(node, QStringLiteral("controls")));
    // The view writes the preview's aspect ratio into `scale`; the element's text is only its start.
    setAttribute(m_scale, QStringLiteral("scale"), Xml::get(node, QStringLiteral("scale")),
                 AttributeSpec{.listen = false});
    setAttribute(m_togglevisible, QStringLiteral("togglevisible"),
                 Xml::get(node, QStringLiteral("togglevisible")));

    // Made up front: the view writes these while it listens to them, and an observable that first
    // appears on such a write is announced before the model holds it, so the view would read the old
    // value.
    if (!m_index)
        m_index = IntegerObservable::create(attributeKey(QStringLiteral("index")), Value(),
                                            observableOptions(AttributeSpec{}));
    // Writing the current value back makes sure the observable exists without changing the
    // element's state.
    setVisible(Value(visible()));
    setEnabled(Value(enabled()));

    // Worked out afresh on each call. A detector set to `any` or `stream` turns it on, so one
    // `image` detector alone leaves it false, and adding an `any` detector makes it true.
    m_stream = false;
    for (const WidgetModel::Ptr& detector : detectors())
        if (const auto* model = dynamic_cast<const DetectorModel*>(detector.get());
            model && model->source() != DetectorSources::image)
            m_stream = true;
}

QCoro::Task<bool> CameraModel::start(StartArgs) {
    // Without a view there is nothing to resume, and the answer is still true.
    if (m_view)
        m_view->start();
    co_return true;
}

// The arguments are taken by value because a coroutine may suspend: its frame then owns them,
// whatever happens to the caller's strings. The method name is matched trimmed and in lower case,
// so " Stop " works. Without a view, the three camera methods fall through to the base class like
// any other name.
QCoro::Task<Value> CameraModel::execute(QString caller, QString function, Value arguments) {
    if (!scope())
        co_return Value();
    const QString method = function.trimmed().toLower();
    if (m_view) {
        if (method == QLatin1String("start"))
            co_return Value(m_view->start());
        if (method == QLatin1String("stop"))
            co_return Value(m_view->stop());
        if (method == QLatin1String("snapshot"))
            co_return Value(co_await m_view->snapshot());
    }
    const Value answer = co_await CameraImageModel::execute(caller, function, arguments);
    // A row method (clear, remove) may have let go of pictures.
    if (!isDisposed())
        forgetPicturesNotHeld();
    co_return answer;
}

QCoro::Task<bool> CameraModel::onInitialized() {
    if (!m_oninitialized || !slotText(m_oninitialized))
        co_return true;
    co_return co_await runEventString(m_oninitialized);
}

std::shared_ptr<const void> CameraModel::holdPicture(const QString& path) {
    class PictureHold {
    public:
        explicit PictureHold(QString path)
            : m_path(std::move(path)) {}
        // A copy would delete the file when it went away, while the original still stood for it.
        PictureHold(const PictureHold&) = delete;
        PictureHold& operator=(const PictureHold&) = delete;
        ~PictureHold() { QFile::remove(m_path); }

    private:
        QString m_path;
    };
    // The shared pointer remembers the real type, so the destructor that removes the file runs
    // even though callers hold it as `const void`.
    return std::make_shared<const PictureHold>(path);
}

std::shared_ptr<File> CameraModel::pictureFile(const CameraPicture& picture,
                                               std::shared_ptr<const void> hold) {
    setBusy(true);
    // A "blob:" address names no file on disk, so it gets no hold. A caller that passes its own
    // hold shares it, and no second one is made that would delete the file early.
    if (!hold && !picture.path.startsWith(QLatin1String("blob:")))
        hold = holdPicture(picture.path);
    QString name = picture.name.isEmpty() ? S::newId() + QStringLiteral(".jpg") : picture.name;
    // Only the last part of the name is kept: "a/b.jpg" becomes "b.jpg".
    name = QFileInfo(name).fileName();
    const QString type = S::mimetype(name);
    std::shared_ptr<File> file;
    if (direction() == QLatin1String("front")) {
        // A front camera sees the user as others do; the picture is turned back into a mirror image.
        QByteArray jpeg;
        if (QFile in(picture.path); in.open(QIODevice::ReadOnly)) {
            // The flip is horizontal only: left and right change places, top and bottom stay.
            const QImage mirrored = QImage::fromData(in.readAll(), "JPEG").mirrored(true, false);
            QBuffer out(&jpeg);
            out.open(QIODevice::WriteOnly);
            mirrored.save(&out, "JPEG");
        }
        // The size given to the file is that of the JPEG bytes, not of the longer base64 text:
        // 3000 bytes make 4000 characters, and the file reports 3000.
        const QString address = QStringLiteral("data:") + type + QStringLiteral(";base64,") +
                                QString::fromLatin1(jpeg.toBase64());
        // The data address holds the picture now: the file goes once no detector reads it.
        file = std::make_shared<File>(address, address, name, type, jpeg.size());
    } else if (picture.path.startsWith(QLatin1String("blob:"))) {
        file = std::make_shared<File>(picture.path, picture.path, name, type, QFileInfo(picture.path).size());
    } else {
        // The hold travels in the shared pointer's deleter, so the picture stays on disk at least
        // as long as the File object lives.
        const QString address = QStringLiteral("file:") + picture.path;
        LocalFiles::addHanded(picture.path);
        // The picture shows what the camera saw: it is deleted when nothing holds it any more.
        file =
            std::shared_ptr<File>(new File(picture.path, address, name, type, QFileInfo(picture.path).size()),
                                  [hold](File* taken) { delete taken; });
        // Only this branch notes its address, because only here does the delivered file stand for
        // a picture file on disk.
        m_pictures.append(address);
    }
    return file;
}

QCoro::Task<bool> CameraModel::deliverPicture(CameraPicture picture, std::shared_ptr<const void> hold) {
    // Keeps the model alive while the delivery is suspended. The hold is moved on instead of kept,
    // so this coroutine does not prolong the picture file's life.
    const auto self = shared_from_this();
    const bool delivered = co_await onFile(pictureFile(picture, std::move(hold)));
    if (!isDisposed())
        forgetPicturesNotHeld();
    co_return delivered;
}

// Collects the addresses in the rows' "file" fields and asks the scope to remove each noted
// picture that is not among them. With pictures A, B and C and rows for A and C, B is removed and
// A and C stay noted. It must run after a delivery has finished, since a picture whose row does
// not exist yet counts as not held. With no rows at all, every noted picture goes.
void CameraModel::forgetPicturesNotHeld() {
    const auto s = scope();
    // Without a scope nothing can be removed, so the list is left as it is.
    if (!s)
        return;
    QSet<QString> held;
    if (const std::optional<Data> rows = this->rows())
        for (const Value& row : *rows)
            if (row.isMap())
                if (const auto address = S::toStr(row.asMap().value(QStringLiteral("file"))))
                    held.insert(*address);
    QStringList kept;
    for (const QString& address : std::as_const(m_pictures)) {
        if (held.contains(address))
            kept.append(address);
        else
            s->removeFile(address);
    }
    m_pictures = kept;
}

void CameraModel::dispose() {
    // The pictures go before the base class disposes, while the scope can still be asked for.
    // Clearing the list afterwards lets a second call find nothing to remove.
    if (const auto s = scope())
        for (const QString& address : std::as_const(m_pictures))
            s->removeFile(address);
    m_pictures.clear();
    CameraImageModel::dispose();
}

QString CameraModel::pictureFolder() {
    const QString folder = QDir(URI::rootPath()).filePath(QStringLiteral("pictures"));
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    // The pictures are the user's: nobody else on the machine reads them.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

// `frames` says what the image is: true for a live frame, false for a picture taken. A `stream`
// detector gets only the first, an `image` detector only the second, and `any` gets both.
void CameraModel::detect(const DetectableImage& image, bool frames) {
    for (const WidgetModel::Ptr& model : detectors()) {
        auto* detector = dynamic_cast<DetectorModel*>(model.get());
        if (!detector)
            continue;
        const DetectorSources source = detector->source();
        if (source == DetectorSources::any ||
            source == (frames ? DetectorSources::stream : DetectorSources::image))
            detector->detect(image, frames);
    }
}

void CameraModel::detectInImage(const DetectableImage& image) {
    detect(image, false);
}

void CameraModel::detectInStream(const DetectableImage& image) {
    detect(image, true);
}

bool CameraModel::controls() const {
    // Controls are on unless the attribute says otherwise; togglevisible() below is off by
    // default.
    return slotBool(m_controls).value_or(true);
}

bool CameraModel::togglevisible() const {
    return slotBool(m_togglevisible).value_or(false);
}

std::optional<qint64> CameraModel::index() const {
    return slotInt(m_index);
}

void CameraModel::setIndex(const Value& value) {
    // Uses the default options, as the creation in deserialize() does; the other setters here turn
    // `listen` off.
    setProperty(m_index, QStringLiteral("index"), value);
}

std::optional<QString> CameraModel::direction() const {
    return slotText(m_direction);
}

void CameraModel::setDirection(const Value& value) {
    setProperty(m_direction, QStringLiteral("direction"), value, AttributeSpec{.listen = false});
}

std::optional<QString> CameraModel::name() const {
    return slotText(m_name);
}

void CameraModel::setName(const Value& value) {
    setProperty(m_name, QStringLiteral("name"), value, AttributeSpec{.listen = false});
}

std::optional<double> CameraModel::scale() const {
    return slotReal(m_scale);
}

void CameraModel::setScale(const Value& value) {
    setProperty(m_scale, QStringLiteral("scale"), value, AttributeSpec{.listen = false});
}

void CameraModel::setRenderSize(double width, double height) {
    setProperty(m_renderwidth, QStringLiteral("renderwidth"), Value(width), AttributeSpec{.listen = false});
    setProperty(m_renderheight, QStringLiteral("renderheight"), Value(height),
                AttributeSpec{.listen = false});
}

std::optional<double> CameraModel::renderwidth() const {
    return slotReal(m_renderwidth);
}

std::optional<double> CameraModel::renderheight() const {
    return slotReal(m_renderheight);
}

void CameraModel::setOrientation(const Value& value) {
    setProperty(m_orientation, QStringLiteral("orientation"), value, AttributeSpec{.listen = false});
}

// The element can be built from XML only once this has run. The factory's extra arguments are
// dropped, as fromXml() needs just the parent and the element.
void registerCameraElement() {
    ElementFactory::registerClass<CameraModel>(
        QStringLiteral("CameraModel"),
        [](WidgetModel* parent, const XmlElement& element, const ElementArgs&) {
            return CameraModel::fromXml(parent, element);
        });
}

} // namespace vyn
