// Fuzzy product search per keystroke over 100k product names, beside a plain
// case-folded substring scan over the same names as the baseline.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/text.h"
#include "rules/fuzzy_search.h"

namespace {

using lumbrisk::fuzzySearch;

constexpr std::size_t kProducts = 100000;

// Stands in for the product records: the searches hand back shared records.
struct Product {
    std::string name;
};
using ProductList = std::vector<std::shared_ptr<const Product>>;

const ProductList& productNames() {
    static const ProductList names = [] {
        const std::vector<std::string> brands{
            "Amul",      "Haldiram",   "Britannia",    "Parle",      "Old Monk",    "Kingfisher",
            "Tata",      "Nestle",     "MTR",          "Everest",    "Cadbury",     "Dabur",
            "Patanjali", "ITC",        "Mother Dairy", "Bikaji",     "Café Coffee", "Lays",
            "Kurkure",   "Maggi",      "Fortune",      "Aashirvaad", "Saffola",     "Tropicana",
            "Real",      "Paper Boat", "Bisleri",      "Kinley",     "Sprite",      "Thums Up"};
        const std::vector<std::string> items{"Paneer Tikka",  "Paneer Butter Masala",
                                             "Chicken Roll",  "Chicken Biryani",
                                             "Veg Biryani",   "Dal Makhani",
                                             "Butter Naan",   "Masala Dosa",
                                             "Idli Sambar",   "Rum",
                                             "Whisky",        "Lager Beer",
                                             "Strong Beer",   "Vodka",
                                             "Gin",           "Red Wine",
                                             "Milk",          "Curd",
                                             "Ghee",          "Butter",
                                             "Cheese Slices", "Atta",
                                             "Basmati Rice",  "Toor Dal",
                                             "Moong Dal",     "Sugar",
                                             "Salt",          "Tea",
                                             "Coffee",        "Biscuits",
                                             "Cookies",       "Rusk",
                                             "Namkeen",       "Bhujia",
                                             "Chips",         "Noodles",
                                             "Pasta",         "Ketchup",
                                             "Pickle",        "Jam",
                                             "Honey",         "Oats",
                                             "Cornflakes",    "Soap",
                                             "Shampoo",       "Toothpaste",
                                             "Detergent",     "Dishwash Bar",
                                             "Mineral Water", "Soda",
                                             "Cola",          "Orange Juice",
                                             "Mango Drink",   "Lassi",
                                             "Buttermilk",    "Ice Cream",
                                             "Chocolate",     "Kaju Katli",
                                             "Gulab Jamun",   "Rasgulla"};
        const std::vector<std::string> variants{
            "",        "Classic", "Special", "Premium", "Lite",  "Gold",   "Family Pack",
            "Spicy",   "Sweet",   "Plain",   "Masala",  "Fresh", "Double", "Jumbo",
            "Organic", "Pro",     "Mini",    "Extra",   "Royal", "Desi"};
        const std::vector<std::string> sizes{"",      "50g", "100g",  "200g",  "500g",
                                             "1kg",   "5kg", "180ml", "250ml", "500ml",
                                             "750ml", "1L",  "2L",    "6 pcs", "12 pcs"};
        std::mt19937 random(20260305);
        const auto pick = [&](const std::vector<std::string>& list) -> const std::string& {
            return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(random)];
        };
        ProductList out;
        out.reserve(kProducts);
        for (std::size_t i = 0; i < kProducts; ++i) {
            std::string name = pick(brands) + " " + pick(items);
            const std::string& variant = pick(variants);
            if (!variant.empty()) {
                name += " " + variant;
            }
            const std::string& size = pick(sizes);
            if (!size.empty()) {
                name += " " + size;
            }
            out.push_back(std::make_shared<const Product>(Product{std::move(name)}));
        }
        return out;
    }();
    return names;
}

// What a cashier types, one keystroke at a time; typos included.
const std::vector<std::string>& keystrokes() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> out;
        for (const std::string typed : {"panner tika", "chkn", "old monk 750", "biryni"}) {
            for (std::size_t n = 1; n <= typed.size(); ++n) {
                out.push_back(typed.substr(0, n));
            }
        }
        return out;
    }();
    return all;
}

const std::string& identity(const std::shared_ptr<const Product>& product) {
    return product->name;
}

// The baseline: lower-case each name and look for the lower-cased query.
ProductList substringScan(const ProductList& products, const std::string& query) {
    const std::string folded = lumbrisk::toLower(query);
    ProductList found;
    for (const auto& product : products) {
        const std::string lowered = lumbrisk::fuzzy_search_detail::lowerCase(product->name);
        if (lowered.find(folded) != std::string::npos) {
            found.push_back(product);
        }
    }
    return found;
}

void BM_FuzzySearchPerKeystroke(benchmark::State& state) {
    const auto& names = productNames();
    const auto& typed = keystrokes();
    std::size_t next = 0;
    for (auto _ : state) {
        auto found = fuzzySearch(names, typed[next++ % typed.size()], identity);
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel("mean over " + std::to_string(typed.size()) + " keystrokes");
}

void BM_SubstringScanPerKeystroke(benchmark::State& state) {
    const auto& names = productNames();
    const auto& typed = keystrokes();
    std::size_t next = 0;
    for (auto _ : state) {
        auto found = substringScan(names, typed[next++ % typed.size()]);
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel("mean over " + std::to_string(typed.size()) + " keystrokes");
}

// One keystroke of "panner tika" in detail: the state's argument is how many
// characters have been typed.
void BM_FuzzySearchTyping(benchmark::State& state) {
    const auto& names = productNames();
    const std::string query = std::string("panner tika").substr(0, state.range(0));
    for (auto _ : state) {
        auto found = fuzzySearch(names, query, identity);
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel("\"" + query + "\"");
}

void BM_SubstringScanTyping(benchmark::State& state) {
    const auto& names = productNames();
    const std::string query = std::string("panner tika").substr(0, state.range(0));
    for (auto _ : state) {
        auto found = substringScan(names, query);
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel("\"" + query + "\"");
}

BENCHMARK(BM_FuzzySearchPerKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubstringScanPerKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FuzzySearchTyping)->DenseRange(1, 11)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubstringScanTyping)->DenseRange(1, 11)->Unit(benchmark::kMillisecond);

// Prints the runs as usual and remembers each one's time, so the ratio of
// the search to its baseline can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override {
        for (const auto& run : reports) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
                _times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(reports);
    }

    void printRatios() const {
        std::printf("\n%-36s %12s %12s %8s\n", "keystroke (100k products)", "fuzzy ms",
                    "substring ms", "ratio");
        const auto row = [&](const std::string& label, const std::string& fuzzy,
                             const std::string& baseline) {
            const auto f = _times.find(fuzzy);
            const auto b = _times.find(baseline);
            if (f == _times.end() || b == _times.end()) {
                return;
            }
            std::printf("%-36s %12.2f %12.2f %8.1f\n", label.c_str(), f->second, b->second,
                        b->second > 0 ? f->second / b->second : 0.0);
        };
        row("mean per keystroke", "BM_FuzzySearchPerKeystroke", "BM_SubstringScanPerKeystroke");
        for (int n = 1; n <= 11; ++n) {
            const std::string suffix = "/" + std::to_string(n);
            row("\"" + std::string("panner tika").substr(0, n) + "\"",
                "BM_FuzzySearchTyping" + suffix, "BM_SubstringScanTyping" + suffix);
        }
        std::printf("budget: 50 ms per keystroke\n");
    }

private:
    std::map<std::string, double> _times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
