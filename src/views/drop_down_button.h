#pragma once

#include <QComboBox>
#include <QWheelEvent>

namespace vyn {

/// A drop-down of the pages: its choice is made in its menu or with the keys. A wheel turned over it
/// scrolls what lies around it and leaves the choice as it is.
class DropDownButton : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

} // namespace vyn
