/*
 * Builds the whole report from the store's lists: it settles the date window, selects the records
 * inside it, computes figures and summaries, and lays them out as tables. The selections are made
 * of pointers to the input records, and tasks on other threads read them at the same time, so the
 * inputs must stay alive and unchanged until the build returns. Selection has to be finished
 * before the tasks start, and their results are collected before the tables that show them are
 * filled. Sold items are grouped by a separate step, which runs beside the rest for the category
 * "All" and otherwise waits until the category options are known.
 */
#include "reports/core/billing_report_tables.h"

#include <algorithm>
#include <functional>
#include <future>
#include <numeric>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/money.h"
#include "core/text.h"
#include "core/text_key_numbers.h"
#include "dashboard/core/billing_dashboard_index.h"
#include "dashboard/core/dashboard_products.h"
#include "rules/billing_sales_report_entry.h"
#include "rules/billing_tax_service.h"

namespace lumbrisk {
namespace {

// These three helpers pin down which kind of value a cell holds, and the kind decides how it is
// exported: `integer(3)` is written as "3" and `decimal(3)` as "3.00". Counts therefore go through
// `integer`, amounts and quantities through `decimal`.
ReportCell text(std::string value) {
    return ReportCell(std::move(value));
}
ReportCell integer(std::int64_t value) {
    return ReportCell(value);
}
ReportCell decimal(double value) {
    return ReportCell(value);
}

// Selects by the record's `date`, in stored order. Bills are not selected here because they are
// placed by `createdAt`. The result points at the records themselves, so it is valid only as long
// as they are.
template <typename T>
std::vector<const T*> inWindow(const RecordView<T>& records, const BillingReportWindow& window) {
    std::vector<const T*> selected;
    for (const T& record : records) {
        if (window.contains(record.date)) {
            selected.push_back(&record);
        }
    }
    return selected;
}

// Makes a table of two columns with the rows in the order given. `metrics` is taken by value so
// that names and cells can be moved out of it.
ReportArtifact metricTable(std::string title, std::string key, std::string subtitle,
                           std::vector<std::pair<std::string, ReportCell>> metrics) {
    ReportArtifact table{
        std::move(title), std::move(key), std::move(subtitle), {"Metric", "Value"}, {}};
    table.rows.reserve(metrics.size());
    for (auto& [name, value] : metrics) {
        table.rows.push_back({text(std::move(name)), std::move(value)});
    }
    return table;
}

// The floor applies to one bill at a time. A bill of 500 with 200 received and 400 returned counts
// as 0, not -100, so a surplus on it cannot hide what is owed on another bill.
double billOutstandingAfterReturns(const BillingBill& bill, const BillingAmountsById& returned) {
    return std::max(0.0,
                    bill.total - billingBillReceivedAmount(bill) - returned.valueOr(bill.id, 0.0));
}

// Runs `work` on a thread of its own, or later on the caller's thread when
// no thread can be started.
template <typename Work>
auto runBeside(Work work) {
    // `work` is passed as a copy, so it is still intact for the second attempt when the first one
    // throws. A deferred task runs inside the first `get()`, which gives the same result, only
    // later. What `work` captures by reference must outlive the future in both cases.
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, work);
    }
}

// The text trimmed; without a copy when its ends are plain ASCII letters,
// digits or marks (the usual case), else through the Unicode-aware trim
// into `scratch`.
std::string_view trimmedView(const std::string& text, std::string& scratch) {
    // The cast keeps bytes above 127 from turning negative. They count as not plain because they
    // may belong to a Unicode space, which only the full trim can judge.
    const auto plain = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 32 && byte < 127;
    };
    if (text.empty() || (plain(text.front()) && plain(text.back()))) {
        return text;
    }
    // The view returned here looks into `scratch`, so it is good only until `scratch` is next
    // written. A caller that needs two trimmed texts at once must give each its own scratch
    // string.
    scratch = trim(text);
    return scratch;
}

// What names one sold item.
struct SoldItemNames {
    std::string productName;
    std::string category;
    std::string unit;
};

// One sold item's running figures, apart from its names so the walk over
// the lines touches a small table.
struct SoldItemSums {
    double quantity = 0;
    double amount = 0;
    std::int64_t bills = 0;
};

// Converted to local time before it is written, so the shift table shows openings and closings on
// the same local clock.
std::string iso(const Timestamp& time) {
    return time.toLocal().toText();
}

}  // namespace

// Fills in the lists only. The dates, the current time and the sold-items category keep their
// initial values, and the caller has to set them before `build`, which reads them all.
BillingReportInputs BillingReportInputs::listsOf(const BillingStoreSnapshot& snapshot) {
    BillingReportInputs inputs;
    inputs.products = snapshot.products;
    inputs.bills = snapshot.bills;
    inputs.salesReturns = snapshot.salesReturns;
    inputs.purchases = snapshot.purchases;
    inputs.purchaseReturns = snapshot.purchaseReturns;
    inputs.collections = snapshot.collections;
    inputs.expenses = snapshot.expenses;
    inputs.supplierPayments = snapshot.supplierPayments;
    inputs.dayCloses = snapshot.dayCloses;
    inputs.staffShifts = snapshot.staffShifts;
    inputs.gtcTransfers = snapshot.gtcTransfers;
    return inputs;
}

// Merges the lines of sales and returns into one row per item and ranks the rows. The sign of an
// entry decides whether its lines add to an item or take away from it. An item whose figures come
// to zero or below still keeps its row.
std::vector<BillingSoldItemReportRow> BillingReportTables::_buildSoldItemRows(
    const RecordView<BillingBill>& bills, const RecordView<BillingSalesReturn>& salesReturns,
    const std::string& category) {
    // "All" is matched exactly, while a real category is compared trimmed and in lower case: "
    // beams " finds "Beams", but "all" would be looked up as a category of that name.
    const bool allCategories = category == "All";
    const std::string wanted = toLower(trim(category));
    // Accumulators numbered by their keys in order of first sight.
    std::vector<SoldItemNames> names;
    // `names` and `sums` run in parallel with `keys`: the number of a key is the position of its
    // item in both.
    std::vector<SoldItemSums> sums;
    TextKeyNumbers keys;
    std::vector<std::size_t> seenInEntry;  // an entry holds few lines: a list beats a set
    // The category view and the key view are in use at the same time, hence one scratch string for
    // each.
    std::string categoryScratch;
    std::string keyScratch;
    for (const BillingSalesReportEntry& entry :
         BillingSalesReportEntry::events(bills, salesReturns)) {
        seenInEntry.clear();
        const double sign = entry.sign();
        for (const BillingBillItem& line : entry.bill().items) {
            std::string_view lineCategory = trimmedView(line.category, categoryScratch);
            // Done before the filter, so that choosing "General" also finds lines with a blank
            // category.
            if (lineCategory.empty()) {
                lineCategory = "General";
            }
            if (!allCategories && toLower(lineCategory) != wanted) {
                continue;
            }
            // With a product id, the id alone decides: lines that spell the name or the unit
            // differently still fall into one item.
            std::string_view key = trimmedView(line.productId, keyScratch);
            std::string nameKey;
            if (key.empty()) {
                // Without an id, name and unit together stand in for it. "Nails" sold by "kg"
                // becomes "nails|kg" and stays apart from "nails|box", whose quantities could not
                // be added to it. `nameKey` is declared outside this block because `key` looks
                // into it until the insert below.
                nameKey = toLower(trim(line.productName)) + "|" + line.unit;
                key = nameKey;
            }
            const auto [index, added] = keys.insert(key);
            // The first line seen gives the item its name, category and unit; later spellings are
            // ignored. Both vectors must grow together here, or `index` would point at different
            // items in them.
            if (added) {
                names.push_back({line.productName, std::string(lineCategory), line.unit});
                sums.emplace_back();
            }
            SoldItemSums& item = sums[index];
            item.quantity += sign * line.quantity;
            // Amounts already allocated to the line take precedence over quantity times rate. A
            // line of 4 at 25 with an allocated discount of 10 counts as 90, and an entry with
            // sign -1 takes that 90 off. Rounding happens only where a discount is subtracted.
            const double gross =
                line.allocatedGrossAmount ? *line.allocatedGrossAmount : line.quantity * line.rate;
            const double amount =
                line.allocatedDiscountAmount ? r2(gross - *line.allocatedDiscountAmount) : gross;
            item.amount += sign * amount;
            // An item counts once per entry however many of its lines the entry has, so two lines
            // of the same product on one bill add 1. The sign plays no part, so a return entry
            // raises this count as well.
            if (std::find(seenInEntry.begin(), seenInEntry.end(), index) == seenInEntry.end()) {
                seenInEntry.push_back(index);
                item.bills += 1;
            }
        }
    }
    // Stable, so items equal in both keep the order they were first seen.
    std::vector<std::size_t> order(sums.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // The larger quantity comes first, and the amount decides between equal quantities. The
        // comparison is exact on purpose: a tolerance could make the order inconsistent, and the
        // sort relies on a consistent one.
        if (sums[a].quantity != sums[b].quantity) {
            return sums[a].quantity > sums[b].quantity;
        }
        return sums[a].amount > sums[b].amount;
    });
    std::vector<BillingSoldItemReportRow> rows;
    rows.reserve(order.size());
    std::int64_t rank = 0;
    // An index occurs once in `order`, so its names can be moved out. Ranks start at 1 and run on
    // without sharing: two items with equal figures still get different ranks.
    for (const std::size_t index : order) {
        SoldItemNames& item = names[index];
        rows.push_back({++rank, std::move(item.productName), std::move(item.category),
                        std::move(item.unit), sums[index].quantity, sums[index].amount,
                        sums[index].bills});
    }
    return rows;
}

std::optional<BillingDayClose> BillingReportTables::_dayCloseFor(
    const BillingReportWindow& window, const RecordView<BillingDayClose>& dayCloses) {
    // A saved close belongs to one business date, so a longer window has none. `build` then starts
    // the day close summary with an opening cash of 0.
    if (!window.isSingleDay()) {
        return std::nullopt;
    }
    const std::string key = dateKey(window.start);
    // Dates are compared by their day keys, not as instants, and the first match in stored order
    // is returned.
    for (const BillingDayClose& dayClose : dayCloses) {
        if (dateKey(dayClose.businessDate) == key) {
            return dayClose;
        }
    }
    return std::nullopt;
}

BillingReportData BillingReportTables::build(const BillingReportInputs& in) {
    // Everything below uses this one resolved window, so the selections, the shift report and the
    // range label agree on their bounds.
    const BillingReportWindow window = BillingReportWindow::resolve(in.from, in.to, in.activeDate);

    // Record selection, in stored order.
    std::vector<const BillingBill*> paid;
    std::vector<const BillingBill*> credit;
    for (const BillingBill& bill : in.bills) {
        if (!window.contains(bill.createdAt)) {
            continue;
        }
        // A bill with some other status enters neither list and so stays out of sales, discounts,
        // tax and sold items. The shift report and the day close receive the full bill list
        // instead and do not depend on this choice.
        if (bill.status == "paid") {
            paid.push_back(&bill);
        } else if (bill.status == "unpaid") {
            credit.push_back(&bill);
        }
    }
    // Paid bills come first and credit bills after them, each group in stored order. The two lists
    // are kept as well, because tips, outstanding credit and the separate counts need one group
    // alone.
    std::vector<const BillingBill*> reportBills = paid;
    reportBills.insert(reportBills.end(), credit.begin(), credit.end());
    const RecordView<BillingBill> B(reportBills);
    const RecordView<BillingSalesReturn> R(inWindow(in.salesReturns, window));
    const RecordView<BillingCollection> K(inWindow(in.collections, window));
    const RecordView<BillingExpense> E(inWindow(in.expenses, window));
    const RecordView<BillingPurchase> U(inWindow(in.purchases, window));
    const RecordView<BillingPurchaseReturn> V(inWindow(in.purchaseReturns, window));
    const RecordView<BillingSupplierPayment> S(inWindow(in.supplierPayments, window));
    const RecordView<BillingGtcTransfer> T(inWindow(in.gtcTransfers, window));

    // The heaviest summaries run beside the figures on threads of their
    // own: all of them only read the lists. The futures are waited for
    // before anything they read goes out of scope, also on a throw (a future
    // from std::async waits in its destructor).
    std::optional<BillingDayClose> savedDayClose = _dayCloseFor(window, in.dayCloses);
    auto accountingTask = runBeside([&] {
        return BillingAccountingService::buildTotals({B, K, E, V, U, R, S});
    });
    auto taxTask = runBeside([&] { return BillingTaxService::buildNetSummary({B, U, V, R}); });
    // Unlike the tasks above, this one gets the full lists together with the window's bounds, not
    // the selected records.
    auto staffTask = runBeside([&] {
        return BillingStaffShiftReportService::buildSummary(
            {in.bills, in.collections, in.expenses, in.purchaseReturns, in.purchases,
             in.salesReturns, in.staffShifts, in.supplierPayments},
            window.start, window.end,
            BillingReportDates::_dateWithCurrentTime(in.activeDate, in.now));
    });
    auto profitabilityTask = runBeside([&] {
        return BillingProfitabilityService::buildSummary({B, E, in.products, R});
    });
    // Works from the products alone, so the stock values are the same whatever dates are chosen.
    auto stockValuationTask =
        runBeside([&] { return BillingProfitabilityService::buildStockValuation(in.products); });
    // Every category's sold items need no category options first, so the
    // usual choice starts beside the rest too.
    const bool allSoldItems = in.soldItemsCategory == "All";
    // Stays without a task when one category is chosen. Calling `get()` on such a future is not
    // allowed, so it is read below only under the same flag.
    std::future<std::vector<BillingSoldItemReportRow>> allSoldItemsTask;
    if (allSoldItems) {
        allSoldItemsTask = runBeside([&] { return _buildSoldItemRows(B, R, "All"); });
    }

    // Figures.
    BillingReportFigures f;
    // Taken from the returns in the window alone. The figures below combine these totals with
    // those of the bills.
    const auto adjustments = BillingSalesAdjustmentTotals::fromReturns(R);
    double subtotalSum = 0;
    double discountSum = 0;
    double totalSum = 0;
    for (const BillingBill& bill : B) {
        f.billCash += bill.cashPaid;
        f.billUpi += bill.upiPaid;
        subtotalSum += bill.subtotal;
        discountSum += bill.discountAmount;
        totalSum += bill.total;
        if (bill.discountAmount > 0) {
            ++f.discountedBills;
        }
    }
    for (const BillingSalesReturn& salesReturn : R) {
        const BillingSalesReturnSettlement settlement = billingSalesReturnSettlement(salesReturn);
        f.cashRefunds += settlement.cashRefund;
        f.upiRefunds += settlement.upiRefund;
    }
    for (const BillingCollection& collection : K) {
        // A collection in some other mode still counts in `collected`, so that figure can exceed
        // cash and UPI collections together.
        if (collection.paymentMode == "cash") {
            f.cashCollections += collection.amount;
        } else if (collection.paymentMode == "upi") {
            f.upiCollections += collection.amount;
        }
        f.collected += collection.amount;
    }
    f.collectionCount = static_cast<std::int64_t>(K.size());
    // The adjustments are added with their sign: bill cash of 1000 with a net cash of -200 gives a
    // cash mix of 800.
    f.cashMix = r2(adjustments.netCash + f.billCash);
    f.upiMix = r2(adjustments.netUpi + f.billUpi);
    const double mix = f.cashMix + f.upiMix;
    // The guard prevents a division by zero, and the shares keep their initial values when nothing
    // was taken on balance. With 750 in cash and 250 by UPI they become 0.75 and 0.25.
    if (mix > 0) {
        f.cashShare = f.cashMix / mix;
        f.upiShare = f.upiMix / mix;
    }
    // Collections join only here, after the shares are computed, so the shares describe sales
    // money and the received totals describe all cash and UPI taken in.
    f.totalCashReceived = f.cashMix + f.cashCollections;
    f.totalUpiReceived = f.upiMix + f.upiCollections;
    f.totalReceived = f.totalCashReceived + f.totalUpiReceived;
    f.grossSales = adjustments.exchangeSubtotal + subtotalSum;
    f.discounts = adjustments.exchangeDiscountAmount + discountSum;
    // Rounded once, after the sum, so the cents of single bills do not drift. Bills of 5000 and an
    // exchange difference of -300 give 4700.
    f.netSales = r2(totalSum + adjustments.netExchangeDifference);
    f.averageDiscount =
        f.discountedBills > 0 ? f.discounts / static_cast<double>(f.discountedBills) : 0.0;
    // `R` holds only returns dated inside the window, so these are the ones that lower what a
    // credit bill still owes.
    const auto returned = BillingDashboardIndex::_salesReturnTotalByOriginalBillId(R);
    double outstanding = 0;
    for (const BillingBill* bill : credit) {
        outstanding += billOutstandingAfterReturns(*bill, returned);
    }
    // Collections are not matched to single bills but taken off the sum. Bills owing 300 and 200
    // with 150 collected leave 350; with 600 collected the floor gives 0.
    f.outstandingCredit = std::max(0.0, outstanding - f.collected);
    // Counts the unpaid status, not the balance: a bill whose remainder came to 0 through returns
    // is still pending here.
    f.pendingBills = static_cast<std::int64_t>(credit.size());
    // Tips are counted on paid bills only; one on a credit bill is left out.
    for (const BillingBill* bill : paid) {
        f.tips += bill->waiterTip;
    }
    for (const BillingExpense& expense : E) {
        f.expenseTotal += expense.amount;
    }
    f.billCount = static_cast<std::int64_t>(B.size());
    // Paid and credit bills both count in the divisor, and a window without bills gives 0 instead
    // of a division by zero.
    f.averageBill = f.billCount > 0 ? f.netSales / static_cast<double>(f.billCount) : 0.0;
    f.transferCount = static_cast<std::int64_t>(T.size());
    f.paidBillCount = static_cast<std::int64_t>(paid.size());
    f.creditBillCount = static_cast<std::int64_t>(credit.size());
    f.salesReturnCount = static_cast<std::int64_t>(R.size());
    f.purchaseCount = static_cast<std::int64_t>(U.size());
    f.purchaseReturnCount = static_cast<std::int64_t>(V.size());
    f.expenseCount = static_cast<std::int64_t>(E.size());
    for (const BillingGtcTransfer& transfer : T) {
        f.movedQuantity += transfer.totalQuantity();
    }
    // Each label once, in order of first appearance: the options depend on
    // nothing else.
    TextKeyNumbers seenLabels;
    // Reads the lines of all categories, not just the chosen one, so the other choices do not
    // vanish once a category is picked.
    for (const BillingSalesReportEntry& entry : BillingSalesReportEntry::events(B, R)) {
        for (const BillingBillItem& line : entry.bill().items) {
            seenLabels.insert(line.category);
        }
    }
    std::vector<std::string> categoryLabels;
    categoryLabels.reserve(seenLabels.size());
    for (std::size_t i = 0; i < seenLabels.size(); ++i) {
        categoryLabels.emplace_back(seenLabels.key(i));
    }
    std::vector<std::string> categoryOptions =
        DashboardProducts::_categoryOptionsFromLabels(categoryLabels);
    // A category that is no longer offered, for example after the dates change, falls back to
    // "All". The category actually used goes into the result, so the rows and the choice shown
    // with them agree.
    const std::string soldItemsCategory = std::find(categoryOptions.begin(), categoryOptions.end(),
                                                    in.soldItemsCategory) != categoryOptions.end()
                                              ? in.soldItemsCategory
                                              : std::string("All");
    // The rows for a single category, or after a fallback to "All", are built right here, since
    // they had to wait for the options. `get()` also passes on an exception thrown in the task.
    std::vector<BillingSoldItemReportRow> soldItems =
        allSoldItems ? allSoldItemsTask.get() : _buildSoldItemRows(B, R, soldItemsCategory);
    // Summed over the rows just built, so both figures follow the chosen category, unlike the
    // sales figures above.
    for (const BillingSoldItemReportRow& row : soldItems) {
        f.soldQuantity += row.quantity;
        f.soldAmount += row.amount;
    }

    // Summaries.
    BillingDayCloseSummary dayClose = BillingDayCloseService::buildSummary(
        {in.bills, in.collections, in.expenses, in.purchaseReturns, in.purchases, in.salesReturns,
         in.supplierPayments},
        window.start, savedDayClose ? savedDayClose->openingCash : 0.0);
    // `get()` waits for its task and rethrows what the task threw. The order of these calls does
    // not affect the results, but all of them must come before the tables are filled.
    BillingProfitabilitySummary profitability = profitabilityTask.get();
    BillingStockValuationSummary stockValuation = stockValuationTask.get();
    BillingAccountingSummary accounting = accountingTask.get();
    BillingNetTaxSummary tax = taxTask.get();
    BillingStaffShiftReportSummary staff = staffTask.get();

    // The fourteen tables.
    const std::string range = window.rangeLabel();
    // Within a table, the cells of a row must match the column headings in number and order;
    // nothing here checks it. A value that does not apply is therefore given as an empty text and
    // not left out.
    std::vector<ReportArtifact> tables;
    tables.reserve(14);

    // Covers the first day of the window only, which is why its subtitle names a business date
    // where the other tables show the range. For a window from the 1st to the 7th it reports the
    // 1st, with an opening cash of 0.
    tables.push_back(
        metricTable("Day Close", "day_close",
                    "Business date: " + BillingReportDates::_formatDateOnly(window.start),
                    {{"Opening cash", decimal(dayClose.openingCash)},
                     {"Cash sales", decimal(dayClose.cashSales)},
                     {"Cash collections", decimal(dayClose.cashCollections)},
                     {"Cash out", decimal(dayClose.cashOut())},
                     {"Expected closing cash", decimal(dayClose.expectedClosingCash())},
                     {"UPI in", decimal(dayClose.upiIn())},
                     {"UPI out", decimal(dayClose.upiOut())},
                     {"Net UPI movement", decimal(dayClose.netUpiMovement())},
                     {"Total sales", decimal(dayClose.totalSales())},
                     {"Expenses", decimal(dayClose.expenseTotal())}}));

    // The refund rows are shown as they are: the totals hold the refunds
    // already through the adjustments' net cash and net UPI.
    tables.push_back(metricTable("Payment Mix", "payment_mix", range,
                                 {{"Bill cash", decimal(f.billCash)},
                                  {"Bill UPI", decimal(f.billUpi)},
                                  {"Cash refunds", decimal(f.cashRefunds)},
                                  {"UPI refunds", decimal(f.upiRefunds)},
                                  {"Cash collections", decimal(f.cashCollections)},
                                  {"UPI collections", decimal(f.upiCollections)},
                                  {"Total cash received", decimal(f.totalCashReceived)},
                                  {"Total UPI received", decimal(f.totalUpiReceived)},
                                  {"Total received", decimal(f.totalReceived)}}));

    tables.push_back(metricTable("Credit Control", "credit_control", range,
                                 {{"Outstanding credit", decimal(f.outstandingCredit)},
                                  {"Pending bills", integer(f.pendingBills)},
                                  {"Collected", decimal(f.collected)},
                                  {"Collections", integer(f.collectionCount)}}));

    tables.push_back(metricTable("Discount Report", "discount_report", range,
                                 {{"Gross sales", decimal(f.grossSales)},
                                  {"Discounts", decimal(f.discounts)},
                                  {"Net sales", decimal(f.netSales)},
                                  {"Discounted bills", integer(f.discountedBills)},
                                  {"Average discount", decimal(f.averageDiscount)}}));

    {
        ReportArtifact table{"Accounting Snapshot",
                             "accounting_snapshot",
                             range,
                             {"Account", "Type", "Debit", "Credit", "Balance"},
                             {}};
        // The balance keeps its sign: a debit of 200 against a credit of 500 shows as -300.00.
        for (const BillingAccountBalance& balance : accounting.balances()) {
            table.rows.push_back({text(balance.account.label), text(balance.account.kind),
                                  decimal(balance.debit), decimal(balance.credit),
                                  decimal(r2(balance.debit - balance.credit))});
        }
        // The balance cell of the total row is always 0, also when the text
        // says "Unbalanced".
        table.rows.push_back(
            {text("TOTAL"), text(accounting.isBalanced() ? "Balanced" : "Unbalanced"),
             decimal(accounting.totalDebit()), decimal(accounting.totalCredit()), decimal(0.0)});
        tables.push_back(std::move(table));
    }

    {
        ReportArtifact table{"Expenses",
                             "expenses",
                             range,
                             {"Date", "Category", "Title", "Mode", "Amount", "Note"},
                             {}};
        for (const BillingExpense& expense : E) {
            table.rows.push_back({text(BillingReportDates::_formatDateOnly(expense.date)),
                                  text(expense.category), text(expense.title),
                                  text(expense.paymentMode), decimal(expense.amount),
                                  text(expense.note)});
        }
        tables.push_back(std::move(table));
    }

    {
        ReportArtifact table{"Tax Summary",
                             "tax_summary",
                             range,
                             {"Section", "Tax/HSN", "Taxable value", "Tax", "Cess", "Items"},
                             {}};
        // The summary rows' Tax holds the cess as well; an HSN row's does not.
        const BillingTaxSummary& sales = tax.sales();
        const BillingTaxSummary& purchases = tax.purchases();
        table.rows.push_back({text("Summary"), text("Output tax"), decimal(sales.taxableValue()),
                              decimal(tax.outputTaxAmount()), decimal(sales.cessAmount()),
                              integer(sales.itemCount())});
        table.rows.push_back({text("Summary"), text("Input credit"),
                              decimal(purchases.taxableValue()), decimal(tax.inputTaxCredit()),
                              decimal(purchases.cessAmount()), integer(purchases.itemCount())});
        // Only the tax column has a meaning for the net figure; the three empty texts hold the
        // other columns in place.
        table.rows.push_back({text("Summary"), text("Net payable"), text(""),
                              decimal(tax.netTaxPayable()), text(""), text("")});
        // Sales rows come before purchase rows. The pairs carry pointers so that the summaries are
        // not copied into the list.
        for (const auto& [section, summary] :
             {std::pair{"Sales HSN", &sales}, std::pair{"Purchase HSN", &purchases}}) {
            for (const BillingTaxHsnRow& row : summary->hsnRows()) {
                table.rows.push_back({text(section), text(row.hsnCode), decimal(row.taxableValue),
                                      decimal(row.taxAmount), decimal(row.cessAmount),
                                      integer(row.itemCount)});
            }
        }
        tables.push_back(std::move(table));
    }

    {
        ReportArtifact table{"Profit and Stock Value",
                             "profit_stock_value",
                             range,
                             {"Section", "Name", "Quantity/Value", "Revenue", "Cost", "Profit"},
                             {}};
        // The third column serves two purposes: in these rows it holds an amount, in the product
        // rows below a quantity. Revenue, cost and profit stay empty here, since one figure has no
        // such split.
        const std::pair<const char*, std::pair<const char*, double>> summaryRows[] = {
            {"Summary", {"Revenue", profitability.revenue()}},
            {"Summary", {"Known cost", profitability.knownCost()}},
            {"Summary", {"Gross profit", profitability.grossProfit()}},
            {"Summary", {"Expenses", profitability.expenseTotal()}},
            {"Summary", {"Net profit", profitability.netProfit()}},
            {"Stock", {"Counter value", stockValuation.counterValue()}},
            {"Stock", {"Godown value", stockValuation.godownValue()}},
        };
        for (const auto& [section, metric] : summaryRows) {
            table.rows.push_back({text(section), text(metric.first), decimal(metric.second),
                                  text(""), text(""), text("")});
        }
        for (const BillingProfitabilityRow& row : profitability.topProfitRows()) {
            // Profit is worked out from the row's own revenue and cost: 1200 and 900 give 300.00.
            table.rows.push_back({text("Product"), text(row.productName), decimal(row.quantity),
                                  decimal(row.revenue), decimal(row.cost),
                                  decimal(r2(row.revenue - row.cost))});
        }
        tables.push_back(std::move(table));
    }

    {
        ReportArtifact table{"Staff Shift",
                             "staff_shift",
                             range,
                             {"Staff", "Opened", "Closed", "Opening cash", "Closing cash"},
                             {}};
        for (const BillingShiftCashDrawerRow& row : staff.shiftRows) {
            const BillingStaffShift& shift = row.shift;
            // The closing time and the counted cash are tested separately, so one can be shown
            // without the other. A shift without a closing time reads "Open".
            table.rows.push_back({text(shift.staffName), text(iso(shift.openedAt)),
                                  text(shift.closedAt ? iso(*shift.closedAt) : "Open"),
                                  decimal(shift.openingCash),
                                  shift.closingCash ? decimal(*shift.closingCash) : text("")});
        }
        tables.push_back(std::move(table));
    }

    {
        ReportArtifact table{"Staff Sales",
                             "staff_sales",
                             range,
                             {"Staff", "Bills", "Paid", "Credit", "Gross", "Returns", "Net"},
                             {}};
        for (const BillingStaffSalesRow& row : staff.staffRows) {
            table.rows.push_back({text(row.staffName), integer(row.billCount),
                                  integer(row.paidBillCount), integer(row.creditBillCount),
                                  decimal(row.grossSales), decimal(row.returnAmount),
                                  decimal(row.netSales)});
        }
        tables.push_back(std::move(table));
    }

    {
        ReportArtifact table{
            "Shift Cash Drawer",
            "shift_cash_drawer",
            range,
            {"Staff", "Opening", "Cash in", "Cash out", "Expected", "Counted", "Difference"},
            {}};
        // Uses the same shift rows as the Staff Shift table, so both list the same shifts in the
        // same order.
        for (const BillingShiftCashDrawerRow& row : staff.shiftRows) {
            const std::optional<double> difference = row.difference();
            // Missing counted cash or a missing difference is left blank and not shown as 0, which
            // would read as a drawer that was counted and matched.
            table.rows.push_back(
                {text(row.shift.staffName), decimal(row.shift.openingCash), decimal(row.cashIn()),
                 decimal(row.cashOut()), decimal(row.expectedClosingCash()),
                 row.shift.closingCash ? decimal(*row.shift.closingCash) : text(""),
                 difference ? decimal(*difference) : text("")});
        }
        tables.push_back(std::move(table));
    }

    // Unlike Credit Control, "Collections" here is the collected amount.
    tables.push_back(metricTable("Business Pulse", "business_pulse", range,
                                 {{"Net sales", decimal(f.netSales)},
                                  {"Bills", integer(f.billCount)},
                                  {"Outstanding credit", decimal(f.outstandingCredit)},
                                  {"Pending bills", integer(f.pendingBills)},
                                  {"Collections", decimal(f.collected)},
                                  {"Tips", decimal(f.tips)},
                                  {"Discounts", decimal(f.discounts)}}));

    {
        ReportArtifact table{"Sold Items",
                             "sold_items",
                             range,
                             {"Rank", "Product", "Category", "Quantity", "Unit", "Bills", "Amount"},
                             {}};
        table.rows.reserve(soldItems.size());
        // The items are already sorted, so the rows appear in rank order. Their texts are copied,
        // because `soldItems` itself goes into the result as well.
        for (const BillingSoldItemReportRow& row : soldItems) {
            table.rows.push_back({integer(row.rank), text(row.productName), text(row.category),
                                  decimal(row.quantity), text(row.unit), integer(row.bills),
                                  decimal(row.amount)});
        }
        tables.push_back(std::move(table));
    }

    {
        ReportArtifact table{"GTC Movement",
                             "gtc_movement",
                             range,
                             {"Date", "Transfer", "Product", "Quantity", "Unit"},
                             {}};
        // A row stands for one line of a transfer: three lines give three rows with the same date
        // and id. A transfer without lines leaves no row, though it is still in the transfer
        // count.
        for (const BillingGtcTransfer& transfer : T) {
            const std::string date = BillingReportDates::_formatDateOnly(transfer.date);
            for (const BillingGtcItem& line : transfer.items) {
                table.rows.push_back({text(date), text(transfer.id), text(line.productName),
                                      decimal(line.quantity), text(line.unit)});
            }
        }
        tables.push_back(std::move(table));
    }

    // The values are matched to the fields by position, so their order must follow the
    // declaration. Moving is allowed only now, when the tables have been filled from these
    // summaries. The expenses are copied out of the view so that the result owns them and does not
    // depend on the input lists.
    return BillingReportData{window,
                             std::move(savedDayClose),
                             f,
                             std::move(soldItems),
                             dayClose,
                             std::move(accounting),
                             std::move(profitability),
                             std::move(stockValuation),
                             std::move(tax),
                             std::move(staff),
                             std::move(tables),
                             std::vector<BillingExpense>(E.begin(), E.end()),
                             std::move(categoryOptions),
                             soldItemsCategory};
}

}  // namespace lumbrisk
