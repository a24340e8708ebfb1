// What a user waits for when starting the program: from the start of the process to the launcher's first
// paint, the peak resident memory and the shared libraries mapped until then, beside a bare Qt Widgets
// window started the same way (and, for reference, the same window drawing one line of text). The
// programs start in turn within each iteration, so a busy machine weighs on all alike; the ratios are
// what count.

#include "startup_probe.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Started {
    double ms = 0;
    double peakMiB = 0;
    double libraries = 0;
};

/// Starts `program` with `arguments`, reads the time of its first paint, and waits for it to end.
std::optional<Started> startOnce(const std::string& program, const std::vector<std::string>& arguments) {
    int out[2];
    if (pipe(out) != 0)
        return std::nullopt;
    const long long start = vyn::bench::monotonicNs();
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    long long painted = 0;
    int libraries = 0;
    const size_t at = text.find("painted ");
    if (at == std::string::npos ||
        std::sscanf(text.c_str() + at, "painted %lld libraries %d", &painted, &libraries) != 2)
        return std::nullopt;
    return Started{double(painted - start) / 1e6, double(usage.ru_maxrss) / 1024.0, double(libraries)};
}

/// Starts the program, the bare window and the window with a line of text in turn. The program's first start makes its root folder (the
/// store, the shipped applications); a start `again` finds them made by an earlier one, as most starts do.
void compareStarts(benchmark::State& state, bool again) {
    std::vector<Started> program;
    std::vector<Started> bare;
    std::vector<Started> text;
    for (auto _ : state) {
        QTemporaryDir root;
        const std::vector<std::string> arguments{"--root", root.path().toStdString()};
        if (again && !startOnce(VYN_STARTUP_PROGRAM, arguments)) {
            state.SkipWithError("the launcher never painted");
            return;
        }
        const auto ours = startOnce(VYN_STARTUP_PROGRAM, arguments);
        const auto anchor = startOnce(VYN_STARTUP_ANCHOR, {});
        const auto withText = startOnce(VYN_STARTUP_ANCHOR, {"--text"});
        if (!ours || !anchor || !withText) {
            state.SkipWithError(!ours ? "the launcher never painted" : "the bare window never painted");
            return;
        }
        program.push_back(*ours);
        bare.push_back(*anchor);
        text.push_back(*withText);
        state.SetIterationTime(ours->ms / 1000);
    }
    const auto median = [](std::vector<Started> runs, double Started::*field) {
        std::sort(runs.begin(), runs.end(),
                  [field](const Started& a, const Started& b) { return a.*field < b.*field; });
        return runs[runs.size() / 2].*field;
    };
    const double programMs = median(program, &Started::ms);
    const double bareMs = median(bare, &Started::ms);
    const double programMiB = median(program, &Started::peakMiB);
    const double bareMiB = median(bare, &Started::peakMiB);
    state.counters["vyn_ms"] = programMs;
    state.counters["bare_ms"] = bareMs;
    state.counters["time_ratio"] = programMs / bareMs;
    // Beside the window that shows a line of text, for what the font system's start takes of the gap.
    state.counters["text_window_ms"] = median(text, &Started::ms);
    state.counters["text_window_ratio"] = programMs / median(text, &Started::ms);
    state.counters["vyn_peak_MiB"] = programMiB;
    state.counters["bare_peak_MiB"] = bareMiB;
    state.counters["memory_ratio"] = programMiB / bareMiB;
    state.counters["vyn_libraries"] = median(program, &Started::libraries);
    state.counters["bare_libraries"] = median(bare, &Started::libraries);
}

void BM_ProgramStartToLauncherPaintBesideABareWindow(benchmark::State& state) {
    compareStarts(state, false);
}
BENCHMARK(BM_ProgramStartToLauncherPaintBesideABareWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

void BM_ProgramStartAgainToLauncherPaintBesideABareWindow(benchmark::State& state) {
    compareStarts(state, true);
}
BENCHMARK(BM_ProgramStartAgainToLauncherPaintBesideABareWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

} // namespace

BENCHMARK_MAIN();
