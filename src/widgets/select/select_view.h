#pragma once

#include "widgets/field/decorated_field_view.h"

#include <QCoroTask>
#include <QPointer>

class QComboBox;

namespace vyn {

class OptionModel;
class SelectMenuList;
class SelectModel;

/// Draws a select: a drop-down button listing the labels of the options (their icons and coloured texts
/// included) inside the field's frame, showing what the select holds: the option that carries the
/// value, the hint for the empty value, and, for a value no option carries (a reload dropped it), that
/// value's text as a row of its own at the top of the menu. A select that is not editable shows only
/// the chosen option's label; a disabled or busy one shows its choice without opening the list, and a
/// busy one turns a spinner over the field. The menu is filled again only when the options change.
class SelectView final : public DecoratedFieldView {
public:
    explicit SelectView(std::shared_ptr<SelectModel> model, QWidget* parent = nullptr);
    ~SelectView() override;

    SelectModel* select() const { return m_select.get(); }
    /// The drop-down button, or null while the select is not editable.
    QComboBox* comboBox() const { return m_combo; }
    /// The option shown chosen by the last build, or null.
    OptionModel* selectedOption() const { return m_selected.get(); }
    /// The text shown in the field: the chosen option's label, the held value's text, else the hint.
    QString shownText() const;
    bool menuActive() const { return m_active; }
    /// How many times the menu was filled.
    int menuFills() const { return m_fills; }

    /// The user chose `option` in the menu.
    QCoro::Task<> changedDropDownItem(std::shared_ptr<OptionModel> option);

protected:
    void configure() override;
    QWidget* editor() const override;
    double trailingSpace() const override { return 0; }
    void paintContent(QPainter& painter, const QRectF& field) override;

private:
    void buildOptions();
    /// Enables the button while the menu is active; the focus stays with the select meanwhile.
    void holdFocusWhileInactive();

    std::shared_ptr<SelectModel> m_select;
    QComboBox* m_combo = nullptr;
    SelectMenuList* m_menu = nullptr;
    std::shared_ptr<OptionModel> m_selected;
    std::optional<QString> m_held;
    bool m_active = false;
    bool m_filling = false;
    int m_fills = 0;
};

} // namespace vyn
