/*
 * Checks the rows, texts and totals that PartyListRules works out for a list of suppliers or
 * borrowers, with no widget involved. The data and a search text go into visibleRows, which
 * returns filtered and sorted rows, and summary and subtitle then work on those rows. Balances
 * arrive ready-made in maps keyed by party id, and a party without an entry counts as 0.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parties/core/party_list_rules.h"
#include "parties/party_records.h"

namespace lumbrisk {
namespace {

BillingParty listParty(std::string id, std::string name, std::string type, std::string phone = {}) {
    BillingParty p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.type = std::move(type);
    p.phone = std::move(phone);
    return p;
}

// Keeps the row order, so one comparison checks both the filter and the sort.
std::vector<std::string> names(const std::vector<PartyListRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) {
        out.push_back(row.party.name);
    }
    return out;
}

TEST(PartyListRulesTest, SortsByBalanceThenNameIgnoringCase) {
    PartyListData data;
    data.type = "supplier";
    data.parties = {listParty("1", "Bolt", "supplier"), listParty("2", "apex", "supplier"),
                    listParty("3", "Zed", "supplier"), listParty("4", "Mid", "supplier")};
    // Bolt and apex have no entry, so they tie at 0 and the name decides. A plain byte comparison
    // would put Bolt first, since capitals sort before small letters.
    data.supplierPayable = {{"3", 500}, {"4", 100}};
    EXPECT_EQ(names(PartyListRules::visibleRows(data, "")),
              (std::vector<std::string>{"Zed", "Mid", "apex", "Bolt"}));
}

TEST(PartyListRulesTest, SearchFiltersByNameOrPhoneAndKeepsBalanceOrder) {
    PartyListData data;
    data.type = "borrower";
    data.parties = {listParty("1", "Ramesh Kumar", "borrower", "9845012345"),
                    listParty("2", "Ramesh Traders", "borrower"),
                    listParty("3", "Suresh", "borrower")};
    data.borrowerOutstanding = {{"1", 10}, {"2", 90}};
    EXPECT_EQ(names(PartyListRules::visibleRows(data, "  ramesh ")),
              (std::vector<std::string>{"Ramesh Traders", "Ramesh Kumar"}));
    EXPECT_EQ(names(PartyListRules::visibleRows(data, "98450")),
              (std::vector<std::string>{"Ramesh Kumar"}));
    const auto none = PartyListRules::visibleRows(data, "qqqqqq");
    EXPECT_TRUE(none.empty());
    // The summary takes the full data beside the rows, so a search without a hit still reports the
    // three parties held.
    const auto summary = PartyListRules::summary(data, none);
    EXPECT_EQ(summary.shown, 0u);
    EXPECT_EQ(summary.held, 3u);
}

TEST(PartyListRulesTest, FiguresAndTexts) {
    PartyListData suppliers;
    suppliers.type = "supplier";
    suppliers.parties = {listParty("S", "Sharma", "supplier", "98450")};
    suppliers.purchases = {test::purchase("p1", test::day(1), 1000, 0)};
    BillingPurchaseReturn back;
    back.supplierId = "S";
    BillingPurchaseReturnItem line;
    line.quantity = 1;
    line.rate = 1200.5;
    back.items = {line};
    suppliers.purchaseReturns = {back};
    suppliers.supplierPurchaseTotal = {{"S", 1000}};
    // Taken as given: the rows must show this payable and not one derived from the purchase and
    // the return.
    suppliers.supplierPayable = {{"S", 250.5}};
    const auto rows = PartyListRules::visibleRows(suppliers, "");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].metricText,
              "Payable Rs 250.50 | Purchased Rs 1000.00 | Returned Rs 1200.50 | 1 purchases");
    // Halves go up here, so 250.50 becomes 251, where rounding half to even would give 250.
    EXPECT_EQ(rows[0].amountText, "Payable Rs 251");
    // Returns beyond the purchases count 0 towards "Purchased", never less.
    EXPECT_EQ(rows[0].figures.activity, 0.0);
    EXPECT_EQ(PartyListRules::subtitle(rows[0]), "Supplier | " + rows[0].metricText + " | 98450");

    PartyListData borrowers;
    borrowers.type = "borrower";
    borrowers.parties = {listParty("B", "Bina", "borrower")};
    BillingCollection collected;
    collected.borrowerId = "B";
    collected.amount = 40;
    // The same record stands in the list twice and both count, 40 + 40 = 80.
    borrowers.collections = {collected, collected};
    const auto borrowerRows = PartyListRules::visibleRows(borrowers, "");
    EXPECT_EQ(borrowerRows[0].metricText, "Credit Rs 0.00");
    EXPECT_EQ(borrowerRows[0].amountText, "Due Rs 0");
    EXPECT_EQ(borrowerRows[0].figures.activity, 80.0);
    const auto summary = PartyListRules::summary(borrowers, borrowerRows);
    EXPECT_EQ(summary.activity, 80.0);
    EXPECT_EQ(summary.balance, 0.0);
}

}  // namespace
}  // namespace lumbrisk
