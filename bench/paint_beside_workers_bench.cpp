// What one paint of a window costs on the UI thread while the program's
// workers are all busy, as they are for a moment when Billing Mode's
// catalogue arrives (its items, lookups, category options, alerts and
// preparation side by side, 30 to 260 ms each), beside the same paint with no
// worker busy. QtGui hands the rows of a large fill to Qt's global pool and
// waits for them on the painting thread: the paint is measured with the
// workers' jobs started through the async kit, and with the same jobs on
// Qt's global pool, where the kit started them before it had a pool of its
// own. Each iteration starts as many jobs as a pool has threads, each
// running kJobMs, and times the paint once all have begun.
// Runs five times each, interleaved; the ratios of the medians are printed
// at the end. Built, not run, by the test script.

#include <benchmark/benchmark.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "async/thread_call.h"
#include "bench_support.h"

namespace lumbrisk {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kJobMs = std::chrono::milliseconds(40);

// A window's frame at 1920x1080: its background, one large card and the
// card's translucent shade (the blends QtGui splits into rows for its pool).
void paintFrame(QImage& frame) {
    QPainter painter(&frame);
    painter.fillRect(frame.rect(), QColor(246, 247, 251));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255));
    const QRectF card(24, 24, frame.width() - 48, frame.height() - 48);
    painter.drawRoundedRect(card, 12, 12);
    painter.setBrush(QColor(30, 40, 90, 24));
    painter.drawRoundedRect(card.adjusted(8, 8, -8, -8), 12, 12);
}

using Starter = std::function<void(std::function<void()>)>;

void paintBesideBusyJobs(benchmark::State& state, const Starter& start) {
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    paintFrame(frame);
    const int jobs = start ? QThread::idealThreadCount() : 0;
    for (auto _ : state) {
        std::atomic<int> begun{0};
        std::atomic<int> ended{0};
        for (int i = 0; i < jobs; ++i) {
            start([&begun, &ended] {
                ++begun;
                const auto until = Clock::now() + kJobMs;
                while (Clock::now() < until) {
                }
                ++ended;
            });
        }
        while (begun.load() < jobs) {
            std::this_thread::yield();
        }
        const auto from = Clock::now();
        paintFrame(frame);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - from).count());
        while (ended.load() < jobs) {
            std::this_thread::yield();
        }
    }
}

void BM_Paint_Idle(benchmark::State& state) {
    paintBesideBusyJobs(state, {});
}

void BM_Paint_KitWorkersBusy(benchmark::State& state) {
    paintBesideBusyJobs(state, &async_detail::startOnPool);
}

void BM_Paint_GlobalPoolBusy(benchmark::State& state) {
    paintBesideBusyJobs(state, [](std::function<void()> job) {
        QThreadPool::globalInstance()->start(std::move(job));
    });
}

}  // namespace
}  // namespace lumbrisk

int main(int argc, char** argv) {
    using namespace lumbrisk;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    const auto add = [](const char* name, void (*fn)(benchmark::State&)) {
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(10)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    };
    add("Paint/idle", BM_Paint_Idle);
    add("Paint/kitWorkersBusy", BM_Paint_KitWorkersBusy);
    add("Paint/globalPoolBusy", BM_Paint_GlobalPoolBusy);

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nMedians of 5 runs (ms), %d jobs of %lld ms busy:\n", QThread::idealThreadCount(),
                static_cast<long long>(kJobMs.count()));
    const auto ratio = [&](const char* measured, const char* baseline) {
        const double m = reporter.medianOf(measured);
        const double b = reporter.medianOf(baseline);
        if (m > 0 && b > 0) {
            std::printf("%-22s %9.3f  %-22s %9.3f  ratio %.2fx\n", measured, m, baseline, b, m / b);
        }
    };
    ratio("Paint/kitWorkersBusy", "Paint/idle");
    ratio("Paint/globalPoolBusy", "Paint/idle");
    benchmark::Shutdown();
    return 0;
}
