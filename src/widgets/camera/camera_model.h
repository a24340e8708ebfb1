#pragma once

#include "datasources/detectors/detectable_image.h"
#include "datasources/file/file_model.h"
#include "widgets/camera/camera_component.h"

namespace vyn {

class BooleanObservable;
class DoubleObservable;
class IntegerObservable;
class StringObservable;

/// The part of the camera view that the element's methods reach.
class ICameraViewState {
public:
    virtual ~ICameraViewState() = default;
    /// Resumes a paused preview (and shows the element when it toggles its visibility). True.
    virtual bool start() = 0;
    /// Pauses the preview (and hides the element when it toggles its visibility). True.
    virtual bool stop() = 0;
    /// Takes a picture and delivers it as a row; false when none could be taken.
    virtual QCoro::Task<bool> snapshot() = 0;
};

/// The file source that camera pictures are delivered through.
class CameraImageModel : public FileModel {
public:
    using FileModel::FileModel;
};

/// The camera element: a view of a live camera preview and a data source whose rows are the pictures
/// taken, one row per picture as the file source delivers files. Its detector children look at every
/// picture, at the live frames, or at both.
class CameraModel final : public CameraImageModel {
public:
    CameraModel(WidgetModel* parent, const QString& id);
    ~CameraModel() override;

    /// The model of a CAMERA element, or null after logging the failure under "webcam.Model".
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;
    QCoro::Task<bool> start(StartArgs args) override;
    QCoro::Task<Value> execute(QString caller, QString function, Value arguments) override;
    /// Also deletes the pictures taken.
    void dispose() override;

    /// The program's own folder for the pictures the camera takes ("pictures" under the root folder),
    /// made on first use, readable by its owner only.
    static QString pictureFolder();

    /// Runs `oninitialized`; true when there is none.
    QCoro::Task<bool> onInitialized();
    /// Deletes the picture file at `path` once the last holder lets go of what this answers.
    static std::shared_ptr<const void> holdPicture(const QString& path);
    /// The camera's picture as the file delivered: a front camera's picture mirrored into a data
    /// address, any other one the picture file itself. The picture file is deleted once neither the
    /// file delivered nor anything else given `hold` (a detector reading it) holds it any more.
    std::shared_ptr<File> pictureFile(const CameraPicture& picture, std::shared_ptr<const void> hold = {});
    /// Delivers the picture as a row, then lets go of the pictures no row holds any more.
    QCoro::Task<bool> deliverPicture(CameraPicture picture, std::shared_ptr<const void> hold = {});
    /// Hands a picture (or a live frame) to every detector that takes pictures (or frames), without
    /// waiting for them.
    void detectInImage(const DetectableImage& image);
    void detectInStream(const DetectableImage& image);

    /// Whether a detector takes live frames.
    bool streams() const { return m_stream; }
    bool controls() const;
    bool togglevisible() const;
    /// The position of the current camera in the device's list (none until chosen).
    std::optional<qint64> index() const;
    void setIndex(const Value& value);
    /// "front" or "back".
    std::optional<QString> direction() const;
    void setDirection(const Value& value);
    std::optional<QString> name() const;
    void setName(const Value& value);
    /// The preview's width over its height.
    std::optional<double> scale() const;
    void setScale(const Value& value);
    void setRenderSize(double width, double height);
    std::optional<double> renderwidth() const;
    std::optional<double> renderheight() const;
    void setOrientation(const Value& value);

    void setViewState(ICameraViewState* state) { m_view = state; }
    ICameraViewState* viewState() const { return m_view; }

private:
    void detect(const DetectableImage& image, bool frames);
    /// Takes the pictures whose rows are gone out of the scope's file table, which deletes them.
    void forgetPicturesNotHeld();

    std::shared_ptr<StringObservable> m_oninitialized;
    std::shared_ptr<BooleanObservable> m_controls;
    std::shared_ptr<BooleanObservable> m_togglevisible;
    std::shared_ptr<IntegerObservable> m_index;
    std::shared_ptr<StringObservable> m_direction;
    std::shared_ptr<StringObservable> m_name;
    std::shared_ptr<DoubleObservable> m_scale;
    std::shared_ptr<DoubleObservable> m_renderwidth;
    std::shared_ptr<DoubleObservable> m_renderheight;
    std::shared_ptr<StringObservable> m_orientation;
    ICameraViewState* m_view = nullptr;
    bool m_stream = false;
    /// The addresses of the picture files taken and still in the scope's file table.
    QStringList m_pictures;
};

/// Registers the CAMERA element with the element factory.
void registerCameraElement();

} // namespace vyn
