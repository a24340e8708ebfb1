/*
 * Holds the one navigator that page views reach, falling back to a neutral one while none is
 * installed, and turns an orientation word into the orientations it allows.
 */
#include "widgets/framework/page_navigator.h"

namespace vyn {

namespace {
IPageNavigator* g_navigator = nullptr;
} // namespace

std::optional<int> IPageNavigator::positionInStack(QObject* context) const {
    (void)context;
    return 0;
}

IPageNavigator& PageNavigator::instance() {
    // Made on first use; its base class defaults answer as a one-page stack.
    static IPageNavigator neutral;
    return g_navigator ? *g_navigator : neutral;
}

void PageNavigator::setInstance(IPageNavigator* navigator) {
    g_navigator = navigator;
}

std::vector<DeviceOrientation> PageNavigator::orientationsFor(const std::optional<QString>& orientation) {
    // A missing word becomes empty and reaches the last return; " Portrait " matches "portrait".
    const QString word = orientation.value_or(QString()).trimmed().toLower();
    if (word == QLatin1String("landscape"))
        return {DeviceOrientation::landscapeRight, DeviceOrientation::landscapeLeft};
    if (word == QLatin1String("portrait"))
        return {DeviceOrientation::portraitUp, DeviceOrientation::portraitDown};
    return {DeviceOrientation::portraitUp, DeviceOrientation::portraitDown, DeviceOrientation::landscapeRight,
            DeviceOrientation::landscapeLeft};
}

} // namespace vyn
