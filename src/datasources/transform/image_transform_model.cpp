/*
 * Replaces the images that rows refer to with changed ones, written as data URIs. Each operation's
 * `apply` reads its attributes once, wraps a call of the image service in a change function and
 * passes it to `changeImages`, which takes the rows in order: find the image text, await the
 * worker, write the result to the target field. A row without an image, or whose change fails,
 * keeps its fields. The coroutine can be suspended at file reads and worker jobs, so disposal is
 * checked after each of those waits.
 */
#include "datasources/transform/image_transform_model.h"

#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/integer_observable.h"
#include "observable/observables/string_observable.h"
#include "observable/scope.h"
#include "widgets/widget/element_factory.h"

#include <QCoroFuture>

namespace vyn {

ImageTransformModel::ImageTransformModel(WidgetModel* parent, const QString& id)
    : TransformModel(parent, id) {}

void ImageTransformModel::deserialize(const XmlElement& element) {
    TransformModel::deserialize(element);
    setTarget(Xml::get(element.node(), QStringLiteral("target")));
}

QString ImageTransformModel::target() const {
    // An absent attribute and a value without a text form both lead to the default field "file".
    const std::optional<QString> text = m_target ? S::toStr(m_target->get()) : std::nullopt;
    return text ? *text : QStringLiteral("file");
}

void ImageTransformModel::setTarget(const std::optional<QString>& text) {
    setAttribute(m_target, QStringLiteral("target"), text);
}

std::optional<qint64>
ImageTransformModel::integer(const std::shared_ptr<IntegerObservable>& observable) const {
    if (!observable)
        return std::nullopt;
    const Value v = observable->get();
    // Only a value of integer kind counts. The callers turn nothing into 0, which the service
    // reads as "no size given" for a width or height.
    return v.isInt() ? std::optional(v.toInt()) : std::nullopt;
}

// The source is tried as a field path first and serves as the reference itself when the row has no
// value there. With source "photo", a row whose photo is "a.jpg" gives "a.jpg"; a row without that
// field gives "photo".
std::optional<QString> ImageTransformModel::imageReference(const Value& row) const {
    const std::optional<QString> path = source();
    if (!path)
        return std::nullopt;
    const Value named = Data::readValue(row, *path);
    if (named.isNone())
        return path;
    return S::toStr(named);
}

// The row is taken by value so that the coroutine holds its own while it is suspended.
QCoro::Task<std::optional<QString>> ImageTransformModel::toImage(Value row) {
    const std::optional<QString> text = imageReference(row);
    if (!text)
        co_return std::nullopt;

    // Only the transform's own scope is searched for a file, not its parents.
    if (const std::shared_ptr<Scope> scope = this->scope()) {
        for (const auto& [key, file] : scope->files()) {
            if (key != *text)
                continue;
            // A matching key settles the search: a null file, or one that still has no data after
            // reading, gives nothing and does not fall through to the "data:" test.
            if (!file)
                co_return std::nullopt;
            // This copy keeps the file alive during the read, when the scope's files may change
            // and leave the loop's reference dangling. The loop is not continued after the wait.
            const std::shared_ptr<IScopeFile> held = file;
            // A null URI means the bytes are not loaded yet; a file already read is not read
            // again.
            if (held->bytesDataUri().isNull())
                co_await held->read();
            const QString uri = held->bytesDataUri();
            if (uri.isNull())
                co_return std::nullopt;
            co_return uri;
        }
    }
    // URI schemes ignore case, so "DATA:" is accepted too. Any other text, such as a plain path,
    // gives no image.
    if (text->left(5).compare(QLatin1String("data:"), Qt::CaseInsensitive) == 0)
        co_return *text;
    co_return std::nullopt;
}

QCoro::Task<> ImageTransformModel::changeImages(Data rows, Change change, bool firstOnly) {
    // Holds the model across the waits; without it the last owner could let go during one, and
    // `isDisposed` would then run on a destroyed object. It must be taken before the first wait.
    const Ptr self = weak_from_this().lock();
    // Read once, so all rows of a pass write to the same field even if the attribute changes
    // meanwhile.
    const QString into = target();
    const qsizetype count = firstOnly ? std::min<qsizetype>(1, rows.length()) : rows.length();
    for (qsizetype i = 0; i < count; ++i) {
        const Value row = rows[i];
        // The data URI goes over as it is: reading it, as the picture, is the workers' work.
        const std::optional<QString> image = co_await toImage(row);
        // The model may have been disposed during the wait. Rows written before that keep their
        // new images.
        if (isDisposed())
            co_return;
        if (!image)
            continue;
        QFuture<std::optional<QString>> future = change(*image);
        // The next row starts only after this one is finished, so a single pass occupies one
        // worker at a time.
        const std::optional<QString> changed = co_await future;
        if (isDisposed())
            co_return;
        if (changed)
            Data::writeValue(row, into, Value(*changed));
    }
}

WidgetModel::Ptr Crop::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<Crop>(QStringLiteral("crop.Model"), parent, element);
}

void Crop::deserialize(const XmlElement& element) {
    ImageTransformModel::deserialize(element);
    const pugi::xml_node node = element.node();
    setAttribute(m_x, QStringLiteral("x"), Xml::get(node, QStringLiteral("x")));
    setAttribute(m_y, QStringLiteral("y"), Xml::get(node, QStringLiteral("y")));
    setAttribute(m_width, QStringLiteral("width"), Xml::get(node, QStringLiteral("width")));
    setAttribute(m_height, QStringLiteral("height"), Xml::get(node, QStringLiteral("height")));
}

QCoro::Task<> Crop::apply(Data rows) {
    if (!enabled())
        co_return;
    // The rectangle is fixed before the first wait, so every row is cropped alike. A missing x or
    // y means the left or top edge; a missing width or height becomes 0, for which the service
    // yields nothing, and the rows stay unchanged.
    const int x = int(integer(m_x).value_or(0));
    const int y = int(integer(m_y).value_or(0));
    const int width = int(integer(m_width).value_or(0));
    const int height = int(integer(m_height).value_or(0));
    // Capturing `this` is sound because the change runs only inside `changeImages`, which holds
    // the model.
    const Change change = [this, x, y, width, height](const QString& image) {
        return service().crop(image, x, y, width, height);
    };
    co_await changeImages(rows, change);
}

WidgetModel::Ptr Flip::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<Flip>(QStringLiteral("flip.Model"), parent, element);
}

void Flip::deserialize(const XmlElement& element) {
    ImageTransformModel::deserialize(element);
    setAttribute(m_axis, QStringLiteral("axis"), Xml::get(element.node(), QStringLiteral("axis")));
}

QString Flip::axis() const {
    const std::optional<QString> text = m_axis ? S::toStr(m_axis->get()) : std::nullopt;
    // The default only names the direction: the service flips left to right for any text but
    // "vertical".
    return text.value_or(QStringLiteral("horizontal"));
}

QCoro::Task<> Flip::apply(Data rows) {
    if (!enabled())
        co_return;
    const QString axis = this->axis();
    const Change change = [this, axis](const QString& image) { return service().flip(image, axis); };
    co_await changeImages(rows, change);
}

WidgetModel::Ptr Grayscale::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<Grayscale>(QStringLiteral("grayscale.Model"), parent, element);
}

QCoro::Task<> Grayscale::apply(Data rows) {
    if (!enabled())
        co_return;
    const Change change = [this](const QString& image) { return service().grey(image); };
    co_await changeImages(rows, change);
}

WidgetModel::Ptr Resize::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<Resize>(QStringLiteral("resize.Model"), parent, element);
}

void Resize::deserialize(const XmlElement& element) {
    ImageTransformModel::deserialize(element);
    const pugi::xml_node node = element.node();
    setAttribute(m_width, QStringLiteral("width"), Xml::get(node, QStringLiteral("width")));
    setAttribute(m_height, QStringLiteral("height"), Xml::get(node, QStringLiteral("height")));
}

QCoro::Task<> Resize::apply(Data rows) {
    // The emptiness test must come before `rows[0]` is read. Only the first row is looked at,
    // since only that one is changed below.
    if (!enabled() || rows.isEmpty() || !rows[0].isMap())
        co_return;
    // A side left out becomes 0 and is derived by the service: width 200 alone turns 400 x 300
    // into 200 x 150. With both left out the row keeps its image.
    const int width = int(integer(m_width).value_or(0));
    const int height = int(integer(m_height).value_or(0));
    const Change change = [this, width, height](const QString& image) {
        return service().resize(image, width, height);
    };
    co_await changeImages(rows, change, true);
}

} // namespace vyn
