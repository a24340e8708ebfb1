#pragma once

#include "system/system.h"
#include "widgets/box/box_view.h"
#include "widgets/form/form_model.h"

#include <QCoroTask>

namespace vyn {

class BusyModel;
class BusyView;

/// A model that can bring itself into view within its container (a page of a pager): when validation
/// shows a field, each such ancestor of the field is asked, nearest first.
class IRevealable {
public:
    virtual ~IRevealable() = default;
    virtual void reveal() = 0;
};

/// Draws a form: its box with its children, a busy overlay over all of it while the form fills, clears
/// or completes, and a guard that asks before the page of a form with unsaved answers is left.
class FormView final : public BoxView, public IFormFieldPresenter {
public:
    explicit FormView(std::shared_ptr<FormModel> model, QWidget* parent = nullptr);
    ~FormView() override;

    FormModel* form() const { return m_form.get(); }
    BusyView* busyView() const { return m_busy; }

    /// Whether the page may close: true when nothing changed; otherwise "Save before exiting?" asks,
    /// "No" closes without saving, "Yes" saves and closes once the answers were saved, and closing the
    /// dialog keeps the page.
    QCoro::Task<bool> quit();
    /// Brings the containers of `field` that can show it into view.
    void show(IFormField& field) override;
    /// A position fix for the answer stamps (none is ignored).
    void onGpsData(const std::optional<Location>& location);

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;

private:
    std::shared_ptr<FormModel> m_form;
    std::shared_ptr<BusyModel> m_busyModel;
    BusyView* m_busy = nullptr;
};

/// Registers the views of the form, input and button models with the view factory.
void registerFormViews();

} // namespace vyn
