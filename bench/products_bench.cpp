// The Products page over 100k products: one keystroke of search (inside the
// chosen category) and one filter change, each the whole recomputation of
// the visible list, beside the plain fuzzy search over the same names (an
// index of the names alone) as the same-run baseline; and a product commit's
// UI-thread time beside the bare copy of the product pointers handed over.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_catalogue.h"
#include "bench_support.h"
#include "products/controller/products_page_controller.h"
#include "products/core/products_catalogue.h"
#include "rules/fuzzy_search.h"

namespace {

constexpr std::size_t kProducts = 100000;

const lumbrisk::ProductList& products() {
    static const lumbrisk::ProductList list = lumbrisk::benchCatalogueProducts(kProducts);
    return list;
}

// Built when the dashboard hands the page a catalogue, not per keystroke.
const lumbrisk::ProductsCatalogue& catalogue() {
    static const lumbrisk::ProductsCatalogue built(products());
    return built;
}

const std::string& nameOf(const std::shared_ptr<const lumbrisk::BillingProduct>& product) {
    return product->name;
}

const lumbrisk::FuzzySearchIndex<std::shared_ptr<const lumbrisk::BillingProduct>>& nameIndex() {
    static const lumbrisk::FuzzySearchIndex<std::shared_ptr<const lumbrisk::BillingProduct>> index(
        products(), nameOf);
    return index;
}

const std::vector<std::string>& keystrokes() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> out;
        for (const std::string typed : {"panner tika", "old monk 750", "8900000001"}) {
            for (std::size_t n = 1; n <= typed.size(); ++n) {
                out.push_back(typed.substr(0, n));
            }
        }
        return out;
    }();
    return all;
}

void BM_PageSearch(benchmark::State& state, std::string query) {
    lumbrisk::ProductsFilter filter;
    filter.search = query;
    for (auto _ : state) {
        auto visible = catalogue()._visibleProducts(filter);
        benchmark::DoNotOptimize(visible);
    }
}

void BM_PlainFuzzy(benchmark::State& state, std::string query) {
    for (auto _ : state) {
        auto found = nameIndex().search(query);
        benchmark::DoNotOptimize(found);
    }
}

// A filter change with the search box empty: a category, then the missing
// barcode chip inside it.
void BM_FilterChange(benchmark::State& state, bool missing) {
    lumbrisk::ProductsFilter filter;
    filter.category = "Snacks";
    filter.missingBarcodes = missing;
    for (auto _ : state) {
        auto visible = catalogue()._visibleProducts(filter);
        benchmark::DoNotOptimize(visible);
    }
}

// A new catalogue from the dashboard (after a commit): the index and flags
// made again, once per commit rather than per keystroke.
void BM_CatalogueBuild(benchmark::State& state) {
    for (auto _ : state) {
        lumbrisk::ProductsCatalogue built(products());
        benchmark::DoNotOptimize(built);
    }
}

// A product commit: the dashboard hands the page the new list (one record
// replaced, the pointer list copied as the dashboard does) and the page
// shows it. Timed: the UI thread's part only, the hand-over plus every event
// processed until the new catalogue is in; its index is made on a worker
// meanwhile (not timed). Baseline: the bare copy of the 100k pointers.
void BM_Commit_Page(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    lumbrisk::ProductsPageController page{lumbrisk::ProductsPagePorts{}};
    page.setProducts(products());
    while (page.catalogueBuilding()) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    lumbrisk::ProductList current = products();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t at = (i++ * 7919) % current.size();
        auto renamed = std::make_shared<lumbrisk::BillingProduct>(*current[at]);
        renamed->name += " x";
        current[at] = std::move(renamed);
        auto start = Clock::now();
        lumbrisk::ProductList handed = current;
        page.setProducts(std::move(handed));
        Clock::duration onUiThread = Clock::now() - start;
        while (page.catalogueBuilding()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            start = Clock::now();
            QCoreApplication::processEvents();
            onUiThread += Clock::now() - start;
        }
        state.SetIterationTime(std::chrono::duration<double>(onUiThread).count());
    }
}

void BM_Commit_Baseline(benchmark::State& state) {
    for (auto _ : state) {
        lumbrisk::ProductList handed = products();
        benchmark::DoNotOptimize(handed.data());
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    std::fprintf(stderr, "Preparing 100k products...\n");
    catalogue();
    nameIndex();
    for (const std::string& query : keystrokes()) {
        for (const bool page : {true, false}) {
            const std::string name = std::string(page ? "page" : "plain") + "/\"" + query + "\"";
            lumbrisk::asMedian(benchmark::RegisterBenchmark(
                                   name.c_str(), page ? BM_PageSearch : BM_PlainFuzzy, query),
                               5);
        }
    }
    for (const bool missing : {false, true}) {
        lumbrisk::asMedian(
            benchmark::RegisterBenchmark(missing ? "filter/missing" : "filter/category",
                                         BM_FilterChange, missing),
            5);
    }
    lumbrisk::asMedian(benchmark::RegisterBenchmark("catalogue/build", BM_CatalogueBuild), 1, 3);
    benchmark::RegisterBenchmark("commit/page", BM_Commit_Page)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
    lumbrisk::asMedian(benchmark::RegisterBenchmark("commit/baseline", BM_Commit_Baseline), 5, 3);
    lumbrisk::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    double pageSum = 0;
    double plainSum = 0;
    double worst = 0;
    double worstBaseline = 0;
    std::string worstQuery;
    int count = 0;
    for (const std::string& query : keystrokes()) {
        const auto p = reporter.medians.find("page/\"" + query + "\"");
        const auto b = reporter.medians.find("plain/\"" + query + "\"");
        if (p == reporter.medians.end() || b == reporter.medians.end()) {
            continue;
        }
        pageSum += p->second;
        plainSum += b->second;
        ++count;
        if (p->second > worst) {
            worst = p->second;
            worstBaseline = b->second;
            worstQuery = query;
        }
    }
    if (count > 0) {
        std::printf("\nMedians over 100k products, %d keystrokes:\n", count);
        std::printf("mean keystroke   page %7.2f ms  plain fuzzy %7.2f ms  ratio %.2fx\n",
                    pageSum / count, plainSum / count, pageSum / plainSum);
        std::printf("worst (\"%s\")  page %7.2f ms  plain fuzzy %7.2f ms  ratio %.2fx\n",
                    worstQuery.c_str(), worst, worstBaseline,
                    worstBaseline > 0 ? worst / worstBaseline : 0.0);
        std::printf("filter change    category %.2f ms  missing barcodes %.2f ms\n",
                    reporter.medians["filter/category"], reporter.medians["filter/missing"]);
        std::printf("new catalogue    %.0f ms (once per commit, on a worker)\n",
                    reporter.medians["catalogue/build"]);
        std::printf(
            "product commit   UI thread %.2f ms  baseline (pointer copy) %.2f ms  "
            "ratio %.2fx; the in-place build it replaces: %.0f ms\n",
            reporter.medians["commit/page"], reporter.medians["commit/baseline"],
            reporter.medians["commit/page"] / reporter.medians["commit/baseline"],
            reporter.medians["catalogue/build"]);
        std::printf("budget: a keystroke, filter change or commit <= 50 ms (aim 10 ms)\n");
    }
    benchmark::Shutdown();
    return 0;
}
