/*
 * Checks the figures behind the stock page: the report, the product ledger, the page's texts and
 * exports, and the purchase history. Most tests change the fixture's store, ask for rows over a
 * period at one location and compare them with figures worked out by hand; the rows then feed the
 * ledger and text functions. One rule runs through the report: closing is the current stock with
 * everything since the end of the period undone, and opening is that closing with the period's own
 * movements undone too. A long test on a random store checks the report against separate counters
 * per product.
 */
#include <gtest/gtest.h>

#include <random>

#include "core/clock.h"
#include "stock/core/purchase_history.h"
#include "stock/core/stock_ledger.h"
#include "stock/core/stock_page_texts.h"
#include "stock_fixture.h"

namespace lumbrisk {
namespace {

using testing::StockFixture;

// Filled by position in the tables below, so the order of the fields matters. In each expected set
// closing = opening + received - returned + gtcIn - gtcOut - sale, for example 0 + 20 - 2 + 0 - 8
// - 0 = 10 for the godown over both days.
struct Figures {
    double opening, received, returned, gtcIn, gtcOut, sale, closing;
};

// Compares without a tolerance. Callers that loop over cases set a SCOPED_TRACE first, since a
// failure here names only these lines.
void expectFigures(const StockReportRow& row, const Figures& f) {
    EXPECT_EQ(row.opening, f.opening);
    EXPECT_EQ(row.received, f.received);
    EXPECT_EQ(row.returned, f.returned);
    EXPECT_EQ(row.gtcIn, f.gtcIn);
    EXPECT_EQ(row.gtcOut, f.gtcOut);
    EXPECT_EQ(row.sale, f.sale);
    EXPECT_EQ(row.closing, f.closing);
}

// The fixture's one product at both locations over each period: yesterday,
// today (the active date), and both days.
TEST(StockReportTest, FixtureAtBothLocationsForEachPeriod) {
    const StockFixture store;
    struct Case {
        const char* name;
        StockPeriod period;
        const char* location;
        Figures figures;
    };
    // The godown yesterday, worked back: 10 now plus the 2 returned on 05 Mar gives a closing of
    // 12, and taking off the 20 bought and adding the 8 sent out gives an opening of 0.
    const std::vector<Case> cases{
        {"counter yesterday", StockFixture::days(4, 4), "counter", {0, 0, 0, 8, 0, 0, 8}},
        {"counter today", StockFixture::days(5, 5), "counter", {8, 0, 0, 0, 0, 3, 5}},
        {"counter both days", StockFixture::days(4, 5), "counter", {0, 0, 0, 8, 0, 3, 5}},
        {"godown yesterday", StockFixture::days(4, 4), "godown", {0, 20, 0, 0, 8, 0, 12}},
        {"godown today", StockFixture::days(5, 5), "godown", {12, 0, 2, 0, 0, 0, 10}},
        {"godown both days", StockFixture::days(4, 5), "godown", {0, 20, 2, 0, 8, 0, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = store.rows(c.period, c.location);
        // Stops the test when the row is missing, as the lines below index it.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].category, "Grains");
        expectFigures(rows[0], c.figures);
    }
}

TEST(StockReportTest, HideZeroDropsOnlyRowsWithNothingAtAll) {
    StockFixture store;
    store.products.push_back(StockFixture::product("p2", "Atta", 0, 0));
    // Two days back nothing had happened yet: Rice is all zeros there too.
    EXPECT_TRUE(store.rows(StockFixture::days(3, 3), "counter").empty());
    // With the filter off both products are listed, although all their figures are zero on 03 Mar:
    // for Rice 5 + 3 - 8 = 0.
    const auto shown = store.rows(StockFixture::days(3, 3), "counter", false);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].product.name, "Atta");  // same category, by name
    // Rice today keeps its row even with a zero closing, as it moved.
    store.products[0].counterStock = 0;
    // With the stock now at 0 and the sale of 3 undone, Rice opens at 3; that and the sale are
    // what keep the row.
    const auto today = store.rows(StockFixture::days(5, 5), "counter");
    ASSERT_EQ(today.size(), 1u);
    EXPECT_EQ(today[0].closing, 0);
    EXPECT_EQ(today[0].sale, 3);
}

TEST(StockReportTest, OpenBillsAndTransferDraftProjectOntoTheActiveDateOnly) {
    StockFixture store;
    // A reference into the products list, so no product may be added while it is in use.
    const BillingProduct& rice = store.products[0];
    BillDraft bill(2);
    bill.addItem(StockFixture::draftLine(rice, 2), "manual");
    store.drafts.set(2, bill);
    // Slot 0 is the transfer draft and moves stock from godown to counter; slot 2 above is an open
    // bill and takes stock from the counter.
    BillDraft transfer(0);
    transfer.addItem(StockFixture::draftLine(rice, 4), "manual");
    store.drafts.set(0, transfer);

    const auto counterToday = store.rows(StockFixture::days(5, 5), "counter");
    ASSERT_EQ(counterToday.size(), 1u);
    // Sale is the 3 already billed plus the 2 in the draft, and closing is 5 - 2 + 4 = 7. Opening
    // stays at 8, because drafts count as movements of the active date and not of the time before.
    expectFigures(counterToday[0], {8, 0, 0, 4, 0, 5, 7});
    EXPECT_EQ(counterToday[0].pendingDeduction, 2);
    ASSERT_EQ(counterToday[0].pendingDetails.size(), 1u);
    EXPECT_EQ(counterToday[0].pendingDetails[0],
              (PendingStockDeductionDetail{2, "Rice", "pcs", 2, 2}));

    // The godown feels only the transfer draft, 10 - 4 = 6; the open bill is not pending against
    // it.
    const auto godownToday = store.rows(StockFixture::days(5, 5), "godown");
    expectFigures(godownToday.at(0), {12, 0, 2, 0, 4, 0, 6});
    EXPECT_EQ(godownToday[0].pendingDeduction, 0);
    EXPECT_TRUE(godownToday[0].pendingDetails.empty());

    // Yesterday's report ignores both drafts.
    expectFigures(store.rows(StockFixture::days(4, 4), "counter").at(0), {0, 0, 0, 8, 0, 0, 8});

    // The location totals count the drafts whatever the period.
    const auto details = StockReport::_pendingCounterDeductionDetailsByProduct(store.inputs());
    // Built from the same two pending maps, keyed by product, that describe the drafts: the
    // counter loses the open bill and gains the transfer, the godown only loses the transfer.
    const auto totals = StockReport::locationTotals(
        store.inputs(), StockReport::_pendingCounterDeductionsFromDetails(details),
        StockReport::_pendingGtcQuantityByProduct(store.inputs()));
    EXPECT_EQ(totals.counter, 5 - 2 + 4);
    EXPECT_EQ(totals.godown, 10 - 4);
}

TEST(StockReportTest, FrozenDeductionsOfOpenBillsRoundToSixPlacesAndSkipUnknownSources) {
    StockFixture store;
    BillingProduct dish = StockFixture::product("d1", "Pulao", 0, 0);
    // A recipe is sold as a dish but its stock lives in its ingredients, here the frozen
    // deductions carried by the line.
    dish.inventoryBehavior = BillingInventoryBehavior::recipe;
    store.products.push_back(dish);
    BillItemFields fields;
    fields.productId = "d1";
    fields.productName = "Pulao";
    fields.unit = "pcs";
    BillingFrozenStockDeduction rice;
    rice.sourceProductId = "p1";
    // Seven decimals, so the rounding shows: 3 x 0.1234567 = 0.3703701, which becomes 0.37037 at
    // six places.
    rice.stockQuantityPerSaleUnit = 0.1234567;
    BillingFrozenStockDeduction gone;
    // No product has this id, so its deduction has to be dropped without an entry of its own and
    // without disturbing the one for Rice.
    gone.sourceProductId = "deleted";
    gone.stockQuantityPerSaleUnit = 1;
    fields.stockDeductions = {rice, gone};
    BillDraft draft(3);
    draft.addItem(BillItem::create(fields, 3), "manual");
    store.drafts.set(3, draft);

    const auto details = StockReport::_pendingCounterDeductionDetailsByProduct(store.inputs());
    ASSERT_EQ(details.size(), 1u);
    // The entry is filed under the source product, Rice, but carries the name of the dish that was
    // sold, so a reader can see what uses the stock up.
    ASSERT_EQ(details.at("p1").size(), 1u);
    EXPECT_EQ(details.at("p1")[0].deduction, 0.37037);
    EXPECT_EQ(details.at("p1")[0].itemName, "Pulao");
    // The dish itself keeps no stock and gets no row.
    const auto rows = store.rows(StockFixture::days(5, 5), "counter");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].product.id, "p1");
}

TEST(StockReportTest, OpeningStockCountsFromItsEffectiveDay) {
    // Runs once with the stock effective on 04 Mar and once on 05 Mar, so both a past day and the
    // active date itself are covered.
    for (const int effectiveDay : {4, 5}) {
        SCOPED_TRACE(effectiveDay);
        StockFixture store;
        store.products.push_back(StockFixture::product("p2", "Oil", 4, 0));
        BillingProductLog log;
        log.id = "log1";
        log.action = "opening_stock";
        log.productId = "p2";
        // The date is pieced together with a fixed zero before the day, so this works for days 1
        // to 9 only.
        log.details = "{\"effectiveDate\":\"2026-03-0" + std::to_string(effectiveDay) +
                      "\",\"counterQuantity\":4,\"godownQuantity\":0}";
        store.productLogs.push_back(log);
        // Empty when Oil has no row. rows() hides zero rows by default, so a missing row here
        // means that all its figures are zero.
        const auto oilOn = [&store](int day) -> std::optional<StockReportRow> {
            for (const StockReportRow& row : store.rows(StockFixture::days(day, day), "counter")) {
                if (row.product.id == "p2") {
                    return row;
                }
            }
            return std::nullopt;
        };
        // The day before it takes effect the stock was not there yet.
        EXPECT_FALSE(oilOn(effectiveDay - 1).has_value());
        const auto onTheDay = oilOn(effectiveDay);
        ASSERT_TRUE(onTheDay.has_value());
        // The logged quantity shows as opening stock on its first day and not as goods received,
        // so no movement column changes.
        expectFigures(*onTheDay, {4, 0, 0, 0, 0, 0, 4});
    }
}

TEST(StockReportTest, SoldLinesResolveByNameAndUnitAndCountCustomerReturnsAndExchanges) {
    StockFixture store;
    // The id matches no product, so the line can only be placed by its name and unit. Spaces
    // around the name and its case have to be ignored for "  RICE " to find Rice.
    BillingBillItem orphan;  // its product was deleted; Rice now has its name
    orphan.productId = "old";
    orphan.productName = "  RICE ";
    orphan.unit = "pcs";
    orphan.quantity = 1;
    store.bills[0].items.push_back(orphan);
    // The current stock follows each added movement by hand: 4 after the extra sale, and 4 + 6 - 1
    // = 9 further down, once the return and the exchange are in.
    store.products[0].counterStock = 4;

    BillingSalesReturn salesReturn;
    salesReturn.id = "sr1";
    salesReturn.date = StockFixture::at(5, 15);
    salesReturn.originalBillNumber = 1;
    BillingSalesReturnItem back;
    back.productId = "p1";
    back.productName = "Rice";
    back.quantity = 6;
    salesReturn.items.push_back(back);
    BillingBillItem exchange;
    exchange.productId = "p1";
    exchange.productName = "Rice";
    exchange.quantity = 1;
    salesReturn.exchangeItems.push_back(exchange);
    store.salesReturns.push_back(salesReturn);
    store.products[0].counterStock = 4 + 6 - 1;

    // Sales 4 and an exchange of 1 less a return of 6: a negative sale.
    const auto today = store.rows(StockFixture::days(5, 5), "counter");
    // Opening comes out at 8 again, as 9 - 6 + 1 + 4 = 8, which shows that the three kinds of
    // movement are undone with the right signs.
    expectFigures(today.at(0), {8, 0, 0, 0, 0, -1, 9});
    // The godown never sees sales, returns or exchanges.
    expectFigures(store.rows(StockFixture::days(5, 5), "godown").at(0), {12, 0, 2, 0, 0, 0, 10});
}

TEST(StockReportTest, OnlyToBeforeTheActiveDateHoldsNoRecord) {
    // Only a To date with the active date 05 Mar: From falls back to 05 Mar,
    // so the period holds nothing, and everything from the day after To on
    // is undone: both figures are the stock at the end of the To date.
    StockFixture store;
    // Raised above the fixture's stock so that the results are not zero: with 5 and 10 both cases
    // up to 03 Mar would come to 0 and prove little.
    store.products[0].counterStock = 9;
    store.products[0].godownStock = 14;
    struct Case {
        int toDay;
        const char* location;
        double stock;
    };
    const std::vector<Case> cases{
        {4, "counter", 9 + 3},           // the sale of 05 Mar undone
        {4, "godown", 14 + 2},           // the supplier return of 05 Mar undone
        {3, "counter", 9 + 3 - 8},       // and the transfer of 04 Mar
        {3, "godown", 14 + 2 + 8 - 20},  // and the transfer and purchase of 04 Mar
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.location) + " to " + std::to_string(c.toDay));
        // For toDay 4 the period starts and ends at the same midnight; for toDay 3 it ends a day
        // before it starts. Neither may count a movement twice or with the wrong sign.
        const StockPeriod toOnly{StockFixture::at(5, 0),
                                 StockFixture::at(c.toDay, 0).addCalendarDays(1)};
        const auto rows = store.rows(toOnly, c.location, false);
        ASSERT_EQ(rows.size(), 1u);
        expectFigures(rows[0], {c.stock, 0, 0, 0, 0, 0, c.stock});
    }
}

TEST(StockReportTest, RowsSortByCategoryCodeUnitsThenLowerCaseNameAndFilterByCategoryAndSearch) {
    StockFixture store;
    // Each added product has 1 at the counter, so none is lost to the zero filter and only order
    // and matching are tested.
    auto add = [&store](std::string id, std::string name, std::string category) {
        BillingProduct p = StockFixture::product(std::move(id), std::move(name), 1, 0);
        p.category = std::move(category);
        store.products.push_back(p);
    };
    add("a", "banana", "fruit");
    add("b", "Apple", "fruit");
    add("c", "Zinc", "  ");  // blank -> "General"
    add("d", "Soap", "Fruit");
    BillingProduct loose = StockFixture::product("e", "Loose dal", 5, 0);
    // A loose product gets no row of its own, so "Loose dal" is missing from the lists below in
    // spite of its stock of 5 and its matching category.
    loose.stockMode = "loose";
    store.products.push_back(loose);

    const auto names = [](const std::vector<StockReportRow>& rows) {
        std::vector<std::string> out;
        for (const auto& row : rows) {
            out.push_back(row.product.name);
        }
        return out;
    };
    const auto all = store.rows(StockFixture::days(5, 5), "counter");
    // Categories compare by character code, capitals first: "Fruit", "General", "Grains", then
    // "fruit". Within "fruit" the names compare without case, so Apple comes before banana, though
    // the plain codes would also put it there.
    EXPECT_EQ(names(all), (std::vector<std::string>{"Soap", "Zinc", "Rice", "Apple", "banana"}));
    EXPECT_EQ(all[1].category, "General");

    StockReportFilter filter;
    // The filter ignores case and outer spaces, so it takes in both "Fruit" and "fruit", although
    // these sort as two separate categories.
    filter.category = " FRUIT ";
    EXPECT_EQ(names(StockReport::rows(store.inputs(), StockFixture::days(5, 5), filter)),
              (std::vector<std::string>{"Soap", "Apple", "banana"}));
    // "All" switches the category filter off, which leaves the search alone to pick the row.
    filter.category = "All";
    filter.search = "  grains ";  // a category term
    EXPECT_EQ(names(StockReport::rows(store.inputs(), StockFixture::days(5, 5), filter)),
              (std::vector<std::string>{"Rice"}));
}

std::vector<std::pair<StockPeriod, std::string>> periodsAndLocations(
    const std::vector<StockPeriod>& periods) {
    std::vector<std::pair<StockPeriod, std::string>> out;
    for (const StockPeriod& period : periods) {
        // Each period is paired with both locations, so one loop in the test below covers the lot.
        for (const char* location : {"counter", "godown"}) {
            out.emplace_back(period, location);
        }
    }
    return out;
}

// The one-pass report against the per-product counters it stands in for,
// on a random store: the figures must be the very same doubles.
TEST(StockReportTest, OnePassFiguresEqualThePerProductCounters) {
    // A fixed seed makes a failure repeatable. The distributions may give other numbers with
    // another standard library, so no expected value is written down.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, 11);
    // Divided by ten below, giving 0.1 to 3.7. Most tenths have no exact binary form, so adding
    // them in another order can change the last bits, which the exact comparison at the end would
    // catch.
    std::uniform_int_distribution<int> tenths(1, 37);
    std::uniform_int_distribution<int> day(1, 9);
    StockFixture store;
    // Removes the fixture's own records, so that only the random ones count. Sales returns, logs
    // and drafts are empty already.
    store.bills.clear();
    store.purchases.clear();
    store.purchaseReturns.clear();
    store.transfers.clear();
    store.products.clear();
    for (int i = 0; i < 12; ++i) {
        store.products.push_back(StockFixture::product(
            "p" + std::to_string(i), "Item " + std::to_string(i), i * 1.3, i * 0.7));
    }
    // A bottle kept in 750 ml packs and a loose peg drawn from it.
    store.products[1].unit = "ml";
    store.products[1].packSize = 750;
    BillingProduct peg = StockFixture::product("peg", "Peg", 0, 0);
    peg.unit = "ml";
    peg.stockMode = "loose";
    // Sales of the peg draw 30 ml each from product p1, the bottle above, so they have to show up
    // in that product's figures.
    peg.inventoryBehavior = BillingInventoryBehavior::deductFromSource;
    peg.stockSourceProductId = "p1";
    peg.stockDeductionQuantity = 30;
    store.products.push_back(peg);
    const auto qty = [&] { return tenths(random) / 10.0; };
    for (int i = 0; i < 200; ++i) {
        // Picks one of the first twelve products and so never the peg, which comes last. The
        // reference stays valid because no product is added inside the loop.
        const auto& p = store.products[static_cast<std::size_t>(pick(random))];
        // Days 1 to 9 at hours 10 to 19, so no record falls on a midnight, where the periods begin
        // and end.
        const Timestamp when = StockFixture::at(day(random), 10 + i % 10);
        BillingBill bill;
        bill.createdAt = when;
        BillingBillItem line;
        line.productId = p.id;
        line.productName = p.name;
        line.quantity = qty();
        bill.items.push_back(line);
        // Lines of every kind: a loose peg, frozen deductions, a per-unit
        // override, a named source.
        BillingBillItem odd = line;
        odd.productId = "peg";
        odd.productName = "Peg";
        odd.unit = "ml";
        // The rounds take turns: with i % 3 of 0 the peg line is left plain and is resolved
        // through its product, with 1 it carries a frozen deduction, with 2 an override and a
        // named source.
        if (i % 3 == 1) {
            BillingFrozenStockDeduction deduction;
            deduction.sourceProductId = "p2";
            deduction.stockQuantityPerSaleUnit = 0.3;
            odd.stockDeductions = {deduction};
        } else if (i % 3 == 2) {
            odd.stockDeductionPerUnit = 0.7;
            odd.stockSourceProductId = "p3";
        }
        bill.items.push_back(odd);
        store.bills.push_back(bill);
        BillingPurchase purchase;
        purchase.date = when;
        // The third value names neither location, so the two ways of counting must also agree on
        // whether such a purchase belongs to the one asked for.
        purchase.stockLocation = i % 3 == 0 ? "counter" : (i % 3 == 1 ? "godown" : "purchase");
        BillingPurchaseItem bought;
        bought.productId = p.id;
        bought.quantity = qty();
        purchase.items.push_back(bought);
        store.purchases.push_back(purchase);
        BillingGtcTransfer transfer;
        transfer.date = when;
        transfer.items.push_back({p.id, p.name, "pcs", qty()});
        store.transfers.push_back(transfer);
        BillingPurchaseReturn back;
        back.date = when;
        back.stockLocation = i % 2 ? "counter" : "godown";
        BillingPurchaseReturnItem returned;
        returned.productId = p.id;
        returned.quantity = qty();
        back.items.push_back(returned);
        store.purchaseReturns.push_back(back);
        BillingSalesReturn salesReturn;
        salesReturn.date = when;
        BillingSalesReturnItem taken;
        taken.productId = p.id;
        taken.quantity = qty();
        salesReturn.items.push_back(taken);
        // Reuses the bill line with a new quantity. The bill holds its own copy from push_back, so
        // it is not affected.
        line.quantity = qty();
        salesReturn.exchangeItems.push_back(line);
        store.salesReturns.push_back(salesReturn);
    }
    // Taken once the store is complete; the counters below read this copy while rows() makes its
    // own from the same lists.
    const StockReportInputs in = store.inputs();
    // Every order of From and To, a To before From included (only a To set,
    // earlier than the active date).
    std::vector<StockPeriod> periods;
    // Five starts and four ends make 20 periods, each checked at both locations. From day 9 to day
    // 1, for instance, has its end far before its start.
    for (int fromDay = 1; fromDay <= 10; fromDay += 2) {
        for (int toDay = 1; toDay <= 10; toDay += 3) {
            periods.push_back(
                {StockFixture::at(fromDay, 0), StockFixture::at(toDay, 0).addCalendarDays(1)});
        }
    }
    for (const auto& [period, location] : periodsAndLocations(periods)) {
        const bool counter = location == "counter";
        for (const StockReportRow& row : store.rows(period, location, false)) {
            const BillingProduct& p = row.product;
            const auto& from = period.from;
            const auto& to = period.toExclusive;
            // In this and the pairs below, a name ending in 1 counts inside the period, from
            // `from` up to `to`, and one ending in 2 counts everything from `to` on, as the end is
            // left out.
            const double p1 = StockReport::_purchaseQuantityForProduct(in, p, from, location, to);
            const double p2 = StockReport::_purchaseQuantityForProduct(in, p, to, location);
            const double r1 =
                StockReport::_purchaseReturnQuantityForProduct(in, p, from, location, to);
            const double r2 = StockReport::_purchaseReturnQuantityForProduct(in, p, to, location);
            // Sales, customer returns and exchanges touch the counter only, so they are zero for
            // the godown.
            const double s1 = counter ? StockReport::_saleQuantityForProduct(in, p, from, to) : 0;
            const double s2 = counter ? StockReport::_saleQuantityForProduct(in, p, to) : 0;
            const double sr1 =
                counter ? StockReport::_salesReturnQuantityForProduct(in, p, from, to) : 0;
            const double sr2 = counter ? StockReport::_salesReturnQuantityForProduct(in, p, to) : 0;
            const double x1 =
                counter ? StockReport::_salesExchangeQuantityForProduct(in, p, from, to) : 0;
            const double x2 =
                counter ? StockReport::_salesExchangeQuantityForProduct(in, p, to) : 0;
            const double g1 = StockReport::_gtcQuantityForProduct(in, p, from, to);
            const double g2 = StockReport::_gtcQuantityForProduct(in, p, to);
            const double stock = counter ? p.counterStock : p.godownStock;
            // The expected closing: goods that came in since the end of the period are taken off,
            // goods that went out are added back. Keep the order of the terms, since
            // floating-point sums depend on it and the results are compared exactly.
            const double base =
                stock - 0 - p2 - sr2 - (counter ? g2 : 0) + s2 + x2 + (counter ? 0 : g2) + r2;
            // Continues from the closing with the same steps for the movements inside the period.
            // A transfer has opposite signs at the two locations.
            const double opening =
                base - p1 - sr1 - (counter ? g1 : 0) + s1 + x1 + (counter ? 0 : g1) + r1;
            SCOPED_TRACE(location + " " + p.id + " from " + dateKey(period.from) + " to " +
                         dateKey(period.toExclusive));
            // EXPECT_EQ and not a near comparison: a difference in the last bit is a failure here.
            EXPECT_EQ(row.closing, base);
            EXPECT_EQ(row.opening, opening);
            EXPECT_EQ(row.received, p1);
            EXPECT_EQ(row.returned, r1);
            // Net sale is sales plus exchanges less customer returns, so it may be negative.
            EXPECT_EQ(row.sale, counter ? s1 + x1 - sr1 + 0 : 0);
        }
    }
}

// ---- Ledger

TEST(StockLedgerTest, RowsAndBalancesAtEachLocation) {
    const StockFixture store;
    const StockPeriod both = StockFixture::days(4, 5);

    // The ledger starts from the opening figure of the row it is given, so that row must come from
    // the same period and location as the printRows call.
    const auto counterRow = store.rows(both, "counter").at(0);
    const StockLedgerPrint counter =
        StockLedger::printRows(store.inputs(), both, "counter", counterRow);
    EXPECT_EQ(counter.subtitle, "Rice (Counter Stock)");
    // The two numbers are out and in, followed by the running balance: 0 + 8 = 8, then 8 - 3 = 5.
    // The last balance has to equal the report's closing.
    EXPECT_EQ(counter.rows,
              (std::vector<BillingLedgerPrintRow>{
                  {"04 Mar 2026 12:00", "GTC transfer", "Godown to counter", 0, 8, "8"},
                  {"05 Mar 2026 09:00", "Sale bill #1", "Rice", 3, 0, "5"},
              }));
    EXPECT_EQ(counter.closingText, "5");

    const auto godownRow = store.rows(both, "godown").at(0);
    const StockLedgerPrint godown =
        StockLedger::printRows(store.inputs(), both, "godown", godownRow);
    // The same transfer as at the counter, now as goods out: 0 + 20 = 20, 20 - 8 = 12, 12 - 2 =
    // 10.
    EXPECT_EQ(godown.rows,
              (std::vector<BillingLedgerPrintRow>{
                  {"04 Mar 2026 10:00", "Purchase", "Ravi Traders | Inv INV-7", 0, 20, "20"},
                  {"04 Mar 2026 12:00", "GTC transfer", "Godown to counter", 8, 0, "12"},
                  {"05 Mar 2026 11:00", "Purchase return", "Ravi Traders | Inv INV-7", 2, 0, "10"},
              }));
    EXPECT_EQ(godown.closingText, "10");
}

TEST(StockLedgerTest, NoMovementPrintsTheOpeningBalanceDatedFrom) {
    const StockFixture store;
    // A day after the last movement. Rice still has a row, as its stock is not zero, but the
    // ledger has no entry to list; a single line then carries the balance, dated without a time.
    const StockPeriod day = StockFixture::days(6, 6);
    const auto row = store.rows(day, "counter").at(0);
    const StockLedgerPrint print = StockLedger::printRows(store.inputs(), day, "counter", row);
    EXPECT_EQ(print.rows, (std::vector<BillingLedgerPrintRow>{
                              {"06 Mar 2026", "Opening balance", "Counter Stock", 0, 0, "5"}}));
    EXPECT_EQ(print.closingText, "5");
}

TEST(StockLedgerTest, SameInstantOrdersByKindAndOpenDraftsGiveNoEntries) {
    StockFixture store;
    // Puts the purchase at the very minute of the bill, and the return below as well, so time
    // alone cannot order the entries.
    store.purchases[0].date = StockFixture::at(5, 9);
    store.purchases[0].stockLocation = "counter";
    // Without an invoice number the detail is the supplier's name alone, with no "Inv" part after
    // it.
    store.purchases[0].invoiceNumber.clear();
    BillingSalesReturn salesReturn;
    salesReturn.date = StockFixture::at(5, 9);
    salesReturn.originalBillNumber = 1;
    BillingBillItem exchange;
    exchange.productId = "p1";
    exchange.productName = "Rice";
    exchange.quantity = 1;
    // The exchange is filled in before the returned item, yet is expected after it: the order goes
    // by kind and not by when a record was added.
    salesReturn.exchangeItems.push_back(exchange);
    BillingSalesReturnItem back;
    back.productId = "p1";
    back.productName = "Rice";
    back.quantity = 1;
    salesReturn.items.push_back(back);
    store.salesReturns.push_back(salesReturn);
    BillDraft draft(1);
    draft.addItem(StockFixture::draftLine(store.products[0], 2), "manual");
    // The open bill of 2 counts in the report on the active date, but the ledger lists saved
    // records only, so it must not appear below.
    store.drafts.set(1, draft);

    const auto entries = StockLedger::_productStockLedgerEntries(
        store.inputs(), StockFixture::days(5, 5), "counter", store.products[0]);
    std::vector<std::string> titles;
    for (const auto& entry : entries) {
        titles.push_back(entry.title + "/" + entry.detail);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Purchase/Ravi Traders", "Sale bill #1/Rice",
                                                "Sales return #1/Rice", "Exchange sale #1/Rice"}));
}

// ---- Page texts, print rows and export

TEST(StockPageTextsTest, PrintRowsAndCsvBytes) {
    StockFixture store;
    store.products[0].category = "";  // the table shows "General", the file the stored blank
    const auto rows = store.rows(StockFixture::days(4, 5), "counter");
    // The table has one column for goods in and one for goods out. At the counter the 8 is the
    // transfer in, as nothing was received from a supplier.
    EXPECT_EQ(StockPageTexts::printRows(rows),
              (std::vector<BillingStockPrintRow>{{"Rice", "pcs", "0", "8", "3", "5"}}));
    // A clock set by hand, so the export does not depend on when the test runs.
    const ManualClock clock(Timestamp::local(2026, 3, 5, 18).micros());
    const BillingReportExportFile file = StockPageTexts::exportFile(
        StockExportFormat::csv, "counter", "04 Mar 2026 - 05 Mar 2026", rows, clock);
    EXPECT_EQ(file.fileName, "counter_stock_stock_report.csv");
    EXPECT_EQ(file.bytes,
              "Product,Category,Unit,Opening,Received,Sale/Out,Closing\n"
              "Rice,,pcs,0.00,8.00,3.00,5.00");
    const auto godown = store.rows(StockFixture::days(4, 5), "godown");
    // Goods out for the godown are the transfer and the supplier return together, 8 + 2 = 10.
    EXPECT_EQ(StockPageTexts::printRows(godown),
              (std::vector<BillingStockPrintRow>{{"Rice", "pcs", "0", "20", "10", "10"}}));
    const auto pdf =
        StockPageTexts::exportFile(StockExportFormat::pdf, "godown", "x", godown, clock);
    EXPECT_EQ(pdf.fileName, "godown_stock_stock_report.pdf");
    // rfind from position 0 finds the text only at the very start, so this checks the file's first
    // bytes and not the rest of the PDF.
    EXPECT_EQ(pdf.bytes.rfind("%PDF", 0), 0u);

    // An extension that fits is kept, whatever its case. One that does not fit is left in place
    // and the right one is added after it, as the ".csv.pdf" line shows.
    EXPECT_EQ(StockPageTexts::exportPath("/tmp/a.CSV", StockExportFormat::csv), "/tmp/a.CSV");
    EXPECT_EQ(StockPageTexts::exportPath("/tmp/a", StockExportFormat::csv), "/tmp/a.csv");
    EXPECT_EQ(StockPageTexts::exportPath("/tmp/a.csv", StockExportFormat::pdf), "/tmp/a.csv.pdf");
}

TEST(StockPageTextsTest, AlertBannerNamesThreeAndCountsTheRest) {
    StockFixture store;
    store.products.clear();
    for (const char* name : {"A", "B", "C", "D", "E"}) {
        BillingProduct p = StockFixture::product(name, name, 1, 0);
        // Each product has 1 against a minimum of 2, which gives the "(1/2)" in the banner.
        p.counterMinimumStock = 2;
        store.products.push_back(p);
    }
    // With no movements left, closing is simply the stock of 1.
    store.bills.clear();
    store.purchases.clear();
    store.purchaseReturns.clear();
    store.transfers.clear();
    const auto rows = store.rows(StockFixture::days(5, 5), "counter");
    // Five alerts with three named leave "+2 more". One alert alone, below, has to read "item" and
    // carry no such ending.
    EXPECT_EQ(StockPageTexts::alertBannerText("counter", rows),
              "Counter Stock alert: 5 items below minimum. A (1/2), B (1/2), C (1/2) +2 more");
    const std::vector<StockReportRow> one(rows.begin(), rows.begin() + 1);
    EXPECT_EQ(StockPageTexts::alertBannerText("counter", one),
              "Counter Stock alert: 1 item below minimum. A (1/2)");
    // A closing a hair above the minimum is no alert; a hair below zero is negative.
    StockReportRow edge = rows[0];
    edge.closing = 2.000001;
    EXPECT_FALSE(edge.isAlert());
    edge.closing = -0.000001;
    EXPECT_TRUE(edge.isNegative());
    EXPECT_EQ(StockPageTexts::alertBannerText("godown", {}), "");
}

TEST(StockPageTextsTest, ChipsMetricsAndUnsavedSlots) {
    StockFixture store;
    // The slots are filled with 3 before 1, while the text further down lists them in rising
    // order.
    for (const std::int64_t slot : {3, 1}) {
        BillDraft draft(slot);
        draft.addItem(StockFixture::draftLine(store.products[0], 1), "manual");
        store.drafts.set(slot, draft);
    }
    const auto counter = store.rows(StockFixture::days(5, 5), "counter");
    // Only slot 3 has a name of its own, so slot 1 falls back to "Bill 1". The ID is shown for
    // both, which keeps renamed slots recognisable.
    const SlotNames names{{3, "Terrace"}};
    EXPECT_EQ(StockPageTexts::pendingSlotsText(counter.at(0), names),
              "Unsaved slots: 2 from Bill 1 (ID 1), Terrace (ID 3)");
    // The sale figure is the 3 billed plus 1 from each of the two drafts, so 5.
    EXPECT_EQ(StockPageTexts::rowMetrics("counter", counter[0]),
              (std::vector<StockMetric>{{"O", "8"}, {"R", "0"}, {"S", "5"}}));
    EXPECT_EQ(StockPageTexts::pendingDetailText(counter[0].product, counter[0].pendingDetails[0]),
              "Rice: 1 pcs -> stock deduction 1");
    EXPECT_EQ(StockPageTexts::reportChips("counter", StockReport::figures(counter)),
              (std::vector<std::string>{"Received 0", "GTC In 0", "Sale 5"}));

    // The open bills leave the godown alone. Its row shows transfers and returns in place of
    // sales, which it does not have.
    const auto godown = store.rows(StockFixture::days(4, 5), "godown");
    EXPECT_EQ(
        StockPageTexts::rowMetrics("godown", godown.at(0)),
        (std::vector<StockMetric>{{"O", "0"}, {"R", "20"}, {"GTC Out", "8"}, {"Return", "2"}}));
    EXPECT_EQ(StockPageTexts::reportChips("godown", StockReport::figures(godown)),
              (std::vector<std::string>{"Received 20", "GTC Out 8", "Return 2", "Sale 0"}));
}

// ---- Purchase history

TEST(PurchaseHistoryTest, ListsTheLocationAndPeriodAndMatchesSearch) {
    StockFixture store;
    BillingPurchase other = store.purchases[0];
    other.id = "pu2";
    // Names neither counter nor godown, so this purchase must be missing from both lists: the
    // godown shows only pu1 and pu3.
    other.stockLocation = "purchase";
    store.purchases.push_back(other);
    BillingPurchase credit = store.purchases[0];
    credit.id = "pu3";
    credit.supplierName = "Asha Foods";
    credit.paymentMode = "credit";
    // The item is changed along with supplier and payment mode, so "sugar" and "credit" each match
    // this purchase alone. The search ignores case.
    credit.items[0].productName = "Sugar";
    store.purchases.push_back(credit);
    const StockPeriod yesterday = StockFixture::days(4, 4);
    EXPECT_EQ(PurchaseHistory::listed(store.purchases, "godown", yesterday, "").size(), 2u);
    EXPECT_TRUE(PurchaseHistory::listed(store.purchases, "counter", yesterday, "").empty());
    EXPECT_TRUE(
        PurchaseHistory::listed(store.purchases, "godown", StockFixture::days(5, 5), "").empty());
    const auto sugar = PurchaseHistory::listed(store.purchases, "godown", yesterday, "sugar");
    ASSERT_EQ(sugar.size(), 1u);
    EXPECT_EQ(sugar[0]->id, "pu3");
    const auto byLabel = PurchaseHistory::listed(store.purchases, "godown", yesterday, "credit");
    ASSERT_EQ(byLabel.size(), 1u);
    EXPECT_EQ(byLabel[0]->id, "pu3");
}

TEST(PurchaseHistoryTest, TileTextsStatusAndWarning) {
    BillingPurchase purchase;
    purchase.id = "pu1";
    purchase.date = StockFixture::at(4, 10);
    purchase.supplierId = "s1";
    purchase.supplierName = "Ravi Traders";
    purchase.stockLocation = "counter";
    purchase.paymentMode = "credit";
    purchase.paidAmount = 10;
    purchase.dueDate = StockFixture::at(4, 0);
    BillingPurchaseItem line;
    line.productName = "Rice";
    line.quantity = 2;
    line.rate = 12.5;
    // The tax comes on top of the rate: 2 x 12.5 + 1.5 = 26.5, shown as Rs 27. With 10 paid, 16.5
    // is due, shown as Rs 17.
    line.taxIncluded = false;
    line.taxAmount = 1.5;
    purchase.items.push_back(line);
    // Paid to the supplier without naming a purchase. It therefore does not lower the amount due,
    // which stays 16.5 and not 11.5, but it does raise the unallocated warning.
    BillingSupplierPayment loose;
    loose.supplierId = "s1";
    loose.amount = 5;
    const std::vector<BillingSupplierPayment> payments{loose};
    const std::vector<BillingPurchaseReturn> returns;
    const std::vector<BillingPurchase> list{purchase};
    // Points into `list`, which must stay alive and unchanged in size while the report is made and
    // read.
    const std::vector<const BillingPurchase*> listed{&list[0]};

    // The last argument is the present moment. Noon on 05 Mar is past the due date of 04 Mar, so
    // the open balance makes the tile overdue.
    const auto report =
        PurchaseHistory::report(listed, "counter", payments, returns, StockFixture::at(5, 12));
    EXPECT_EQ(report.title, "Counter Stock Purchase History");
    EXPECT_EQ(report.header, "1 bills | Qty 2 | Rs 27 | Input tax Rs 2 | Due Rs 17");
    EXPECT_TRUE(report.unallocatedWarning);
    const PurchaseHistoryTile& tile = report.tiles.at(0);
    EXPECT_EQ(tile.status, "Overdue");
    EXPECT_EQ(tile.badge, "Counter");
    EXPECT_EQ(tile.summary, "04 Mar 2026 | No invoice | Overdue | 1 items | Qty 2");
    // The missing invoice number is worded in two ways, short in the summary and longer in the
    // receipt line.
    EXPECT_EQ(tile.receipt,
              "Receipt: 04 Mar 2026 | Invoice: Not recorded (older entry) | Due: 04 Mar 2026 | "
              "Credits Rs 0.00");
    // Money is shown in whole rupees with halves going up, so the rate of 12.5 reads Rs 13 and the
    // tax of 1.5 reads Rs 2. The total is rounded once from 26.5 and not added up from the rounded
    // parts, which would give 28.
    EXPECT_EQ(tile.lines.at(0).detail, "2 pcs x Rs 13 | Tax Rs 2");
    EXPECT_EQ(tile.lines.at(0).amount, "Rs 27");
    EXPECT_EQ(PurchaseHistory::chips(report),
              (std::vector<std::string>{"1 purchases", "Qty 2", "Rs 27"}));
    // Not overdue on its due day: part settled.
    EXPECT_EQ(PurchaseHistory::tile(report.tiles[0].settlement, StockFixture::at(4, 18)).status,
              "Part settled");
}

}  // namespace
}  // namespace lumbrisk
