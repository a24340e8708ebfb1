#pragma once

// The start of a benchmark program that shows views: offscreen unless told otherwise, under an
// application whose scope manager is current and a screen of 1280 by 800.

#include "layout/screen_size.h"
#include "support/test_application.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <functional>

namespace vyn::bench {

/// Runs the benchmarks after `setUp` (the registrations the benchmarks need).
inline int runViewBenchmarks(int argc, char** argv, const std::function<void()>& setUp) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    test::TestApplication context;
    ScreenSize::set({1280, 800});
    setUp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace vyn::bench
