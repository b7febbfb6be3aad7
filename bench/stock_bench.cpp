// The stock report over 10k products and a year of history (100k bills of
// three lines, 12k purchases, 6k transfers, 3k sales returns and 1k
// purchase returns): the counter report of one day, of the whole year and
// the godown report of the day, each the full recomputation the Stock page
// runs on a change of the store; and a search keystroke of the day's report,
// now (the kept rows filtered) and as it was (the report afresh). The
// same-run baseline is one plain pass over the same lines summing their
// quantities per product id. Budget: a year's report <= 1 s.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_support.h"
#include "stock/core/stock_report.h"

namespace {

using namespace lumbrisk;

constexpr int kProducts = 10000;
constexpr int kBills = 100000;
constexpr int kLinesPerBill = 3;

struct Store {
    std::vector<BillingProduct> products;
    std::vector<BillingBill> bills;
    std::vector<BillingSalesReturn> salesReturns;
    std::vector<BillingPurchase> purchases;
    std::vector<BillingPurchaseReturn> purchaseReturns;
    std::vector<BillingGtcTransfer> transfers;
    std::vector<BillingProductLog> logs;
    BillDrafts drafts;
    // The history stops at about 09:00 on this day, so the active day holds some 103 bills, where
    // a full day such as the mid-year one holds about 275.
    Timestamp activeDate = Timestamp::local(2026, 12, 31);

    // The drafts go in by address, so the Store must outlive the inputs made from it.
    StockReportInputs inputs() const {
        StockReportInputs in;
        in.products = products;
        in.bills = bills;
        in.salesReturns = salesReturns;
        in.purchases = purchases;
        in.purchaseReturns = purchaseReturns;
        in.gtcTransfers = transfers;
        in.productLogs = logs;
        in.drafts = &drafts;
        in.activeDate = activeDate;
        return in;
    }
};

// Built on the first call and shared read-only by all benchmarks, so each of them measures the
// same records.
const Store& store() {
    static const Store built = [] {
        Store s;
        // A fixed seed, and plain remainders instead of the library's distributions, give the same
        // records on every run and platform. The draws form one sequence: adding or moving one
        // changes all the records made after it.
        std::mt19937 random(20261214);
        const auto productIndex = [&] { return static_cast<int>(random() % kProducts); };
        // Quarters from 0.25 (draw 0) to 10 (draw 39). A double holds quarters exactly, so the
        // sums come out the same in whatever order the lines are added.
        const auto quantity = [&] { return static_cast<double>(1 + random() % 40) / 4.0; };
        const Timestamp start = Timestamp::local(2026, 1, 1, 9);
        const std::int64_t yearMicros = 364LL * 24 * 3600 * 1000000;
        // Spreads `count` records evenly and in time order over 364 days. For 100,000 bills the
        // step is 314.496 seconds, and the last one falls one step before 31 December 09:00.
        // Dividing first keeps the product below `yearMicros`.
        const auto when = [&](int i, int count) { return start.addMicros(yearMicros / count * i); };
        for (int i = 0; i < kProducts; ++i) {
            BillingProduct p;
            p.id = std::to_string(1700000000000000LL + i);
            p.name = "Item " + std::to_string(i);
            p.category = "Category " + std::to_string(i % 40);
            // The remainders vary the stock without using up random draws. Product 123 gets
            // counter stock 123, godown stock 353, minimum 4 and category 3.
            p.counterStock = 100 + i % 50;
            p.godownStock = 300 + i % 70;
            p.counterMinimumStock = i % 7;
            s.products.push_back(std::move(p));
        }
        s.bills.reserve(kBills);
        for (int i = 0; i < kBills; ++i) {
            BillingBill bill;
            bill.id = std::to_string(i);
            bill.billNumber = i + 1;
            bill.createdAt = when(i, kBills);
            for (int line = 0; line < kLinesPerBill; ++line) {
                // All products exist by now and the vector no longer grows, so a reference into it
                // stays valid while the line is filled.
                const BillingProduct& p = s.products[static_cast<std::size_t>(productIndex())];
                BillingBillItem item;
                item.productId = p.id;
                item.productName = p.name;
                item.quantity = quantity();
                bill.items.push_back(std::move(item));
            }
            s.bills.push_back(std::move(bill));
        }
        for (int i = 0; i < 12000; ++i) {
            BillingPurchase purchase;
            purchase.date = when(i, 12000);
            // Odd purchases go to the counter and even ones to the godown, 6,000 each, so the
            // reports of both places have purchases to add up.
            purchase.stockLocation = i % 2 ? "counter" : "godown";
            for (int line = 0; line < 4; ++line) {
                BillingPurchaseItem item;
                item.productId = s.products[static_cast<std::size_t>(productIndex())].id;
                item.quantity = quantity();
                purchase.items.push_back(std::move(item));
            }
            s.purchases.push_back(std::move(purchase));
        }
        for (int i = 0; i < 6000; ++i) {
            BillingGtcTransfer transfer;
            transfer.date = when(i, 6000);
            for (int line = 0; line < 3; ++line) {
                const BillingProduct& p = s.products[static_cast<std::size_t>(productIndex())];
                // The braces fill the item by position, so the order here has to follow the order
                // of its declared fields.
                transfer.items.push_back({p.id, p.name, "pcs", quantity()});
            }
            s.transfers.push_back(std::move(transfer));
        }
        for (int i = 0; i < 3000; ++i) {
            BillingSalesReturn back;
            back.date = when(i, 3000);
            const BillingProduct& p = s.products[static_cast<std::size_t>(productIndex())];
            BillingSalesReturnItem item;
            item.productId = p.id;
            item.productName = p.name;
            item.quantity = 1;
            back.items.push_back(std::move(item));
            s.salesReturns.push_back(std::move(back));
        }
        for (int i = 0; i < 1000; ++i) {
            BillingPurchaseReturn back;
            back.date = when(i, 1000);
            // Split as the purchases are: 500 returns from each place.
            back.stockLocation = i % 2 ? "counter" : "godown";
            BillingPurchaseReturnItem item;
            item.productId = s.products[static_cast<std::size_t>(productIndex())].id;
            item.quantity = 1;
            back.items.push_back(std::move(item));
            s.purchaseReturns.push_back(std::move(back));
        }
        return s;
    }();
    return built;
}

StockPeriod dayOf(const Timestamp& day) {
    // From midnight to the next midnight, by calendar day and not by adding 24 hours, so a day on
    // which the clocks change keeps its true length.
    return {day.dateOnly(), day.dateOnly().addCalendarDays(1)};
}

void BM_Report(benchmark::State& state, StockPeriod period, std::string location) {
    // The inputs are gathered before the loop, so only the report is timed. Freeing the rows at
    // the end of each pass is part of that time.
    const StockReportInputs in = store().inputs();
    StockReportFilter filter;
    filter.location = std::move(location);
    filter.hideZero = false;
    for (auto _ : state) {
        auto rows = StockReport::rows(in, period, filter);
        // Nothing else uses the rows; this keeps the compiler from dropping the work that made
        // them.
        benchmark::DoNotOptimize(rows.data());
    }
}

// A search keystroke on the Stock page as it runs now: the day's rows of
// every stock product, worked out once while the store stays the same, then
// filtered through their kept search; against the report worked out afresh
// with the search, as each keystroke did before.
void BM_Keystroke(benchmark::State& state, bool afresh) {
    const StockReportInputs in = store().inputs();
    const StockPeriod period = dayOf(store().activeDate);
    // These steps build on each other: the details give the sums, and both go with the transfer
    // quantities into the rows. They run before the loop in both cases, so neither figure contains
    // them.
    const PendingDeductionDetails details =
        StockReport::_pendingCounterDeductionDetailsByProduct(in);
    const StockQuantityByProduct sums = StockReport::_pendingCounterDeductionsFromDetails(details);
    const StockQuantityByProduct gtc = StockReport::_pendingGtcQuantityByProduct(in);
    const std::vector<StockReportRow> all =
        StockReport::_allStockReportRows(in, period, "counter", details, sums, gtc);
    // Made from these very rows and handed over by address beside them, so the two belong together
    // and must stay unchanged through the loop.
    const StockReport::RowSearch search = StockReport::_rowSearch(all);
    StockReportFilter filter;
    filter.hideZero = false;
    int i = 0;
    for (auto _ : state) {
        // The text changes on every pass, as if one character were typed and deleted again. 1,111
        // product names begin with "Item 1" and 111 with "Item 12", so a long and a short result
        // take turns.
        filter.search = (i++ % 2) ? "Item 12" : "Item 1";
        auto rows = afresh ? StockReport::rows(in, period, filter)
                           : StockReport::_filterRows(all, filter, &search);
        benchmark::DoNotOptimize(rows.data());
    }
}

// The same lines once, each quantity added to its product's sum.
void BM_PlainPass(benchmark::State& state) {
    const Store& s = store();
    for (auto _ : state) {
        // The map is built inside the loop, so filling it with 10,000 ids counts in the baseline.
        std::unordered_map<std::string, double> sums;
        sums.reserve(s.products.size());
        for (const BillingProduct& p : s.products) {
            sums.emplace(p.id, 0.0);
        }
        const auto add = [&sums](const std::string& id, double quantity) {
            // Looks the id up without inserting, so a line of an unknown product is skipped and
            // the map keeps to the products. Returns and transfers are added like sales: the pass
            // measures the cost of visiting 370,000 lines and its sums are not stock figures.
            if (const auto found = sums.find(id); found != sums.end()) {
                found->second += quantity;
            }
        };
        for (const BillingBill& bill : s.bills) {
            for (const BillingBillItem& line : bill.items) {
                add(line.productId, line.quantity);
            }
        }
        for (const BillingPurchase& purchase : s.purchases) {
            for (const BillingPurchaseItem& line : purchase.items) {
                add(line.productId, line.quantity);
            }
        }
        for (const BillingGtcTransfer& transfer : s.transfers) {
            for (const BillingGtcItem& line : transfer.items) {
                add(line.productId, line.quantity);
            }
        }
        for (const BillingSalesReturn& back : s.salesReturns) {
            for (const BillingSalesReturnItem& line : back.items) {
                add(line.productId, line.quantity);
            }
        }
        for (const BillingPurchaseReturn& back : s.purchaseReturns) {
            for (const BillingPurchaseReturnItem& line : back.items) {
                add(line.productId, line.quantity);
            }
        }
        benchmark::DoNotOptimize(sums.size());
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // `Initialize` has taken out the flags it knows; anything left is a mistake, and the run ends
    // before the slow preparation.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    std::fprintf(stderr, "Preparing 10k products and a year of history...\n");
    // Builds the records now, right after the message, so that the wait does not fall inside the
    // first benchmark.
    store();
    const Timestamp active = store().activeDate;
    // Ends at the start of 1 January 2027, so the active day itself is inside the year.
    const StockPeriod year{Timestamp::local(2026, 1, 1), active.addCalendarDays(1)};
    const StockPeriod midYear = dayOf(Timestamp::local(2026, 6, 30));
    // The names are the keys under which the medians are looked up below, so a name changed here
    // must change there too. The 3 is the number of iterations in a run.
    lumbrisk::asMedian(benchmark::RegisterBenchmark("report/counter/active day", BM_Report,
                                                    dayOf(active), std::string("counter")),
                       3);
    lumbrisk::asMedian(benchmark::RegisterBenchmark("report/counter/mid-year day", BM_Report,
                                                    midYear, std::string("counter")),
                       3);
    lumbrisk::asMedian(benchmark::RegisterBenchmark("report/counter/year", BM_Report, year,
                                                    std::string("counter")),
                       3);
    lumbrisk::asMedian(
        benchmark::RegisterBenchmark("report/godown/year", BM_Report, year, std::string("godown")),
        3);
    lumbrisk::asMedian(
        benchmark::RegisterBenchmark("keystroke/filter kept rows", BM_Keystroke, false), 3);
    lumbrisk::asMedian(benchmark::RegisterBenchmark("keystroke/report afresh", BM_Keystroke, true),
                       3);
    lumbrisk::asMedian(benchmark::RegisterBenchmark("baseline/plain pass", BM_PlainPass), 3);
    lumbrisk::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double baseline = reporter.medians["baseline/plain pass"];
    // Without a baseline figure, for example when a filter on the command line left it out, the
    // table is skipped and nothing is divided by zero.
    if (baseline > 0) {
        std::printf(
            "\nMedians over 10k products, 100k bills (300k lines) and a year of records:\n");
        for (const char* name :
             {"report/counter/active day", "report/counter/mid-year day", "report/counter/year",
              "report/godown/year", "keystroke/filter kept rows", "keystroke/report afresh"}) {
            const double figure = reporter.medians[name];
            // A report of 240 ms beside a baseline of 60 ms prints a ratio of 4.00x. The ratio
            // carries over between machines better than the milliseconds do.
            std::printf("%-28s %8.1f ms  baseline %6.1f ms  ratio %.2fx\n", name, figure, baseline,
                        figure / baseline);
        }
        // Printed for the reader to compare; nothing checks it, and the exit code is 0 whatever
        // the figures are.
        std::printf("budget: a year's report <= 1000 ms\n");
    }
    benchmark::Shutdown();
    return 0;
}
