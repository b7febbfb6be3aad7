#include "parties/core/party_list_rules.h"

#include <algorithm>

#include "core/number_text.h"
#include "core/text.h"
#include "rules/code_unit_order.h"
#include "rules/fuzzy_search.h"

namespace lumbrisk {
namespace {

double entry(const std::unordered_map<std::string, double>& map, const std::string& id) {
    const auto found = map.find(id);
    return found == map.end() ? 0.0 : found->second;
}

// The per-party sums of the list's records, made once per build so a long
// list is not walked once per party.
struct PartySums {
    std::unordered_map<std::string, double> returned;
    std::unordered_map<std::string, double> collected;
    std::unordered_map<std::string, std::size_t> purchases;

    explicit PartySums(const PartyListData& data) {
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
};

PartyListRow rowFor(const PartyListData& data, const PartySums& sums, const BillingParty& party) {
    PartyListRow row;
    row.party = party;
    PartyListFigures& f = row.figures;
    const bool supplier = data.isSupplier();
    f.balance = supplier ? entry(data.supplierPayable, party.id)
                         : entry(data.borrowerOutstanding, party.id);
    f.returned = entry(sums.returned, party.id);
    f.collected = entry(sums.collected, party.id);
    f.creditTotal = std::max(0.0, entry(data.borrowerOutstanding, party.id) + f.collected);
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

}  // namespace

std::vector<PartyListRow> PartyListRules::visibleRows(const PartyListData& data,
                                                      std::string_view search) {
    const std::string query = trim(search);
    std::vector<BillingParty> matches;
    if (query.empty()) {
        matches = data.parties;
    } else {
        FuzzySearchOptions<BillingParty> options;
        options.extraTerms = [](const BillingParty& p) {
            return std::vector<std::string>{p.phone};
        };
        matches = fuzzySearch(
            data.parties, query, [](const BillingParty& p) -> const std::string& { return p.name; },
            options);
    }
    const PartySums sums(data);
    std::vector<PartyListRow> rows;
    rows.reserve(matches.size());
    for (const BillingParty& party : matches) {
        rows.push_back(rowFor(data, sums, party));
    }
    std::vector<std::string> lowered;
    lowered.reserve(rows.size());
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        order[i] = i;
        lowered.push_back(toLower(rows[i].party.name));
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (rows[a].figures.balance != rows[b].figures.balance) {
            return rows[a].figures.balance > rows[b].figures.balance;
        }
        return compareCodeUnits(lowered[a], lowered[b]) < 0;
    });
    std::vector<PartyListRow> sorted;
    sorted.reserve(rows.size());
    for (std::size_t i : order) {
        sorted.push_back(std::move(rows[i]));
    }
    return sorted;
}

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

PartiesPageFigures PartiesPageFigures::of(
    const std::vector<BillingParty>& parties,
    const std::unordered_map<std::string, double>& outstanding,
    const std::unordered_map<std::string, double>& purchased,
    const std::unordered_map<std::string, double>& payable) {
    PartiesPageFigures out;
    for (const auto& party : parties) {
        if (party.type == "borrower") {
            ++out.borrowers;
            out.outstanding += entry(outstanding, party.id);
        } else if (party.type == "supplier") {
            ++out.suppliers;
            out.purchased += entry(purchased, party.id);
            out.payable += entry(payable, party.id);
        }
    }
    return out;
}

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

PartiesGuide PartiesGuide::addParty(bool supplier) {
    return {supplier ? "Add Supplier" : "Add Borrower",
            supplier ? "Adds a supplier for purchase and payable tracking."
                     : "Adds a borrower for credit bills and collection tracking.",
            {"Admin access is required for adding or editing parties.",
             "Borrowers are used by Credit bills and Collections.",
             "Suppliers are used by Purchases and supplier payment ledgers."}};
}

}  // namespace lumbrisk
