#pragma once

#include "widgets/camera/camera_model.h"
#include "widgets/widget/widget_view.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

namespace vyn {

class IconModel;

/// Draws a camera element: the live preview of the current camera filling the element, the element's
/// children over it and, unless `controls` is false, a zoom slider, a button that switches cameras
/// (when there are several) and a shutter. It lists the device's cameras when it starts, opens the
/// one at the model's `index`, and reports what goes wrong through the model's failure path.
class CameraView final : public WidgetView, public ICameraViewState {
public:
    static constexpr int kListingAttempts = 5;
    static constexpr qint64 kListingPauseMs = 1000;

    explicit CameraView(std::shared_ptr<CameraModel> model, QWidget* parent = nullptr);
    ~CameraView() override;

    bool start() override;
    bool stop() override;
    QCoro::Task<bool> snapshot() override;
    /// Moves to the next camera of the list, back to the first after the last.
    void toggleCamera();
    /// Closes the current camera and opens the one at `index` again.
    QCoro::Task<> reconfigureCameras();

    ICameraController* controller() const { return m_controller.get(); }
    /// The device's cameras (none until listed).
    const std::optional<std::vector<CameraInfo>>& cameras() const { return m_cameras; }
    double zoom() const { return m_zoom; }
    double minZoom() const { return m_minZoom; }
    double maxZoom() const { return m_maxZoom; }
    IconModel* shutterIcon() const { return m_shutterIcon.get(); }
    /// Where the parts lie after the last frame (none when not shown).
    std::optional<QRectF> previewRect() const { return rectOf(m_preview); }
    std::optional<QRectF> shutterRect() const { return rectOf(m_shutter); }
    std::optional<QRectF> switchRect() const { return rectOf(m_switch); }
    std::optional<QRectF> sliderRect() const { return rectOf(m_slider); }

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void onModelChange(const QString& property, const Value& value) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Part { none, preview, shutter, toggle, slider };

    QCoro::Task<> getCameras();
    QCoro::Task<> configureCameras();
    void disposeController();
    void fail(const QString& message);
    QCoro::Task<bool> onSnapshot(CameraPicture picture);
    void onViewFinderTap(const QPointF& position);
    void setZoom(double zoom);
    void setSliderFrom(double x);
    Part partAt(const QPointF& position) const;

    std::shared_ptr<CameraModel> m_camera;
    std::unique_ptr<ICameraController> m_controller;
    std::optional<std::vector<CameraInfo>> m_cameras;
    int m_pointers = 0;
    double m_zoom = 1;
    double m_minZoom = 1;
    double m_maxZoom = 1;
    double m_gestureZoom = 1;
    double m_gestureDistance = 0;
    bool m_listed = false;
    std::shared_ptr<IconModel> m_shutterIcon;
    std::shared_ptr<IconModel> m_switchIcon;
    RenderBox* m_preview = nullptr;
    RenderBox* m_shutter = nullptr;
    RenderBox* m_switch = nullptr;
    RenderBox* m_slider = nullptr;
    Part m_pressed = Part::none;
};

/// Registers the camera element's view.
void registerCameraView();

} // namespace vyn
