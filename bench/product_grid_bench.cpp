// The POS product grid's search, shown in a themed window over 300 and 100k
// products, beside the same-run baseline of the filter alone (the prepared
// index ranking the same text):
//   keystroke: a name typed key by key; each key from its press until the
//     grid shows its tiles, painted; target 50 ms at 100k (aim 10 ms);
//   scan: 13 digits arriving together, as a scanner's keys reach the
//     program, until the field shows the whole code and the grid its tile,
//     painted; target 150 ms. Its baseline is one ranking of the whole code.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_catalogue.h"
#include "bench_support.h"
#include "billing/page/core/product_pickers.h"
#include "billing/page/views/product_grid_sheet.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

using Clock = std::chrono::steady_clock;

// Two windows are built, each with a product sheet over its own catalogue, and the same searches
// are timed through the widgets and on the index alone. main creates both fixtures, publishes them
// through gSmall and gLarge and registers four functions per size. A grid function first asks the
// index for the right answer, then sends keys and processes events until the sheet shows that
// list. The runs share the fixtures, so each needs an empty search field to start from. Only the
// time handed to SetIterationTime is reported, which leaves clearing out.
constexpr const char* kTyped = "masala tea";

// The index is declared before the window, so on destruction the window goes first, while the
// index is still held.
struct GridFixture {
    std::shared_ptr<const PosProductGridIndex> index;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    ProductGridSheet* sheet = nullptr;
    std::string code;

    explicit GridFixture(std::size_t count) {
        std::vector<BillingProductRef> pool;
        for (const auto& product : benchCatalogueProducts(count)) {
            pool.push_back(product);
            // Keeps the first barcode found past the middle of the catalogue: with 300 products,
            // that of the 151st or a later one.
            if (code.empty() && !product->barcode.empty() && pool.size() > count / 2) {
                code = product->barcode;
            }
        }
        auto made = std::make_shared<PosProductGridIndex>(std::move(pool));
        // Preparation needs the non-const pointer; the member and the sheet see the index as
        // const.
        made->prepareSearch();
        index = std::move(made);
        window->resize(1366, 768);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
        sheet = new ProductGridSheet(index, {}, false, window.get());
        showKeepingKeys(sheet);
        (void)QTest::qWaitForWindowExposed(sheet);
        settle();
    }

    static void settle() {
        // Handling one event may post others, hence several rounds. Deferred deletes are sent by
        // hand, because processEvents outside a running event loop leaves them waiting.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Until the field holds `text` and the grid shows `expected`, then one
    // paint of the sheet.
    bool waitShown(const QString& text, const std::vector<BillingProductRef>& expected) {
        const auto limit = Clock::now() + std::chrono::seconds(30);
        // Both tests are needed: neighbouring prefixes can rank the same products, so the list
        // alone does not prove that the last key arrived. The order of the products must match as
        // well.
        while (sheet->searchField()->text() != text || sheet->visible() != expected) {
            if (Clock::now() > limit) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QCoreApplication::processEvents();
        // repaint draws at once where update would only queue it, so the caller's clock, read
        // after the return, includes the painting.
        sheet->repaint();
        return true;
    }

    // Waits for the unfiltered list of the sheet's current category, so that the next key starts
    // from a settled grid.
    void clearSearch() {
        sheet->searchField()->clear();
        settle();
        (void)waitShown(QString(), index->visibleProducts(sheet->category(), "", {}));
    }
};

GridFixture* gSmall = nullptr;
GridFixture* gLarge = nullptr;

// Only 300 selects the small fixture; every other count gets the large one.
GridFixture& fixtureOf(int count) {
    return count == 300 ? *gSmall : *gLarge;
}

void BM_Keystroke_Grid(benchmark::State& state, int count) {
    GridFixture& f = fixtureOf(count);
    const std::string typed = kTyped;
    std::vector<std::vector<BillingProductRef>> expected;
    for (std::size_t i = 1; i <= typed.size(); ++i) {
        // expected[0] answers "m" and expected[9] the whole text. The sheet has to be on "All" for
        // its list to match.
        expected.push_back(f.index->visibleProducts("All", typed.substr(0, i), {}));
    }
    std::size_t at = 0;
    for (auto _ : state) {
        // `at` counts the keys already in the field. Ten characters over 30 iterations make three
        // typings, with the field emptied between them.
        if (at == typed.size()) {
            state.PauseTiming();
            f.clearSearch();
            at = 0;
            state.ResumeTiming();
        }
        const auto start = Clock::now();
        QTest::keyClick(f.sheet->searchField(), typed[at]);
        if (!f.waitShown(QString::fromStdString(typed.substr(0, at + 1)), expected[at])) {
            state.SkipWithError("the grid did not show the search");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        ++at;
    }
    f.clearSearch();
}

void BM_Keystroke_Baseline(benchmark::State& state, int count) {
    GridFixture& f = fixtureOf(count);
    const std::string typed = kTyped;
    std::size_t at = 0;
    for (auto _ : state) {
        // Prefix lengths go from 1 to 10 and start again, so 30 iterations rank each prefix three
        // times, the same mix as the typed runs.
        at = at % typed.size() + 1;
        const auto start = Clock::now();
        auto shown = f.index->visibleProducts("All", typed.substr(0, at), {});
        benchmark::DoNotOptimize(shown);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

void BM_Scan_Grid(benchmark::State& state, int count) {
    GridFixture& f = fixtureOf(count);
    const auto expected = f.index->visibleProducts("All", f.code, {});
    QLineEdit* field = f.sheet->searchField();
    for (auto _ : state) {
        const auto start = Clock::now();
        // All keys reach the program before it turns to any of them.
        for (const char digit : f.code) {
            // Holds for the digits 0 to 9 alone: '7' - '0' is 7, and Key_0 + 7 is Key_7.
            const auto key = static_cast<Qt::Key>(Qt::Key_0 + (digit - '0'));
            // postEvent takes ownership of the event, so nothing is deleted here. A 13-digit code
            // queues 26 events before the first is handled.
            QCoreApplication::postEvent(
                field, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(digit))));
            QCoreApplication::postEvent(
                field,
                new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, QString(QChar(digit))));
        }
        if (!f.waitShown(QString::fromStdString(f.code), expected)) {
            state.SkipWithError("the grid did not show the scanned code");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.PauseTiming();
        f.clearSearch();
        state.ResumeTiming();
    }
}

void BM_Scan_Baseline(benchmark::State& state, int count) {
    GridFixture& f = fixtureOf(count);
    for (auto _ : state) {
        const auto start = Clock::now();
        auto shown = f.index->visibleProducts("All", f.code, {});
        benchmark::DoNotOptimize(shown);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

}  // namespace
}  // namespace lumbrisk

int main(int argc, char** argv) {
    using namespace lumbrisk;
    // Must come before QApplication is constructed, as the platform is chosen then. A value
    // already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    applyTheme(app, true);
    benchmark::Initialize(&argc, argv);
    // Widgets need a living QApplication: the fixtures are made after it and, being locals,
    // destroyed before it.
    GridFixture small(300);
    gSmall = &small;
    GridFixture large(100000);
    gLarge = &large;
    for (const int count : {300, 100000}) {
        for (const auto& [name, fn] :
             std::vector<std::pair<const char*, void (*)(benchmark::State&, int)>>{
                 {"keystroke/grid", BM_Keystroke_Grid},
                 {"keystroke/baseline", BM_Keystroke_Baseline},
                 {"scan/grid", BM_Scan_Grid},
                 {"scan/baseline", BM_Scan_Baseline}}) {
            // Gives names such as "scan/grid/300", which the summary builds again to look up the
            // medians.
            const std::string full = std::string(name) + "/" + std::to_string(count);
            benchmark::RegisterBenchmark(full.c_str(), fn, count)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(std::string(name).rfind("scan", 0) == 0 ? 10 : 30)
                ->Repetitions(3)
                ->ReportAggregatesOnly(true);
        }
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nMedians (ms):\n");
    for (const int count : {300, 100000}) {
        const std::string n = "/" + std::to_string(count);
        // A benchmark left out by a filter has no entry, so the subscript gives 0 and its figure
        // prints as 0.00.
        const auto m = [&](const char* name) { return reporter.medians[name + n]; };
        std::printf(
            "%6d products: keystroke shown %7.2f, filter alone %6.2f (target 50); 13-key "
            "scan shown whole %7.2f, one search of the code %6.2f (target 150)\n",
            count, m("keystroke/grid"), m("keystroke/baseline"), m("scan/grid"),
            m("scan/baseline"));
    }
    benchmark::Shutdown();
    return 0;
}
