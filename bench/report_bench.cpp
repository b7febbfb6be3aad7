// The Reports page's whole computation for a year (100k bills over 10k
// products with their returns, collections, expenses, shifts and transfers):
// the window, figures, summaries and all fourteen tables. Beside it, in the
// same run, the baseline: one plain pass summing the bills' lines. Runs are
// interleaved and repeated; the ratio of the medians is printed at the end.
// `--bills=N` sizes the year otherwise (1000000 shows that the tables grow
// with the bills alone: their ratio to the baseline stays put).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "reports/core/billing_report_tables.h"
#include "rules/billing_tax_service.h"
#include "store/records/billing_store_snapshot.h"

namespace lumbrisk {
namespace {

// A synthetic store is generated in memory and the report code is timed over it, first as a whole
// and then by parts. The order of the steps matters: main reads `--bills=` into gBills, yearStore
// sizes its lists by it, and gStore must point at the result before a benchmark runs. The full
// build makes its inputs anew in each iteration, while the parts prepare theirs before the loop,
// several of them from one shared set of selections. Those selections hold raw pointers into the
// snapshot, so it has to outlive the run. Records derive from loop counters, so equal sizes give
// equal data.
int gBills = 100000;
constexpr int kProducts = 10000;
constexpr int kDays = 365;

// Moves a finished record into a shared pointer to const, the form in which the snapshot's lists
// receive it; from then on it can be read there but not altered.
template <typename T>
std::shared_ptr<const T> shared(T value) {
    return std::make_shared<const T>(std::move(value));
}

// The order of the loops counts: bills copy names, rates and tax fields from the products, and
// returns copy lines from the bills.
BillingStoreSnapshot yearStore() {
    BillingStoreSnapshot s;
    const Timestamp start = Timestamp::local(2026, 1, 1);
    // The 64-bit first factor makes the whole product 64-bit: 365 days are 31,536,000,000,000
    // microseconds, far beyond a 32-bit int.
    const std::int64_t span = std::int64_t{kDays} * 86400 * 1000000;
    const char* categories[] = {"Beverages", "Snacks", "Bakery", "Dairy", "Household"};
    for (int i = 0; i < kProducts; ++i) {
        BillingProduct product;
        product.id = "p" + std::to_string(i);
        product.name = "Product " + std::to_string(i);
        product.category = categories[i % 5];
        // Sale prices run from 10 to 99, and the purchase price is 70 per cent of the sale price,
        // which leaves each product a margin.
        product.salePrice = 10 + i % 90;
        product.purchasePrice = (10 + i % 90) * 0.7;
        product.counterStock = i % 40;
        product.godownStock = i % 25;
        if (i % 3 == 0) {
            product.taxCategory = "gst";
            product.taxRate = 5;
            product.hsnCode = "HSN" + std::to_string(i % 50);
        }
        s.products.push_back(shared(std::move(product)));
    }
    const char* staff[] = {"Asha", "Bala", "Chitra"};
    for (int i = 0; i < gBills; ++i) {
        BillingBill bill;
        bill.id = "b" + std::to_string(i);
        bill.billNumber = i + 1;
        bill.slotNumber = 1 + i % 6;
        // Dividing first rounds the step down, so the last bill stays inside the span. At 100,000
        // bills the step is 315,360,000 microseconds, one bill every 315.36 seconds, day and
        // night.
        bill.createdAt = start.addMicros(span / gBills * i);
        for (int k = 0; k < 3; ++k) {
            // Spreads the lines over the catalogue: bill 2000 takes products 4000, 4131 and 4262.
            // The offsets 0, 131 and 262 are below kProducts, so the three products of a bill
            // differ.
            const BillingProduct& product = *s.products[(i * 7 + k * 131) % kProducts];
            BillingBillItem line;
            line.productId = product.id;
            line.productName = product.name;
            line.category = product.category;
            // Each bill has the quantities 1, 2 and 3 in a rotating order; bill 1 gets 2, 3, 1.
            line.quantity = 1 + (i + k) % 3;
            line.rate = product.salePrice;
            line.taxCategory = product.taxCategory;
            line.taxRate = product.taxRate;
            line.hsnCode = product.hsnCode;
            if (product.taxRate > 0) {
                const double gross = line.quantity * line.rate;
                // The rate includes the tax, so a gross of 105 splits into 100 taxable and 5 tax.
                // The divisor 1.05 belongs to the tax rate of 5 set on the products above; the two
                // must change together.
                line.taxableValue = gross / 1.05;
                line.taxAmount = gross - line.taxableValue;
            }
            bill.subtotal += line.quantity * line.rate;
            bill.items.push_back(std::move(line));
        }
        bill.discountAmount = i % 10 == 0 ? 5 : 0;
        bill.total = bill.subtotal - bill.discountAmount;
        // Of every 20 bills one is saved, two are unpaid (remainders 1 and 11) and 17 are paid.
        // The discount falls on every tenth bill, so bill 10 is paid with a discount and bill 20
        // is saved with one.
        bill.status = i % 20 == 0 ? "saved" : i % 10 == 1 ? "unpaid" : "paid";
        // Saved bills get a payment just as paid ones do, in cash for odd numbers and by UPI for
        // even ones. Unpaid bills get none and name a party instead.
        if (bill.status != "unpaid") {
            (i % 2 ? bill.cashPaid : bill.upiPaid) = bill.total;
        } else {
            bill.partyId = "party" + std::to_string(i % 200);
            bill.partyName = "Borrower " + std::to_string(i % 200);
        }
        bill.staffName = staff[i % 3];
        // Multiplying before dividing maps the bill to its day: at 100,000 bills, bill 273 gives 0
        // and bill 274 gives 1. The ids match those of the shifts made below, one a day.
        bill.staffShiftId = "shift" + std::to_string(i * kDays / gBills);
        s.bills.push_back(shared(std::move(bill)));
    }
    for (int i = 0; i < gBills / 50; ++i) {
        // The indexes 3, 53, 103 and so on all end in 3, which the rules above make paid bills
        // without a discount. With fewer than 50 bills there are no returns.
        const BillingBill& original = *s.bills[static_cast<std::size_t>(i) * 50 + 3];
        BillingSalesReturn ret;
        ret.id = "r" + std::to_string(i);
        ret.date = original.createdAt.addSeconds(3600);
        ret.originalBillId = original.id;
        ret.originalBillNumber = original.billNumber;
        const BillingBillItem& line = original.items[0];
        BillingSalesReturnItem returned;
        returned.productId = line.productId;
        returned.productName = line.productName;
        returned.category = line.category;
        // One unit is never more than was sold, as quantities start at 1, and it makes the refund
        // equal to the line's rate.
        returned.quantity = 1;
        returned.rate = line.rate;
        ret.items = {returned};
        ret.subtotal = ret.total = line.rate;
        ret.cashRefund = line.rate;
        // Every fourth return is also an exchange for the bill's second line. Refund and payment
        // are both entered in full, not as their difference.
        if (i % 4 == 0) {
            ret.exchangeItems = {original.items[1]};
            ret.exchangeSubtotal = ret.exchangeTotal =
                original.items[1].quantity * original.items[1].rate;
            ret.cashReceived = ret.exchangeTotal;
        }
        s.salesReturns.push_back(shared(std::move(ret)));
    }
    for (int i = 0; i < gBills / 20; ++i) {
        BillingCollection collection;
        collection.id = "c" + std::to_string(i);
        // At 100,000 bills this gives 5,000 collections, one every 6,307.2 seconds. With fewer
        // than 20 bills the loop does not run, so the division by gBills / 20 never meets a zero.
        collection.date = start.addMicros(span / (gBills / 20) * i);
        collection.borrowerId = "party" + std::to_string(i % 200);
        collection.amount = 50;
        collection.paymentMode = i % 2 ? "upi" : "cash";
        s.collections.push_back(shared(std::move(collection)));
    }
    // Expenses, shifts and transfers come one a day, so their number stays at 365 whatever size is
    // asked for.
    for (int day = 0; day < kDays; ++day) {
        const Timestamp morning = start.addCalendarDays(day).addSeconds(8 * 3600);
        BillingExpense expense;
        expense.id = "e" + std::to_string(day);
        expense.date = morning;
        expense.category = "Other";
        expense.title = "Tea for staff";
        expense.amount = 40;
        s.expenses.push_back(shared(std::move(expense)));
        BillingStaffShift shift;
        shift.id = "shift" + std::to_string(day);
        shift.staffName = staff[day % 3];
        shift.openedAt = morning;
        shift.openingCash = 500;
        shift.closedAt = morning.addSeconds(14 * 3600);
        shift.closingCash = 2500;
        // Inserting at the front leaves the newest shift first, unlike the other lists, which run
        // from oldest to newest.
        s.staffShifts.insert(s.staffShifts.begin(), shared(std::move(shift)));
        BillingGtcTransfer transfer;
        transfer.id = "t" + std::to_string(day);
        transfer.date = morning;
        transfer.items = {{"p1", "Product 1", "pcs", 5}, {"p2", "Product 2", "pcs", 3}};
        s.gtcTransfers.push_back(shared(std::move(transfer)));
    }
    return s;
}

const BillingStoreSnapshot* gStore = nullptr;

// Needs gStore to be set. The range ends with the date 31 December, so code that wants the end of
// that day has to add the day itself, as the staff shift benchmark does.
BillingReportInputs yearInputs() {
    BillingReportInputs in = BillingReportInputs::listsOf(*gStore);
    in.activeDate = Timestamp::local(2026, 12, 31);
    in.from = Timestamp::local(2026, 1, 1);
    in.to = Timestamp::local(2026, 12, 31);
    in.now = Timestamp::local(2026, 12, 31, 18, 0);
    return in;
}

void BM_YearReport_Tables(benchmark::State& state) {
    for (auto _ : state) {
        // Built from the snapshot's lists each time, as the page does.
        const BillingReportData data = BillingReportTables::build(yearInputs());
        benchmark::DoNotOptimize(data.tables.data());
        // An empty window would finish quickly and report a meaningless time, so it is marked as
        // an error.
        if (data.figures.billCount == 0) {
            state.SkipWithError("no bills in the window");
        }
    }
}

// Walks every bill whatever its status, three lines each: 300,000 lines at the default size.
// DoNotOptimize keeps the otherwise unused sum from being optimised away.
void BM_YearReport_Baseline(benchmark::State& state) {
    for (auto _ : state) {
        double sum = 0;
        for (const auto& bill : gStore->bills) {
            for (const BillingBillItem& line : bill->items) {
                sum += line.quantity * line.rate;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

// The parts, to show where the time goes: the window's selections are made
// once outside the loop, as the full build makes them.
struct YearSelections {
    std::vector<const BillingBill*> bills;
    std::vector<const BillingSalesReturn*> salesReturns;
    std::vector<const BillingCollection*> collections;
    std::vector<const BillingExpense*> expenses;
};

// The static is filled on the first call, which must therefore come after gStore is set; later
// calls return the same lists. Saved bills are left out, so 95,000 of 100,000 remain.
const YearSelections& selections() {
    static const YearSelections selected = [] {
        YearSelections s;
        for (const auto& bill : gStore->bills) {
            if (bill->status == "paid" || bill->status == "unpaid") {
                s.bills.push_back(bill.get());
            }
        }
        for (const auto& r : gStore->salesReturns) {
            s.salesReturns.push_back(r.get());
        }
        for (const auto& c : gStore->collections) {
            s.collections.push_back(c.get());
        }
        for (const auto& e : gStore->expenses) {
            s.expenses.push_back(e.get());
        }
        return s;
    }();
    return selected;
}

void BM_Part_Accounting(benchmark::State& state) {
    const YearSelections& s = selections();
    for (auto _ : state) {
        // The inputs go by position; empty braces hold the places of those this benchmark does not
        // supply.
        benchmark::DoNotOptimize(BillingAccountingService::buildTotals(
            {s.bills, s.collections, s.expenses, {}, {}, s.salesReturns, {}}));
    }
}

void BM_Part_Profitability(benchmark::State& state) {
    const YearSelections& s = selections();
    for (auto _ : state) {
        benchmark::DoNotOptimize(BillingProfitabilityService::buildSummary(
            {s.bills, s.expenses, gStore->products, s.salesReturns}));
    }
}

void BM_Part_Tax(benchmark::State& state) {
    const YearSelections& s = selections();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            BillingTaxService::buildNetSummary({s.bills, {}, {}, s.salesReturns}));
    }
}

void BM_Part_StaffShifts(benchmark::State& state) {
    const BillingReportInputs in = yearInputs();
    for (auto _ : state) {
        // Takes the full lists, saved bills included, and passes the range separately. Its end is
        // 86,400 seconds after the start of 31 December, which brings that day in. Both dates are
        // set by yearInputs, so they can be dereferenced.
        benchmark::DoNotOptimize(BillingStaffShiftReportService::buildSummary(
            {in.bills, in.collections, in.expenses, {}, {}, in.salesReturns, in.staffShifts, {}},
            *in.from, in.to->addSeconds(86400), in.now));
    }
}

void BM_Part_DayClose(benchmark::State& state) {
    const BillingReportInputs in = yearInputs();
    for (auto _ : state) {
        // Here too the lists cover the whole year, though the summary is asked for one date, 31
        // December.
        benchmark::DoNotOptimize(BillingDayCloseService::buildSummary(
            {in.bills, in.collections, in.expenses, {}, {}, in.salesReturns, {}}, in.activeDate,
            0));
    }
}

void BM_Part_SoldItems(benchmark::State& state) {
    const YearSelections& s = selections();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            BillingReportTables::_buildSoldItemRows(s.bills, s.salesReturns, "All"));
    }
}

}  // namespace
}  // namespace lumbrisk

int main(int argc, char** argv) {
    using namespace lumbrisk;
    std::vector<char*> args(argv, argv + argc);
    for (auto it = args.begin() + 1; it != args.end(); ++it) {
        const std::string arg = *it;
        // The prefix is 8 characters long, so `--bills=5000` leaves "5000" for stoi, which throws
        // on text that is not a number. erase invalidates the iterator, hence the break: only the
        // first such argument is taken.
        if (arg.rfind("--bills=", 0) == 0) {
            gBills = std::stoi(arg.substr(8));
            args.erase(it);
            break;
        }
    }
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    // args keeps a pointer into this string's buffer, so the string must stay alive and unchanged
    // while the arguments are in use.
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    std::fprintf(stderr, "Preparing a year: %d bills, 10k products...\n", gBills);
    const BillingStoreSnapshot store = yearStore();
    gStore = &store;
    using Function = void (*)(benchmark::State&);
    const std::pair<const char*, Function> benchmarks[] = {
        {"YearReport/tables", BM_YearReport_Tables},
        {"YearReport/baseline", BM_YearReport_Baseline},
    };
    for (const auto& [name, fn] : benchmarks) {
        asMedian(benchmark::RegisterBenchmark(name, fn), 3);
    }
    const std::pair<const char*, Function> parts[] = {
        {"Part/accounting", BM_Part_Accounting},
        {"Part/profitability", BM_Part_Profitability},
        {"Part/tax", BM_Part_Tax},
        {"Part/staff_shifts", BM_Part_StaffShifts},
        {"Part/day_close", BM_Part_DayClose},
        {"Part/sold_items", BM_Part_SoldItems},
    };
    for (const auto& [name, fn] : parts) {
        asMedian(benchmark::RegisterBenchmark(name, fn), 3, 3);
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double tables = reporter.medians["YearReport/tables"];
    const double baseline = reporter.medians["YearReport/baseline"];
    // If a filter left out either benchmark, its median reads as 0; the test then skips the line
    // and avoids dividing by zero.
    if (tables > 0 && baseline > 0) {
        std::printf(
            "\nMedians of 5 runs, %d bills: tables %.2f ms  baseline %.2f ms  ratio %.1fx  "
            "(budget 600 ms at 100k bills)\n",
            gBills, tables, baseline, tables / baseline);
    }
    benchmark::Shutdown();
    return 0;
}
