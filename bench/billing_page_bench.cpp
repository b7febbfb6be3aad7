// Billing page benchmarks over 100k products, each beside a baseline
// measured in the same run:
//  a_Scan: a barcode and Enter through the page controller until the line is
//    in the draft (written to its stored form) and the rows of the current
//    bill are worked out again; baseline: a bare hash lookup of the code and
//    the same draft write. The SQLite part of the drafts write is measured by
//    dashboard_bench (b_AddLineToSlot).
//  b_Keystroke: one character typed into the product field until the
//    suggestions are ready; baseline: a plain substring scan of the 100k
//    product names.
//  c_GridOpen: the POS product grid's first opening after the product list
//    changed, with its first keystroke (the name order, the category chips,
//    the search index and the tiles); baseline: a plain sort of the 100k
//    product pointers by name.
//  d_GridKeystroke: one character typed into the grid's search, in "All"
//    and in one category, until the tiles are ready; baseline: as b.
//  e_ExchangeKeystroke: one character typed into the exchange item picker's
//    search until its list is ready (the highlight kept within it and the
//    list read as the dialog reads it); baseline: an index of the names
//    alone searched for the same text.
//  f_ExchangeAdd: one Add of a picked product in the exchange picker with
//    lines already taken (the stock test, the line and its merge); baseline:
//    a bare hash lookup of the product and the stock planner over it alone.
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>

#include "bench_catalogue.h"
#include "bench_support.h"
#include "billing/core/bill_line_tiles.h"
#include "billing/core/sales_adjustment_models.h"
#include "billing/page/controller/billing_page_controller.h"
#include "billing/page/core/product_pickers.h"
#include "rules/billing_inventory_engine.h"
#include "rules/fuzzy_search.h"

namespace lumbrisk {
namespace {

constexpr int kProducts = 100000;
constexpr int kScanned = 20;  // codes scanned in turn, so lines grow

std::string barcodeOf(int i) {
    return "89" + std::to_string(10000000 + i);
}

struct Fixture {
    RecordList<BillingProduct> products;
    BillDrafts drafts;
    std::int64_t slot = 1;
    std::unique_ptr<BillingPageController> page;
    std::unordered_map<std::string, BillingProductRef> byCode;  // the baseline's
    std::vector<std::string> names;

    Fixture() {
        const char* words[] = {"Milk", "Bread", "Soap", "Rice", "Dal", "Tea", "Oil", "Salt"};
        for (int i = 0; i < kProducts; ++i) {
            BillingProduct p;
            p.id = "p" + std::to_string(i);
            p.name = std::string(words[i % 8]) + " " + words[(i / 8) % 8] + " " + std::to_string(i);
            p.category = words[(i / 64) % 8];
            p.barcode = barcodeOf(i);
            p.salePrice = 10 + i % 90;
            p.counterStock = 100;
            auto shared = std::make_shared<const BillingProduct>(std::move(p));
            byCode[shared->barcode] = shared;
            names.push_back(shared->name);
            products.push_back(std::move(shared));
        }
        BillingPagePort port;
        port.selectedSlot = [this] { return slot; };
        port.drafts = [this]() -> const BillDrafts& { return drafts; };
        port.products = [this]() -> const RecordList<BillingProduct>& { return products; };
        port.businessPreset = [] { return std::string("general"); };
        port.guideMode = [] { return false; };
        port.addLine = [this](std::int64_t, BillItemRef line,
                              std::string source) -> QCoro::Task<void> {
            writeDraft(line, source);
            co_return;
        };
        page = std::make_unique<BillingPageController>(std::move(port));
    }

    void writeDraft(const BillItemRef& line, std::string_view source) {
        BillDraft* draft = drafts.find(slot);
        if (!draft) {
            draft = &drafts.set(slot, BillDraft(slot));
        }
        draft->addItem(line, source);
        benchmark::DoNotOptimize(draft->toStoredDraft());
    }
};

Fixture* gFixture = nullptr;

template <typename T>
T finish(QCoro::Task<T> task) {
    while (!task.isReady()) {
        QCoreApplication::processEvents();
    }
    return QCoro::waitFor(std::move(task));
}

void BM_a_Scan_Page(benchmark::State& state) {
    Fixture& f = *gFixture;
    f.drafts = BillDrafts();
    int i = 0;
    for (auto _ : state) {
        f.page->setProductText(barcodeOf((i++ % kScanned) * 4999));
        benchmark::DoNotOptimize(finish(f.page->addItemAsync()));
        // The rows the view draws again.
        const BillDraft& draft = f.page->selectedDraft();
        for (const auto& line : draft.items()) {
            benchmark::DoNotOptimize(BillLineTiles::tileText(*line, false, true));
        }
    }
}

void BM_a_Scan_Baseline(benchmark::State& state) {
    Fixture& f = *gFixture;
    f.drafts = BillDrafts();
    int i = 0;
    for (auto _ : state) {
        const BillingProductRef& product = f.byCode.at(barcodeOf((i++ % kScanned) * 4999));
        BillItemFields fields;
        fields.productId = product->id;
        fields.productName = product->name;
        fields.rate = product->salePrice;
        f.writeDraft(BillItem::create(std::move(fields), 1), "manual");
    }
}

void BM_b_Keystroke_Page(benchmark::State& state) {
    Fixture& f = *gFixture;
    int i = 0;
    for (auto _ : state) {
        // Alternate texts, so every keystroke searches.
        f.page->setProductText((i++ % 2) ? "soap ric" : "soap rice");
        benchmark::DoNotOptimize(f.page->suggestions().size());
    }
}

void BM_b_Keystroke_Baseline(benchmark::State& state) {
    Fixture& f = *gFixture;
    int i = 0;
    for (auto _ : state) {
        const std::string query = (i++ % 2) ? "Soap Ric" : "Soap Rice";
        std::size_t hits = 0;
        for (const auto& name : f.names) {
            hits += name.find(query) != std::string::npos;
        }
        benchmark::DoNotOptimize(hits);
    }
}

void BM_c_GridOpen_Page(benchmark::State& state) {
    Fixture& f = *gFixture;
    const std::vector<BillingProductRef> pool(f.products.begin(), f.products.end());
    for (auto _ : state) {
        const PosProductGridIndex index(pool);
        benchmark::DoNotOptimize(index.visibleProducts("All", "", {}).size());
        benchmark::DoNotOptimize(index.visibleProducts("All", "s", {}).size());
    }
}

void BM_c_GridOpen_Baseline(benchmark::State& state) {
    Fixture& f = *gFixture;
    for (auto _ : state) {
        std::vector<BillingProductRef> sorted(f.products.begin(), f.products.end());
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a->name < b->name; });
        benchmark::DoNotOptimize(sorted.data());
    }
}

void BM_d_GridKeystroke_Page(benchmark::State& state) {
    Fixture& f = *gFixture;
    const auto index = f.page->productGridIndex();
    int i = 0;
    for (auto _ : state) {
        const bool odd = (i++ % 2) != 0;
        benchmark::DoNotOptimize(
            index->visibleProducts(odd ? "Soap" : "All", odd ? "soap ric" : "soap rice", {})
                .size());
    }
}

// The picker's own catalogue: realistic names with many near matches.
struct ExchangeFixture {
    RecordList<BillingProduct> products;
    std::unique_ptr<SalesExchangeSelection> picker;
    FuzzySearchIndex<BillingProductRef> names;
    std::unordered_map<std::string, BillingProductRef> byId;  // the baseline's
    std::vector<std::string> typed;

    ExchangeFixture() {
        for (auto& product : benchCatalogueProducts(kProducts)) {
            byId[product->id] = product;
            products.push_back(std::move(product));
        }
        picker = std::make_unique<SalesExchangeSelection>(products);
        names = FuzzySearchIndex<BillingProductRef>(
            std::vector<BillingProductRef>(products.begin(), products.end()),
            [](const BillingProductRef& p) -> const std::string& { return p->name; });
        for (const std::string text : {"amul paner", "old monk 750", "8900000001"}) {
            for (std::size_t n = 1; n <= text.size(); ++n) {
                typed.push_back(text.substr(0, n));
            }
        }
    }
};

ExchangeFixture* gExchange = nullptr;

void BM_e_ExchangeKeystroke_Picker(benchmark::State& state) {
    ExchangeFixture& f = *gExchange;
    std::size_t i = 0;
    for (auto _ : state) {
        f.picker->setSearchText(f.typed[i++ % f.typed.size()]);
        benchmark::DoNotOptimize(f.picker->visibleProducts().size());
    }
    f.picker->clearSearch();
}

void BM_e_ExchangeKeystroke_Baseline(benchmark::State& state) {
    ExchangeFixture& f = *gExchange;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.names.search(f.typed[i++ % f.typed.size()]).size());
    }
}

// Stock products with a barcode (the ones with plenty of counter stock).
std::vector<const BillingProduct*> exchangeAddPicks(const ExchangeFixture& f) {
    std::vector<const BillingProduct*> picks;
    for (std::size_t i = 0; i < f.products.size() && picks.size() < 8; i += 9973) {
        const BillingProduct& product = *f.products[i];
        if (!product.barcode.empty() && product.counterStock >= 60) {
            picks.push_back(&product);
        }
    }
    return picks;
}

void BM_f_ExchangeAdd_Picker(benchmark::State& state) {
    ExchangeFixture& f = *gExchange;
    SalesExchangeSelection picker(f.products);
    const std::vector<const BillingProduct*> picks = exchangeAddPicks(f);
    std::size_t i = 0;
    for (auto _ : state) {
        picker.pick(*picks[i++ % picks.size()]);
        const SalesExchangeSelection::Outcome added = picker.add("1");
        if (added.message) {
            state.SkipWithError(added.message->c_str());
            break;
        }
    }
}

void BM_f_ExchangeAdd_Baseline(benchmark::State& state) {
    ExchangeFixture& f = *gExchange;
    const std::vector<const BillingProduct*> picks = exchangeAddPicks(f);
    std::size_t i = 0;
    for (auto _ : state) {
        const BillingProductRef& product = f.byId.at(picks[i++ % picks.size()]->id);
        BillingInventorySaleLine line;
        line.lineId = "exchange";
        line.product = *product;
        line.quantity = 1;
        benchmark::DoNotOptimize(
            BillingInventoryEngine::planSale({line}, RecordList<BillingProduct>{product}).issues);
    }
}

}  // namespace
}  // namespace lumbrisk

int main(int argc, char** argv) {
    using namespace lumbrisk;
    QCoreApplication app(argc, argv);
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    std::fprintf(stderr, "Preparing 100k products...\n");
    Fixture fixture;
    gFixture = &fixture;
    // The suggestion index is made once per product list (on a worker),
    // before typing.
    while (!fixture.page->entryReady()) {
        QCoreApplication::processEvents();
    }
    fixture.page->setProductText("x");
    fixture.page->productGridIndex()->visibleProducts("All", "x", {});

    const auto add = [](const char* name, void (*fn)(benchmark::State&), int iterations) {
        asMedian(benchmark::RegisterBenchmark(name, fn), iterations);
    };
    add("a_Scan/page", BM_a_Scan_Page, 200);
    add("a_Scan/baseline", BM_a_Scan_Baseline, 200);
    add("b_Keystroke/page", BM_b_Keystroke_Page, 20);
    add("b_Keystroke/baseline", BM_b_Keystroke_Baseline, 20);
    add("c_GridOpen/page", BM_c_GridOpen_Page, 3);
    add("c_GridOpen/baseline", BM_c_GridOpen_Baseline, 3);
    add("d_GridKeystroke/page", BM_d_GridKeystroke_Page, 20);
    add("d_GridKeystroke/baseline", BM_b_Keystroke_Baseline, 20);
    std::fprintf(stderr, "Preparing the exchange picker over 100k products...\n");
    ExchangeFixture exchange;
    gExchange = &exchange;
    add("e_ExchangeKeystroke/page", BM_e_ExchangeKeystroke_Picker, 26);
    add("e_ExchangeKeystroke/baseline", BM_e_ExchangeKeystroke_Baseline, 26);
    add("f_ExchangeAdd/page", BM_f_ExchangeAdd_Picker, 8);
    add("f_ExchangeAdd/baseline", BM_f_ExchangeAdd_Baseline, 8);

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nMedians of 5 runs (per scan / keystroke / grid opening / add):\n");
    for (const char* name : {"a_Scan", "b_Keystroke", "c_GridOpen", "d_GridKeystroke",
                             "e_ExchangeKeystroke", "f_ExchangeAdd"}) {
        const std::string base = name;
        const double measured = reporter.medianOf(base + "/page");
        const double baseline = reporter.medianOf(base + "/baseline");
        if (measured > 0 && baseline > 0) {
            std::printf("%-16s page %9.3f ms  baseline %9.3f ms  ratio %.2fx\n", name, measured,
                        baseline, measured / baseline);
        }
    }
    benchmark::Shutdown();
    return 0;
}
