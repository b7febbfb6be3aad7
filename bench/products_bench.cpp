// The Products page over 100k products: one keystroke of search (inside the
// chosen category) and one filter change, each the whole recomputation of
// the visible list, beside the plain fuzzy search over the same names (an
// index of the names alone) as the same-run baseline.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "products/products_catalogue.h"
#include "rules/fuzzy_search.h"

namespace {

constexpr std::size_t kProducts = 100000;

const lumbrisk::ProductList& products() {
    static const lumbrisk::ProductList list = [] {
        const std::vector<std::string> brands{
            "Amul",    "Haldiram", "Britannia", "Parle",  "Tata",     "Nestle",    "MTR",
            "Everest", "Dabur",    "ITC",       "Bikaji", "Maggi",    "Lays",      "Kurkure",
            "Fortune", "Saffola",  "Bisleri",   "Kinley", "Old Monk", "Kingfisher"};
        const std::vector<std::string> items{
            "Paneer Tikka", "Chicken Roll", "Veg Biryani", "Dal Makhani",  "Butter Naan",
            "Masala Dosa",  "Rum",          "Whisky",      "Lager Beer",   "Milk",
            "Curd",         "Ghee",         "Atta",        "Basmati Rice", "Toor Dal",
            "Sugar",        "Salt",         "Tea",         "Coffee",       "Biscuits",
            "Namkeen",      "Chips",        "Noodles",     "Ketchup",      "Soap",
            "Shampoo",      "Detergent",    "Soda",        "Cola",         "Ice Cream"};
        const std::vector<std::string> sizes{"",      "50g",   "100g",  "500g", "1kg",
                                             "180ml", "500ml", "750ml", "1L",   "6 pcs"};
        const std::vector<std::string> categories{
            "Grocery",   "Snacks", "Drinks", "Liquor", "Dairy",     "Kitchen", "Personal Care",
            "Household", "Frozen", "Bakery", "",       "Beverages", "Spices",  "Staples"};
        std::mt19937 random(20261214);
        const auto pick = [&](const std::vector<std::string>& list) -> const std::string& {
            return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(random)];
        };
        lumbrisk::ProductList out;
        out.reserve(kProducts);
        for (std::size_t i = 0; i < kProducts; ++i) {
            auto p = std::make_shared<lumbrisk::BillingProduct>();
            p->id = std::to_string(1700000000000000 + i);
            p->name = pick(brands) + " " + pick(items);
            const std::string& size = pick(sizes);
            if (!size.empty()) {
                p->name += " " + size;
            }
            p->category = pick(categories);
            p->salePrice = static_cast<double>(random() % 100000) / 100.0;
            // Most stock products carry a barcode; some are loose or kitchen items.
            const auto kind = random() % 10;
            if (kind < 6) {
                p->barcode = std::to_string(8900000000000 + i);
            } else if (kind == 7) {
                p->stockMode = "loose";
                p->inventoryBehavior = lumbrisk::BillingInventoryBehavior::deductFromSource;
            } else if (kind == 8) {
                p->kotEnabled = true;
            }
            out.push_back(std::move(p));
        }
        return out;
    }();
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

}  // namespace

int main(int argc, char** argv) {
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
            benchmark::RegisterBenchmark(name.c_str(), page ? BM_PageSearch : BM_PlainFuzzy, query)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(5)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
        }
    }
    for (const bool missing : {false, true}) {
        benchmark::RegisterBenchmark(missing ? "filter/missing" : "filter/category",
                                     BM_FilterChange, missing)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(5)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }
    benchmark::RegisterBenchmark("catalogue/build", BM_CatalogueBuild)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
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
        std::printf("new catalogue    %.0f ms (once per commit)\n",
                    reporter.medians["catalogue/build"]);
        std::printf("budget: a keystroke or filter change <= 50 ms (aim 10 ms)\n");
    }
    benchmark::Shutdown();
    return 0;
}
