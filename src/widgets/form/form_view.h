#pragma once

#include "datasources/gps/receiver.h"
#include "system/system.h"
#include "widgets/box/box_view.h"
#include "widgets/form/form_model.h"

#include <QCoroTask>

namespace vyn {

class BusyModel;
class BusyView;

/// Draws a form: its box with its children, a busy overlay over all of it while the form fills, clears
/// or completes (taking the clicks meant for the form meanwhile), and a guard that asks before the page
/// of a form with unsaved answers is left. While the form's `geocode` is on, the position receiver
/// keeps the system's last location current for the answer stamps.
class FormView final : public BoxView, public IFormFieldPresenter, public IGpsListener {
public:
    explicit FormView(std::shared_ptr<FormModel> model, QWidget* parent = nullptr);
    ~FormView() override;

    FormModel* form() const { return m_form.get(); }
    BusyView* busyView() const { return m_busy; }

    /// Whether the page may close: true when nothing changed; otherwise "Save before exiting?" asks,
    /// "No" closes without saving, "Yes" saves and closes once the answers were saved, and closing the
    /// dialog keeps the page.
    QCoro::Task<bool> quit();
    /// Brings `field` into view (its pages and tabs were shown by the form): after the next frame every
    /// scrolled area around it scrolls it into sight.
    void show(IFormField& field) override;
    /// A position fix from the position receiver, which a form with `geocode` listens to from the
    /// view's creation on: it becomes the system's last location, which answer stamps read (none is
    /// ignored).
    void onGpsData(const std::optional<Payload>& fix) override;

protected:
    /// Scrolls every scrolled area around `model`'s view so that it comes into sight, after the next
    /// frame has built it.
    static void scrollIntoSight(WidgetModel& model);
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;

private:
    std::shared_ptr<FormModel> m_form;
    std::shared_ptr<BusyModel> m_busyModel;
    BusyView* m_busy = nullptr;
};

/// Registers the views of the form, input and button models with the view factory.
void registerFormViews();

} // namespace vyn
