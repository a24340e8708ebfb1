#pragma once

#include "datasources/transform/image_service.h"
#include "datasources/transform/transform_model.h"

namespace vyn {

class IntegerObservable;

/// The base of the image transforms: each row names an image (a field holding a file address of the
/// scope's file table or a data URI, or, when the row has no such field, the `source` text itself);
/// the image is changed by the transform's own image service, off the user-interface thread, and the
/// changed image is written into the row at `target` ("file" by default) as a data URI. Rows are
/// treated one after the other; a row without an image, or whose image cannot be changed, stays as
/// it is.
class ImageTransformModel : public TransformModel {
public:
    ImageTransformModel(WidgetModel* parent, const QString& id);

    void deserialize(const XmlElement& element) override;

    /// The field that receives the changed image; "file" when none is set.
    QString target() const;
    void setTarget(const std::optional<QString>& text);

    ImageService& service() { return m_service; }

    /// The text that names the row's image: the value at `source` in the row, else `source` itself.
    std::optional<QString> imageReference(const Value& row) const;
    /// The image the row names, as a data URI text (a file of the scope read first), or none.
    QCoro::Task<std::optional<QString>> toImage(Value row);

protected:
    /// The change of one image: the service call with the transform's parameters, read once per pass.
    using Change = std::function<QFuture<std::optional<QString>>(const QString& image)>;
    /// Changes the image of each row of `rows` in order (of the first row only with `firstOnly`).
    QCoro::Task<> changeImages(Data rows, Change change, bool firstOnly = false);
    std::optional<qint64> integer(const std::shared_ptr<IntegerObservable>& observable) const;

private:
    ImageService m_service;
    std::shared_ptr<StringObservable> m_target;
};

/// Crops each row's image to the rectangle x, y, width, height (pixels), clipped to the image.
class Crop final : public ImageTransformModel {
public:
    using ImageTransformModel::ImageTransformModel;
    /// Builds and deserialises the transform; a failure is logged under "crop.Model" and gives null.
    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;
    QCoro::Task<> apply(Data rows) override;

private:
    std::shared_ptr<IntegerObservable> m_x;
    std::shared_ptr<IntegerObservable> m_y;
    std::shared_ptr<IntegerObservable> m_width;
    std::shared_ptr<IntegerObservable> m_height;
};

/// Mirrors each row's image: `axis` "vertical" flips top to bottom, any other value left to right.
class Flip final : public ImageTransformModel {
public:
    using ImageTransformModel::ImageTransformModel;
    /// Builds and deserialises the transform; a failure is logged under "flip.Model" and gives null.
    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;
    /// "horizontal" unless set.
    QString axis() const;
    QCoro::Task<> apply(Data rows) override;

private:
    std::shared_ptr<StringObservable> m_axis;
};

/// Turns each row's image to shades of grey.
class Grayscale final : public ImageTransformModel {
public:
    using ImageTransformModel::ImageTransformModel;
    /// Builds and deserialises the transform; a failure is logged under "grayscale.Model" and gives null.
    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    QCoro::Task<> apply(Data rows) override;
};

/// Resizes the first row's image to width and height (pixels); a side below 1 follows the other.
class Resize final : public ImageTransformModel {
public:
    using ImageTransformModel::ImageTransformModel;
    /// Builds and deserialises the transform; a failure is logged under "resize.Model" and gives null.
    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;
    QCoro::Task<> apply(Data rows) override;

private:
    std::shared_ptr<IntegerObservable> m_width;
    std::shared_ptr<IntegerObservable> m_height;
};

} // namespace vyn
