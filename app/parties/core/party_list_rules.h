#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dashboard/core/billing_dashboard_index.h"
#include "store/records/billing_party.h"
#include "store/records/billing_purchase.h"

namespace lumbrisk {

// What the party list of one type holds while it is open: the parties and
// the records its own saves change, copied when it opens and updated after
// each of its saves; the purchases never change there.
struct PartyListData {
    std::string type = "borrower";  // "borrower" or "supplier"
    std::vector<BillingParty> parties;
    std::vector<BillingPurchase> purchases;
    std::vector<BillingPurchaseReturn> purchaseReturns;
    std::vector<BillingCollection> collections;
    std::vector<BillingSupplierPayment> supplierPayments;
    std::unordered_map<std::string, double> borrowerOutstanding;
    std::unordered_map<std::string, double> supplierPurchaseTotal;
    std::unordered_map<std::string, double> supplierPayable;

    bool isSupplier() const { return type == "supplier"; }
};

// One party's figures on the list.
struct PartyListFigures {
    double balance = 0;    // payable (supplier) or outstanding (borrower)
    double returned = 0;   // purchase returns, whatever their refund
    double collected = 0;  // collections from the borrower
    double creditTotal = 0;
    double activity = 0;  // purchased less returned, or the credit total
    std::size_t purchaseCount = 0;

    bool operator==(const PartyListFigures&) const = default;
};

// One listed party with its texts.
struct PartyListRow {
    BillingParty party;
    PartyListFigures figures;
    std::string metricText;  // "Credit Rs 12.50" / "Payable Rs … | … purchases"
    std::string amountText;  // "Due Rs 13" / "Payable Rs 13"

    bool operator==(const PartyListRow&) const = default;
};

// The per-party sums of the list's records: made once, then kept up to date
// record by record as the list's own saves add them.
struct PartyListSums {
    std::unordered_map<std::string, double> returned;
    std::unordered_map<std::string, double> collected;
    std::unordered_map<std::string, std::size_t> purchases;

    PartyListSums() = default;
    explicit PartyListSums(const PartyListData& data);
    // Counts the party's sums again from the lists (after one of its
    // records was added).
    void recount(const PartyListData& data, const std::string& partyId);
};

// Every party's row, in the order of the parties, with its name in lower
// case for the order: what a search picks from.
struct PartyListAllRows {
    std::vector<PartyListRow> rows;
    std::vector<std::string> lowerNames;
};

// The summary over the listed parties.
struct PartyListSummary {
    std::size_t shown = 0;
    std::size_t held = 0;
    double balance = 0;
    double activity = 0;
};

// The party list's figures, texts, search and order. Pure.
class PartyListRules {
public:
    // The parties matching the trimmed search (name, or phone as an extra
    // term; all when it is empty), largest balance first, equal balances by
    // lower-case name in code-unit order. The match rank is not kept.
    static std::vector<PartyListRow> visibleRows(const PartyListData& data,
                                                 std::string_view search);
    // The same, picked from `all` (made for `data.parties` as they are).
    static std::vector<PartyListRow> visibleRows(const PartyListData& data,
                                                 const PartyListAllRows& all,
                                                 std::string_view search);
    static PartyListAllRows allRows(const PartyListData& data, const PartyListSums& sums);
    static PartyListRow row(const PartyListData& data, const PartyListSums& sums,
                            const BillingParty& party);
    static PartyListSummary summary(const PartyListData& data,
                                    const std::vector<PartyListRow>& rows);
    // "Borrower | Credit Rs 0.00 | 98765" style second line of a tile.
    static std::string subtitle(const PartyListRow& row);
};

// The Parties page's two cards.
struct PartiesPageFigures {
    std::size_t borrowers = 0;
    std::size_t suppliers = 0;
    double outstanding = 0;
    double purchased = 0;
    double payable = 0;

    std::string borrowerBadge() const;  // "3 parties" (no singular)
    std::string supplierBadge() const;
    std::string borrowerFigures() const;  // "Outstanding Rs 1250.00"
    std::string supplierFigures() const;  // "Payable Rs 0.00 | Purchased Rs 10.00"

    // The parties by type in snapshot order; a party without a map entry
    // adds 0.
    static PartiesPageFigures of(const std::vector<BillingParty>& parties,
                                 const std::unordered_map<std::string, double>& outstanding,
                                 const std::unordered_map<std::string, double>& purchased,
                                 const std::unordered_map<std::string, double>& payable);
    // The same over the store's parties and the dashboard index's sums, read
    // where they are.
    static PartiesPageFigures of(const RecordList<BillingParty>& parties,
                                 const BillingAmountsById& outstanding,
                                 const BillingAmountsById& purchased,
                                 const BillingAmountsById& payable);
};

// A guide entry of the party screens.
struct PartiesGuide {
    std::string title;
    std::string summary;
    std::vector<std::string> points;

    static PartiesGuide page();
    static PartiesGuide borrowersCard();
    static PartiesGuide suppliersCard();
    static PartiesGuide addParty(bool supplier);
};

}  // namespace lumbrisk
