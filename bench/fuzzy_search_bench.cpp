// Fuzzy product search per keystroke over 100k product names, beside a plain
// substring scan over the same names folded once as the baseline. Each
// keystroke is its own benchmark; the figures are medians of five runs.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/text.h"
#include "rules/fuzzy_search.h"

namespace {

constexpr std::size_t kProducts = 100000;

// Stands in for the product records: the searches hand back shared records.
struct Product {
    std::string name;
};
using ProductList = std::vector<std::shared_ptr<const Product>>;

const ProductList& productNames() {
    // Built on the first call and kept for the whole run, so the index and the baseline work on
    // the same records in the same order.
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
        // The empty entry stands for a name without a variant, about 1 name in 20. Among the sizes
        // below, about 1 in 15 is empty.
        const std::vector<std::string> variants{
            "",        "Classic", "Special", "Premium", "Lite",  "Gold",   "Family Pack",
            "Spicy",   "Sweet",   "Plain",   "Masala",  "Fresh", "Double", "Jumbo",
            "Organic", "Pro",     "Mini",    "Extra",   "Royal", "Desi"};
        const std::vector<std::string> sizes{"",      "50g", "100g",  "200g",  "500g",
                                             "1kg",   "5kg", "180ml", "250ml", "500ml",
                                             "750ml", "1L",  "2L",    "6 pcs", "12 pcs"};
        // A fixed seed gives the same names on each run with the same standard library, so figures
        // from different runs can be compared. The generator's sequence is standardized, but the
        // distribution's use of it is not.
        std::mt19937 random(20260305);
        const auto pick = [&](const std::vector<std::string>& list) -> const std::string& {
            // The upper bound is inclusive, hence size() - 1. The list must not be empty, or the
            // bound would wrap around to a huge number.
            return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(random)];
        };
        ProductList out;
        out.reserve(kProducts);
        for (std::size_t i = 0; i < kProducts; ++i) {
            // 30 brands, 60 items, 20 variants and 15 sizes allow 540000 combinations, so a name
            // can come up more than once. One possible result is "Amul Butter Fresh 500g".
            std::string name = pick(brands) + " " + pick(items);
            const std::string& variant = pick(variants);
            // Without the check an empty variant would leave a stray space: the name stays "Amul
            // Butter" and does not become "Amul Butter " with a trailing blank.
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
    // Each text contributes all its prefixes: "chkn" gives "c", "ch", "chk" and "chkn". The four
    // texts make 11 + 4 + 12 + 6 = 33 queries. They begin with different letters, so no query
    // appears twice and each can serve as part of a benchmark name.
    static const std::vector<std::string> all = [] {
        std::vector<std::string> out;
        for (const std::string typed : {"panner tika", "chkn", "old monk 750", "biryni"}) {
            // Starts at one character, so the empty query is never measured. Prefixes are cut by
            // bytes, which is correct here because the texts are plain ASCII.
            for (std::size_t n = 1; n <= typed.size(); ++n) {
                out.push_back(typed.substr(0, n));
            }
        }
        return out;
    }();
    return all;
}

// Tells the index which text to search in a record. It returns a reference into the record, which
// the static product list keeps alive.
const std::string& identity(const std::shared_ptr<const Product>& product) {
    return product->name;
}

// The index the product list keeps: built when the list changes, not timed.
const lumbrisk::FuzzySearchIndex<std::shared_ptr<const Product>>& productIndex() {
    // Construction happens on the first call, and main makes that call before any benchmark is
    // registered.
    static const lumbrisk::FuzzySearchIndex<std::shared_ptr<const Product>> index(productNames(),
                                                                                  identity);
    return index;
}

// The baseline: the names lower-cased once, each keystroke a plain scan for
// the lower-cased query.
struct FoldedNames {
    // The two vectors run in parallel: folded[i] is the lower-cased name of products[i], so
    // neither may be reordered or filtered alone.
    ProductList products;
    std::vector<std::string> folded;
};

const FoldedNames& foldedNames() {
    static const FoldedNames names = [] {
        FoldedNames out;
        // Copies the pointers only; the records are shared with productNames().
        out.products = productNames();
        for (const auto& product : out.products) {
            out.folded.push_back(lumbrisk::fuzzy_search_detail::lowerCase(product->name));
        }
        return out;
    }();
    return names;
}

ProductList substringScan(const FoldedNames& names, const std::string& query) {
    // The query is folded on each call, so this small cost belongs to the timed keystroke, while
    // folding the names does not.
    const std::string folded = lumbrisk::toLower(query);
    ProductList found;
    // Visits each name and keeps hits in list order, with no ranking and no limit, so a one-letter
    // query collects a large result.
    for (std::size_t i = 0; i < names.folded.size(); ++i) {
        // A hit needs the letters in one unbroken piece, so "panner" misses "amul paneer tikka".
        // "old monk 750" finds nothing either, because an item always stands between brand and
        // size. The baseline gives a cost to compare with, not equal results.
        if (names.folded[i].find(folded) != std::string::npos) {
            found.push_back(names.products[i]);
        }
    }
    return found;
}

void BM_Fuzzy(benchmark::State& state, std::string query) {
    // Fetched before the loop, so the lookup of the static index is outside the timing.
    const auto& index = productIndex();
    for (auto _ : state) {
        // The result is also freed inside the loop, so releasing the hits counts towards the
        // keystroke, just as it does in the baseline.
        auto found = index.search(query);
        benchmark::DoNotOptimize(found);
    }
}

void BM_Substring(benchmark::State& state, std::string query) {
    // Has the same shape as BM_Fuzzy, so the two differ in the search call alone.
    const auto& names = foldedNames();
    for (auto _ : state) {
        auto found = substringScan(names, query);
        benchmark::DoNotOptimize(found);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Runs after Initialize has removed the flags it knows. A mistyped flag therefore ends the
    // program before the slow preparation starts.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    std::fprintf(stderr, "Preparing 100k product names...\n");
    // The return values are not needed: these two calls fill the static lists and the index now,
    // so no benchmark has to build them on its first use.
    productIndex();
    foldedNames();
    // One benchmark per keystroke, search and baseline side by side.
    for (const std::string& query : keystrokes()) {
        for (const bool fuzzy : {true, false}) {
            // The quotes make a trailing space visible, as in "old " against "old". The report
            // below looks results up by exactly this text.
            const std::string name =
                std::string(fuzzy ? "fuzzy" : "substring") + "/\"" + query + "\"";
            // Both functions have the same signature, so one expression can choose between them.
            // The query is handed over with the registration and reaches the function as its own
            // copy.
            lumbrisk::asMedian(
                benchmark::RegisterBenchmark(name.c_str(), fuzzy ? BM_Fuzzy : BM_Substring, query),
                5);
        }
    }
    lumbrisk::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    double fuzzySum = 0;
    double substringSum = 0;
    double worst = 0;
    double worstBaseline = 0;
    std::string worstQuery;
    int count = 0;
    for (const std::string& query : keystrokes()) {
        const auto f = reporter.medians.find("fuzzy/\"" + query + "\"");
        const auto b = reporter.medians.find("substring/\"" + query + "\"");
        // A keystroke counts only if both sides were measured, so a filter on the command line
        // cannot leave the two sums covering different queries.
        if (f == reporter.medians.end() || b == reporter.medians.end()) {
            continue;
        }
        fuzzySum += f->second;
        substringSum += b->second;
        ++count;
        // The worst case is chosen by fuzzy time alone, and the first one wins a tie. Its baseline
        // is the scan of the same query, which need not be the slowest scan.
        if (f->second > worst) {
            worst = f->second;
            worstBaseline = b->second;
            worstQuery = query;
        }
    }
    // With no complete pair there is nothing to average, and the divisions by count are skipped.
    if (count > 0) {
        std::printf("\nMedians over 100k product names, %d keystrokes:\n", count);
        // The ratio is taken from the sums, so slow keystrokes weigh more than in an average of
        // single ratios. Fuzzy times of 2 and 8 ms against 1 and 2 ms give 10 / 3 = 3.3, where the
        // single ratios 2 and 4 would average 3.
        std::printf("mean keystroke   fuzzy %7.2f ms  substring %7.2f ms  ratio %.1fx\n",
                    fuzzySum / count, substringSum / count, fuzzySum / substringSum);
        std::printf("worst (\"%s\")  fuzzy %7.2f ms  substring %7.2f ms  ratio %.1fx\n",
                    worstQuery.c_str(), worst, worstBaseline,
                    worstBaseline > 0 ? worst / worstBaseline : 0.0);
        // Printed for the reader to compare with; the exit code stays 0 whether or not the figures
        // meet it.
        std::printf("aim: mean <= 10 ms, worst <= 15 ms\n");
    }
    benchmark::Shutdown();
    return 0;
}
