// The Bills & Returns page over 100k bills of a year: one search keystroke
// and one range change, each the page's whole recomputation (visible lists,
// merged and sorted history, figures), and one bill's payment swapped (the
// new lists taken in and the active day built again), beside one plain pass
// over the bills (the range test and a sum) as the same-run baseline.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "history/core/bills_history.h"

namespace {

constexpr std::size_t kBills = 100000;
const lumbrisk::Timestamp kFirstDay = lumbrisk::Timestamp::local(2026, 1, 1);

// Days count from zero, and the carry past a month's end is left to Timestamp::local: day 31 is
// asked for as January 32 and means 1 February, day 364 means 31 December.
lumbrisk::Timestamp dayOf(int day) {
    return lumbrisk::Timestamp::local(2026, 1, 1 + day);
}

// Built on the first call and kept for the whole run. Every benchmark here reads these same
// records, so one that needs a different bill must change a copy.
const lumbrisk::BillsHistoryLists& lists() {
    static const lumbrisk::BillsHistoryLists built = [] {
        const std::vector<std::string> names{
            "Paneer Tikka", "Chicken Roll", "Veg Biryani", "Dal Makhani", "Butter Naan",
            "Masala Dosa",  "Old Monk Rum", "Whisky",      "Lager Beer",  "Amul Milk 500ml",
            "Curd",         "Ghee 1kg",     "Atta 5kg",    "Basmati",     "Toor Dal",
            "Sugar",        "Salt",         "Tea",         "Coffee",      "Biscuits 12 pcs"};
        // A fixed seed, so each run draws the same data and its figures can be set beside another
        // run's. The draws share one sequence: an added or moved upTo call changes the values
        // drawn after it.
        std::mt19937 random(20261214);
        const auto upTo = [&](std::size_t n) {
            return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
        };
        lumbrisk::BillsHistoryLists out;
        // Newest first, as the store keeps them: about 274 bills a day.
        for (std::size_t i = 0; i < kBills; ++i) {
            auto bill = std::make_shared<lumbrisk::BillingBill>();
            const std::size_t n = kBills - i;
            bill->id = std::to_string(1767225600000000 + n);
            bill->billNumber = static_cast<std::int64_t>(n);
            bill->slotNumber = static_cast<std::int64_t>(1 + upTo(20));
            // A bill every 315 seconds gives 86400 / 315, about 274 a day. The newest comes
            // 31500000 seconds after the start, which is 14:00 on day 364, so the bills just fill
            // the year; a larger kBills needs a shorter step to stay within it.
            bill->createdAt = kFirstDay.addSeconds(static_cast<std::int64_t>(n) * 315);
            const std::size_t lines = 1 + upTo(4);
            for (std::size_t l = 0; l < lines; ++l) {
                lumbrisk::BillingBillItem item;
                item.productName = names[upTo(names.size())];
                item.quantity = static_cast<double>(1 + upTo(3));
                item.rate = static_cast<double>(10 + upTo(400));
                bill->subtotal += item.quantity * item.rate;
                bill->items.push_back(std::move(item));
            }
            bill->total = bill->subtotal;
            bill->status = upTo(10) == 0 ? "unpaid" : "paid";
            bill->cashPaid = bill->status == "paid" ? bill->total : 0;
            out.bills.push_back(std::move(bill));
        }
        // Returns and collections fall on random days, so unlike the bills these lists are in no
        // date order. The fixed seconds put returns at 10:00 and collections at 11:06:40, on a day
        // without a clock change.
        for (std::size_t i = 0; i < 2000; ++i) {
            auto record = std::make_shared<lumbrisk::BillingSalesReturn>();
            record->id = "r" + std::to_string(i);
            record->date = dayOf(static_cast<int>(upTo(365))).addSeconds(36000);
            // 1 + upTo(kBills) spans 1 to 100000, the same numbers the bill ids are made from, so
            // each return names a bill that exists; several may name the same one.
            record->originalBillId = std::to_string(1767225600000000 + 1 + upTo(kBills));
            record->total = 50;
            record->cashRefund = 50;
            out.salesReturns.push_back(std::move(record));
            auto collection = std::make_shared<lumbrisk::BillingCollection>();
            collection->id = "c" + std::to_string(i);
            collection->date = dayOf(static_cast<int>(upTo(365))).addSeconds(40000);
            collection->amount = 100;
            out.collections.push_back(std::move(collection));
        }
        for (std::size_t i = 0; i < 1000; ++i) {
            auto transfer = std::make_shared<lumbrisk::BillingGtcTransfer>();
            transfer->id = "g" + std::to_string(i);
            transfer->date = dayOf(static_cast<int>(upTo(365))).addSeconds(30000);
            transfer->items = {{"p", "Sugar", "kg", 2}};
            out.gtcTransfers.push_back(std::move(transfer));
        }
        out.slotNames.set(3, "Patio");
        out.slotNames.set(7, "Counter 2");
        return out;
    }();
    return built;
}

// The page's history, as handed its lists once per commit.
lumbrisk::BillsHistory& history() {
    // One instance serves BM_Search and BM_Range, so search text made for one query is still there
    // for the next; BM_FirstSearch makes its own instances to time that step.
    static lumbrisk::BillsHistory page = [] {
        lumbrisk::BillsHistory made;
        made.setLists(lists());
        return made;
    }();
    return page;
}

lumbrisk::HistoryDateRange rangeOfDays(int firstDay, int lastDay) {
    lumbrisk::HistoryDateRange range(dayOf(364));
    range.setRange(dayOf(firstDay), dayOf(lastDay));
    return range;
}

// The search runs over the whole year: the widest range, the most bills.
const lumbrisk::HistoryDateRange& yearRange() {
    static const lumbrisk::HistoryDateRange range = rangeOfDays(0, 365);
    return range;
}

// Every prefix of each word, as the search field holds it while the word is typed: 6 + 5 + 4 = 15
// entries. "p" and "pa" are in twice because two of the words begin with them.
const std::vector<std::string>& keystrokes() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> out;
        for (const std::string typed : {"paneer", "patio", "1234"}) {
            for (std::size_t n = 1; n <= typed.size(); ++n) {
                out.push_back(typed.substr(0, n));
            }
        }
        return out;
    }();
    return all;
}

void BM_Search(benchmark::State& state, std::string query) {
    for (auto _ : state) {
        auto page = history().build(yearRange(), query);
        benchmark::DoNotOptimize(page);
    }
}

// The first keystroke after the page got new lists: every bill's search
// text is made then, once.
void BM_FirstSearch(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // A new instance for each iteration, because one that has searched already holds its
        // search text. Making it and handing it the lists happen while the clock is stopped.
        auto fresh = std::make_unique<lumbrisk::BillsHistory>();
        fresh->setLists(lists());
        state.ResumeTiming();
        auto page = fresh->build(yearRange(), "p");
        benchmark::DoNotOptimize(page);
        state.PauseTiming();
        // Freed here by hand with the clock stopped; left to the end of the loop body, it would be
        // freed after timing resumes.
        fresh.reset();
        state.ResumeTiming();
    }
}

void BM_Range(benchmark::State& state, int firstDay, int lastDay) {
    const lumbrisk::HistoryDateRange range = rangeOfDays(firstDay, lastDay);
    for (auto _ : state) {
        auto page = history().build(range, "");
        benchmark::DoNotOptimize(page);
    }
}

// One bill's payment swapped: the page takes the new lists (the other
// records the same) and builds the active day again.
void BM_Swap(benchmark::State& state) {
    lumbrisk::BillsHistory page;
    const lumbrisk::BillsHistoryLists& first = lists();
    lumbrisk::BillsHistoryLists swapped = first;
    std::vector<std::shared_ptr<const lumbrisk::BillingBill>> bills(first.bills.begin(),
                                                                    first.bills.end());
    // bills[10] is number 99990, made 99990 * 315 seconds into the year, 13:07:30 on day 364, so
    // the swap falls within the day built below. The copy leaves the record in lists() as it was,
    // and the other pointers are shared with it.
    auto changed = std::make_shared<lumbrisk::BillingBill>(*bills[10]);
    changed->upiPaid = changed->cashPaid;
    changed->cashPaid = 0;
    bills[10] = changed;
    swapped.bills = lumbrisk::RecordList<lumbrisk::BillingBill>(bills.begin(), bills.end());
    // The page holds the first lists before timing starts and the first flip is true, so every
    // timed setLists replaces one set with the other and none is a first fill.
    page.setLists(first);
    const lumbrisk::HistoryDateRange today = rangeOfDays(364, 364);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        page.setLists(flip ? swapped : first);
        auto built = page.build(today, "");
        benchmark::DoNotOptimize(built);
    }
}

// One plain pass over the bills: the range test and a sum of the totals.
void BM_PlainPass(benchmark::State& state) {
    // The bounds are read once, outside the loop, and the test below is half-open: a bill at from
    // counts, one at end does not.
    const lumbrisk::Timestamp from = yearRange()._effectiveFrom();
    const lumbrisk::Timestamp end = yearRange().end();
    for (auto _ : state) {
        double sum = 0;
        std::size_t count = 0;
        for (const auto& bill : lists().bills) {
            if (bill->createdAt >= from && bill->createdAt < end) {
                sum += bill->total;
                ++count;
            }
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(count);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    std::fprintf(stderr, "Preparing 100k bills...\n");
    // Builds the lists and the shared page before a benchmark runs; otherwise the first to use
    // them would have that time in its figure.
    history();
    // These names are the keys the report below looks up, so a renamed benchmark must be renamed
    // there too, or its figure prints as 0.
    lumbrisk::asMedian(benchmark::RegisterBenchmark("plain/pass", BM_PlainPass), 5);
    lumbrisk::asMedian(benchmark::RegisterBenchmark("search/first-after-new-lists", BM_FirstSearch),
                       5);
    lumbrisk::asMedian(benchmark::RegisterBenchmark("swap/one bill", BM_Swap), 5);
    for (const std::string& query : keystrokes()) {
        lumbrisk::asMedian(
            benchmark::RegisterBenchmark(("search/\"" + query + "\"").c_str(), BM_Search, query),
            5);
    }
    const struct {
        const char* name;
        int first;
        int last;
    } ranges[] = {{"range/day", 200, 200}, {"range/month", 150, 180}, {"range/year", 0, 365}};
    for (const auto& range : ranges) {
        lumbrisk::asMedian(
            benchmark::RegisterBenchmark(range.name, BM_Range, range.first, range.last), 5);
    }
    lumbrisk::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // 0 stands for a benchmark that did not run, for instance one left out by --benchmark_filter.
    // The ratios below test the baseline for this before they divide.
    const auto median = [&](const std::string& name) {
        const auto found = reporter.medians.find(name);
        return found == reporter.medians.end() ? 0.0 : found->second;
    };
    const double baseline = median("plain/pass");
    double worstSearch = 0;
    std::string worstQuery;
    for (const std::string& query : keystrokes()) {
        const double ms = median("search/\"" + query + "\"");
        // The strict test from 0 keeps the earlier query on a tie and leaves worstQuery empty when
        // no search has a figure.
        if (ms > worstSearch) {
            worstSearch = ms;
            worstQuery = query;
        }
    }
    const double worstRange =
        std::max({median("range/day"), median("range/month"), median("range/year")});
    std::printf("\nMedians over 100k bills (budget 100 ms):\n");
    std::printf("  baseline, one plain pass:       %8.2f ms\n", baseline);
    std::printf("  slowest keystroke (\"%s\"): %8.2f ms  (%.1fx baseline)\n", worstQuery.c_str(),
                worstSearch, baseline > 0 ? worstSearch / baseline : 0.0);
    std::printf("  slowest range change:           %8.2f ms  (%.1fx baseline)\n", worstRange,
                baseline > 0 ? worstRange / baseline : 0.0);
    const double first = median("search/first-after-new-lists");
    std::printf("  first keystroke after new lists: %7.2f ms  (%.1fx baseline)\n", first,
                baseline > 0 ? first / baseline : 0.0);
    const double swap = median("swap/one bill");
    std::printf("  one bill swapped (active day):  %8.2f ms  (%.1fx baseline)\n", swap,
                baseline > 0 ? swap / baseline : 0.0);
    return 0;
}
