#pragma once

#include "data/data.h"
#include "widgets/widget/build_pacer.h"
#include "widgets/widget/widget_model.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace vyn {

/// Turns the rows of a data source into one model per row for a widget that holds them all (a pager's
/// pages, a menu's tiles, a collapsed list's panels), a few rows between two turns of the event loop, so
/// that the window keeps painting while thousands of rows come in. The widget counts its deliveries: a
/// newer one overtakes a build still running.
class PacedRows final {
public:
    /// How many rows become models between two turns of the event loop.
    static constexpr qsizetype kRowsPerTurn = 50;

    /// The models `make` builds for `rows` (a row whose model fails is left out), or none when `owner`
    /// was disposed, or another delivery began, before the last one was built; the models built then go.
    /// `owner` stays busy while the rows are built.
    template <class Model, class Make>
    QCoro::Task<std::optional<std::vector<std::shared_ptr<Model>>>> build(WidgetModel& owner, Data rows,
                                                                          Make make) {
        const auto keep = owner.shared_from_this();
        const int delivery = ++m_delivery;
        std::vector<std::shared_ptr<Model>> built;
        for (qsizetype i = 0; i < rows.length(); ++i) {
            if (i > 0 && i % kRowsPerTurn == 0) {
                co_await NextTurn{};
                if (owner.isDisposed() || delivery != m_delivery) {
                    for (const auto& model : built)
                        model->dispose();
                    co_return std::nullopt;
                }
                // The source clears the flag once it handed the rows over: the models are still coming.
                owner.setBusy(true);
            }
            if (auto model = make(rows.at(i)))
                built.push_back(std::move(model));
        }
        co_return built;
    }

    /// Ends a build still running, as a newer delivery does: its models go.
    void stop() { ++m_delivery; }

private:
    int m_delivery = 0;
};

} // namespace vyn
