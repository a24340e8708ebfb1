#pragma once

#include "widgets/widget/framework_model_interface.h"
#include "widgets/widget/widget_model.h"

#include <QStringList>

namespace vyn::test {

/// A page as the models below it see it: a widget model that answers the binding keys a test gives it.
class FakePageModel final : public WidgetModel, public IFrameworkModel {
public:
    using WidgetModel::WidgetModel;
    const QStringList& bindingKeys() const override { return keys; }
    QStringList keys;
};

} // namespace vyn::test
