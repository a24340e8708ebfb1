#pragma once

// What a source owes a server that accepts and drops every connection at once: it asks again after one,
// two, four and eight seconds, never sooner.

#include "support/event_wait.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <functional>

namespace vyn::test {

/// Moves `clock` a second at a time through the four pauses; `connections` counts the server's
/// connections so far, and `lost(n)` waits until the n-th was made and lost. Answers the count at the end.
inline int expectDoublingPauses(FakeClock& clock, const std::function<int()>& connections,
                                const std::function<bool(int)>& lost) {
    int count = connections();
    for (const qint64 pause : {1000, 2000, 4000, 8000}) {
        SCOPED_TRACE(pause);
        for (qint64 waited = 1000; waited < pause; waited += 1000) {
            clock.advance(1000);
            waitUntil([] { return false; }, 100);
            EXPECT_EQ(connections(), count) << "asked again after " << waited << " ms";
        }
        clock.advance(1000);
        if (!lost(++count)) {
            ADD_FAILURE() << "not asked again after " << pause << " ms";
            return count;
        }
    }
    return count;
}

} // namespace vyn::test
