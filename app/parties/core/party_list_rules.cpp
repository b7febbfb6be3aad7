/*
 * Turns a party list's records and precomputed balances into display rows, search results and
 * totals, along with the Parties page figures and guide texts. Per-party sums are built first,
 * rows are made from them, and a search then picks rows by index, so sums, rows and data have to
 * describe the same state. After a record changes, the party's sums are recounted and its row has
 * to be made again, because a row holds finished numbers and texts. Sums and rows are passed in by
 * the caller; nothing is cached here.
 */
#include "parties/core/party_list_rules.h"

#include <algorithm>
#include <numeric>

#include "core/number_text.h"
#include "core/text.h"
#include "rules/code_unit_order.h"
#include "rules/fuzzy_search.h"

namespace lumbrisk {
namespace {

// Looks up without inserting, so the map can stay const and an unknown id counts as 0.
double entry(const std::unordered_map<std::string, double>& map, const std::string& id) {
    const auto found = map.find(id);
    return found == map.end() ? 0.0 : found->second;
}

// Gives this map type the name sumFigures calls; the overload for BillingAmountsById further down
// is its counterpart.
double amountIn(const std::unordered_map<std::string, double>& map, const std::string& id) {
    return entry(map, id);
}

}  // namespace

// operator[] starts a new id at zero, so an id gets a key once a record names it, even if its
// amounts add up to 0. recount keeps to the same rule.
PartyListSums::PartyListSums(const PartyListData& data) {
    for (const auto& purchaseReturn : data.purchaseReturns) {
        returned[purchaseReturn.supplierId] += purchaseReturn.total();
    }
    for (const auto& collection : data.collections) {
        collected[collection.borrowerId] += collection.amount;
    }
    for (const auto& purchase : data.purchases) {
        ++purchases[purchase.supplierId];
    }
}

// The lists must already hold the changed record when this runs. Just the one party's keys are
// touched, and the outcome equals building the sums anew.
void PartyListSums::recount(const PartyListData& data, const std::string& partyId) {
    // In list order, as the full count adds them, so the sums come out the
    // very same.
    double returnedSum = 0;
    // Tracked apart from the sum: returns totalling 0 still need a key, while a party without
    // returns must have none.
    bool anyReturn = false;
    for (const auto& purchaseReturn : data.purchaseReturns) {
        if (purchaseReturn.supplierId == partyId) {
            returnedSum += purchaseReturn.total();
            anyReturn = true;
        }
    }
    double collectedSum = 0;
    bool anyCollection = false;
    for (const auto& collection : data.collections) {
        if (collection.borrowerId == partyId) {
            collectedSum += collection.amount;
            anyCollection = true;
        }
    }
    std::size_t purchaseCount = 0;
    for (const auto& purchase : data.purchases) {
        purchaseCount += purchase.supplierId == partyId ? 1 : 0;
    }
    // Generic because two maps hold doubles and the third holds counts.
    const auto keep = [&partyId](auto& map, bool any, auto value) {
        if (any) {
            map[partyId] = value;
        } else {
            // Without the erase, a party whose last record is gone would keep its old sum.
            map.erase(partyId);
        }
    };
    keep(returned, anyReturn, returnedSum);
    keep(collected, anyCollection, collectedSum);
    keep(purchases, purchaseCount > 0, purchaseCount);
}

// Builds the row from lookups alone, with no pass over the records. Whether the party is treated
// as supplier or borrower comes from the list's type, not from party.type.
PartyListRow PartyListRules::row(const PartyListData& data, const PartyListSums& sums,
                                 const BillingParty& party) {
    PartyListRow row;
    row.party = party;
    PartyListFigures& f = row.figures;
    const bool supplier = data.isSupplier();
    f.balance = supplier ? entry(data.supplierPayable, party.id)
                         : entry(data.borrowerOutstanding, party.id);
    f.returned = entry(sums.returned, party.id);
    f.collected = entry(sums.collected, party.id);
    // What is still owed plus what was already collected gives the credit originally extended: 300
    // outstanding and 200 collected make 500. It needs f.collected set above, and a negative sum
    // becomes 0.
    f.creditTotal = std::max(0.0, entry(data.borrowerOutstanding, party.id) + f.collected);
    // Purchases of 1000 with 1200 returned give 0, not -200. The metric text below shows the
    // purchase total before returns, so it can differ from this figure.
    f.activity = supplier ? std::max(0.0, entry(data.supplierPurchaseTotal, party.id) - f.returned)
                          : f.creditTotal;
    if (const auto found = sums.purchases.find(party.id); found != sums.purchases.end()) {
        f.purchaseCount = found->second;
    }
    if (supplier) {
        row.metricText = "Payable Rs " + fixed(f.balance, 2) + " | Purchased Rs " +
                         fixed(entry(data.supplierPurchaseTotal, party.id), 2) + " | Returned Rs " +
                         fixed(f.returned, 2) + " | " + std::to_string(f.purchaseCount) +
                         " purchases";
        row.amountText = "Payable Rs " + fixed(f.balance, 0);
    } else {
        row.metricText = "Credit Rs " + fixed(f.balance, 2);
        row.amountText = "Due Rs " + fixed(f.balance, 0);
    }
    return row;
}

// Index i means the same party in data.parties, rows and lowerNames. The search depends on that,
// so no party may be skipped or reordered here.
PartyListAllRows PartyListRules::allRows(const PartyListData& data, const PartyListSums& sums) {
    PartyListAllRows all;
    all.rows.reserve(data.parties.size());
    all.lowerNames.reserve(data.parties.size());
    for (const BillingParty& party : data.parties) {
        all.rows.push_back(row(data, sums, party));
        all.lowerNames.push_back(toLower(party.name));
    }
    return all;
}

// Recounts the sums and remakes every row on each call. For repeated searches over unchanged data,
// keep the result of allRows and use the other overload.
std::vector<PartyListRow> PartyListRules::visibleRows(const PartyListData& data,
                                                      std::string_view search) {
    return visibleRows(data, allRows(data, PartyListSums(data)), search);
}

// Works on indexes until the order is settled, then copies the chosen rows. `all` must have been
// made from data.parties in its present order and size, or the indexes point at the wrong row or
// past the end.
std::vector<PartyListRow> PartyListRules::visibleRows(const PartyListData& data,
                                                      const PartyListAllRows& all,
                                                      std::string_view search) {
    // A search of nothing but spaces becomes empty here and lists every party.
    const std::string query = trim(search);
    // The matching parties by their place in the list, in match order.
    std::vector<std::size_t> matches;
    if (query.empty()) {
        matches.resize(data.parties.size());
        std::iota(matches.begin(), matches.end(), std::size_t{0});
    } else {
        // Pointers into data.parties, not copies, so that a match can be turned back into its
        // index.
        std::vector<const BillingParty*> parties;
        parties.reserve(data.parties.size());
        for (const BillingParty& party : data.parties) {
            parties.push_back(&party);
        }
        FuzzySearchOptions<const BillingParty*> options;
        options.extraTerms = [](const BillingParty* p) {
            return std::vector<std::string>{p->phone};
        };
        for (const BillingParty* found : fuzzySearch(
                 parties, query,
                 [](const BillingParty* p) -> const std::string& { return p->name; }, options)) {
            // The distance from the first element is the index: a match on the third party gives
            // 2. This holds because the pointers refer to elements of data.parties itself.
            matches.push_back(static_cast<std::size_t>(found - data.parties.data()));
        }
    }
    // Balances 20, 50, 50 with names "a", "c", "b" come out as "b", "c", "a". Parties equal in
    // both balance and lower-case name keep the order they had in matches, which is list order
    // when the search is empty.
    std::stable_sort(matches.begin(), matches.end(), [&](std::size_t a, std::size_t b) {
        const double left = all.rows[a].figures.balance;
        const double right = all.rows[b].figures.balance;
        if (left != right) {
            return left > right;
        }
        return compareCodeUnits(all.lowerNames[a], all.lowerNames[b]) < 0;
    });
    std::vector<PartyListRow> sorted;
    sorted.reserve(matches.size());
    for (const std::size_t index : matches) {
        sorted.push_back(all.rows[index]);
    }
    return sorted;
}

// Balance and activity cover just the rows passed in, while held counts the whole list, so a
// search finding 2 of 10 parties gives shown 2, held 10 and the totals of those 2.
PartyListSummary PartyListRules::summary(const PartyListData& data,
                                         const std::vector<PartyListRow>& rows) {
    PartyListSummary out;
    out.shown = rows.size();
    out.held = data.parties.size();
    for (const auto& row : rows) {
        out.balance += row.figures.balance;
        out.activity += row.figures.activity;
    }
    return out;
}

// The label follows the party's own type, with anything but "supplier" reading as Borrower. An
// empty phone drops its separator too.
std::string PartyListRules::subtitle(const PartyListRow& row) {
    std::string text = row.party.type == "supplier" ? "Supplier" : "Borrower";
    text += " | " + row.metricText;
    if (!row.party.phone.empty()) {
        text += " | " + row.party.phone;
    }
    return text;
}

std::string PartiesPageFigures::borrowerBadge() const {
    return std::to_string(borrowers) + " parties";
}

std::string PartiesPageFigures::supplierBadge() const {
    return std::to_string(suppliers) + " parties";
}

std::string PartiesPageFigures::borrowerFigures() const {
    return "Outstanding Rs " + fixed(outstanding, 2);
}

std::string PartiesPageFigures::supplierFigures() const {
    return "Payable Rs " + fixed(payable, 2) + " | Purchased Rs " + fixed(purchased, 2);
}

namespace {

// find gives a pointer here, null for an id without an amount, which counts as 0.
double amountIn(const BillingAmountsById& map, const std::string& id) {
    const double* found = map.find(id);
    return found ? *found : 0.0;
}

// The two partyOf overloads let sumFigures walk plain parties and shared pointers with the same
// loop.
const BillingParty* partyOf(const BillingParty& party) {
    return &party;
}

const BillingParty* partyOf(const std::shared_ptr<const BillingParty>& party) {
    return party.get();
}

// One body for both kinds of input, so the two `of` overloads can't drift apart. The amountIn and
// partyOf overloads must stay declared above it: they sit in an unnamed namespace, where
// argument-dependent lookup would not find later ones.
template <typename Parties, typename Amounts>
PartiesPageFigures sumFigures(const Parties& parties, const Amounts& outstanding,
                              const Amounts& purchased, const Amounts& payable) {
    PartiesPageFigures out;
    // Goes through the parties, not the maps, so an amount stored under an id that no listed party
    // has is left out of the totals.
    for (const auto& item : parties) {
        const BillingParty* party = partyOf(item);
        // A shared pointer in the list may be empty; such an item counts nowhere.
        if (!party) {
            continue;
        }
        // A party of any other type is counted on neither card, unlike in subtitle, where it reads
        // as a borrower.
        if (party->type == "borrower") {
            ++out.borrowers;
            out.outstanding += amountIn(outstanding, party->id);
        } else if (party->type == "supplier") {
            ++out.suppliers;
            out.purchased += amountIn(purchased, party->id);
            out.payable += amountIn(payable, party->id);
        }
    }
    return out;
}

}  // namespace

PartiesPageFigures PartiesPageFigures::of(
    const std::vector<BillingParty>& parties,
    const std::unordered_map<std::string, double>& outstanding,
    const std::unordered_map<std::string, double>& purchased,
    const std::unordered_map<std::string, double>& payable) {
    return sumFigures(parties, outstanding, purchased, payable);
}

PartiesPageFigures PartiesPageFigures::of(const RecordList<BillingParty>& parties,
                                          const BillingAmountsById& outstanding,
                                          const BillingAmountsById& purchased,
                                          const BillingAmountsById& payable) {
    return sumFigures(parties, outstanding, purchased, payable);
}

// The braces fill title, summary and points by position. Swapping the two strings in the struct
// would still compile and would swap the texts on screen.
PartiesGuide PartiesGuide::page() {
    return {"Parties Guide",
            "This screen manages borrowers, suppliers, ledgers, collections and supplier payments.",
            {"Borrowers are customers who owe money from credit bills.",
             "Suppliers are people/businesses you purchase stock from.",
             "Ledgers show credit, collections, purchases and payments in one flow."}};
}

PartiesGuide PartiesGuide::borrowersCard() {
    return {"Borrowers",
            "Opens borrower list with credit bills and collection ledger.",
            {"Use borrower ledger to see borrowed and collected amount in one flow.",
             "Non-admin users can see and collect; edit/delete needs admin.",
             "Borrower list can be printed."}};
}

PartiesGuide PartiesGuide::suppliersCard() {
    return {"Suppliers",
            "Opens supplier list with purchase and payment ledger.",
            {"Suppliers are used when adding purchases.",
             "Supplier ledger shows purchases, paid amount and payable balance.",
             "Viewing suppliers may require admin access."}};
}

// The flag changes just the title and summary; the points are shared by both forms and so mention
// both party types.
PartiesGuide PartiesGuide::addParty(bool supplier) {
    return {supplier ? "Add Supplier" : "Add Borrower",
            supplier ? "Adds a supplier for purchase and payable tracking."
                     : "Adds a borrower for credit bills and collection tracking.",
            {"Admin access is required for adding or editing parties.",
             "Borrowers are used by Credit bills and Collections.",
             "Suppliers are used by Purchases and supplier payment ledgers."}};
}

}  // namespace lumbrisk
