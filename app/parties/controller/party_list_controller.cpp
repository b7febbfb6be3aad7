/*
 * Keeps the list of one party type on the copies it was opened with and runs the actions started
 * from it. A saving action awaits its dialog, then changes the copied data, recounts the party's
 * sums and row, rebuilds the visible rows and emits changed. The data is layered: sums feed the
 * full set of rows, and the visible rows are picked from that set, so a search touches the last
 * layer only. Around waits, a QPointer tells whether the controller still exists. The page actions
 * at the end are static and ask a caller's callback instead.
 */
#include "parties/controller/party_list_controller.h"

#include <QPointer>
#include <algorithm>
#include <utility>

#include "core/number_text.h"
#include "core/text.h"

namespace lumbrisk {

// The sums and rows read _inputs.data, not the parameter, which is already moved from. This relies
// on the declaration order of the members: _inputs first, then _sums, then _all, which needs both.
PartyListController::PartyListController(PartyListInputs inputs, PartyListPorts ports,
                                         QObject* parent)
    : QObject(parent),
      _inputs(std::move(inputs)),
      _ports(std::move(ports)),
      _sums(_inputs.data),
      _all(PartyListRules::allRows(_inputs.data, _sums)) {
    _rows = PartyListRules::visibleRows(_inputs.data, _all, _search);
}

void PartyListController::_rebuild() {
    std::vector<PartyListRow> next = PartyListRules::visibleRows(_inputs.data, _all, _search);
    // The comparison reads the old _rows, so it has to run before they are replaced.
    _compareRows(next);
    _rows = std::move(next);
    emit changed();
}

// Works in two steps whose order matters: the party's sums are recounted first, then its row is
// made from them. Index i means the same party in data.parties and _all.rows, so the two lists
// must stay parallel. The lower-case names are left alone, as this path does not change a name.
void PartyListController::_refreshParty(const std::string& partyId) {
    _sums.recount(_inputs.data, partyId);
    const std::vector<BillingParty>& parties = _inputs.data.parties;
    for (std::size_t i = 0; i < parties.size(); ++i) {
        if (parties[i].id == partyId) {
            _all.rows[i] = PartyListRules::row(_inputs.data, _sums, parties[i]);
        }
    }
}

// Compares position by position: whether the same party stands at an index, and whether its row is
// equal. A party given as redrawn counts as different even when its row is equal, which covers
// changes that the row itself does not hold. Both tests index the two lists with the same i, so
// equal sizes are passed as a condition of their own.
void PartyListController::_compareRows(const std::vector<PartyListRow>& next,
                                       const std::string& redrawn) {
    _rowChanges.compare(
        next.size() == _rows.size(), next.size(),
        [&](std::size_t i) { return next[i].party.id == _rows[i].party.id; },
        [&](std::size_t i) {
            return next[i] == _rows[i] && (redrawn.empty() || next[i].party.id != redrawn);
        });
}

void PartyListController::setSearch(std::string text) {
    _search = std::move(text);
    _rebuild();
}

bool PartyListController::isPending(const std::string& partyId) const {
    // Without a callback no party counts as pending; calling an empty std::function would throw.
    return _inputs.isPending && _inputs.isPending(partyId);
}

std::string PartyListController::appBarTitle() const {
    // Counts the parties held, not the rows shown: with three suppliers and a search that finds
    // one, the title still says 3.
    return _inputs.title + " (" + std::to_string(_inputs.data.parties.size()) + ")";
}

double PartyListController::_entry(const std::unordered_map<std::string, double>& map,
                                   const std::string& id) const {
    // An id without an entry counts as 0. The lookup uses find because operator[] would insert the
    // missing id, and cannot be used on a const map.
    const auto found = map.find(id);
    return found == map.end() ? 0.0 : found->second;
}

std::vector<BillingPurchase> PartyListController::_purchasesOf(const std::string& partyId) const {
    std::vector<BillingPurchase> out;
    for (const auto& purchase : _inputs.data.purchases) {
        if (purchase.supplierId == partyId) {
            out.push_back(purchase);
        }
    }
    return out;
}

QCoro::Task<void> PartyListController::_openPartyDialog(std::optional<BillingParty> party) {
    QPointer<PartyListController> self(this);
    // The copy lives in the coroutine frame, so a port that is being awaited keeps its callable
    // even if the controller goes meanwhile.
    PartyListPorts ports = _ports;
    const std::string type = _inputs.data.type;
    // The reason text follows the mode: a given party means an edit, none means a new one.
    auto gate =
        ports.requireStaffPermission("manageParties", party ? "edit party details" : "add a party");
    const bool allowed = co_await gate;
    if (!allowed || !self) {
        co_return;
    }
    auto asking = ports.dialogs->askParty(std::move(party), type);
    std::optional<BillingParty> saved = co_await asking;
    if (!saved || !self) {
        co_return;
    }
    auto committing = ports.commits->upsertParty(*saved);
    const DashboardCommitResult result = co_await committing;
    if (!result.ok() || !self) {
        co_return;
    }
    auto& parties = _inputs.data.parties;
    // Removes the old version of an edited party from all three parallel lists at the same index.
    // Going backwards keeps the unvisited indices valid after an erase: with three parties it
    // visits 2, 1, 0. A new party matches nothing, and an empty list skips the loop.
    for (std::size_t i = parties.size(); i-- > 0;) {
        if (parties[i].id == saved->id) {
            parties.erase(parties.begin() + static_cast<std::ptrdiff_t>(i));
            _all.rows.erase(_all.rows.begin() + static_cast<std::ptrdiff_t>(i));
            _all.lowerNames.erase(_all.lowerNames.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // The saved party goes to the front of the three lists together, so their indices still agree.
    // The recount has to come before the row is made, because the row is built from the sums.
    parties.insert(parties.begin(), *saved);
    _sums.recount(_inputs.data, saved->id);
    _all.rows.insert(_all.rows.begin(), PartyListRules::row(_inputs.data, _sums, *saved));
    _all.lowerNames.insert(_all.lowerNames.begin(), toLower(saved->name));
    _rebuild();
}

QCoro::Task<void> PartyListController::_deleteParty(BillingParty party) {
    QPointer<PartyListController> self(this);
    auto requesting = _ports.deleteParty(party.id);
    co_await requesting;
    // The party stays listed; its tile shows the pending request once stored.
    if (self) {
        // The rows are compared with themselves, so this party alone counts as different and its
        // tile is drawn anew, while _rows stays as it is.
        _compareRows(_rows, party.id);
        emit changed();
    }
}

QCoro::Task<void> PartyListController::_openPartyDetails(BillingParty party) {
    QPointer<PartyListController> self(this);
    // This reference points into the controller, so it is read only before the first wait.
    const PartyListData& data = _inputs.data;
    PartyRecords records;
    records.party = party;
    for (const auto& bill : _inputs.bills) {
        // The pointer is tested before its fields are read, so empty entries are skipped. Only
        // unpaid bills of this party go in as credit bills.
        if (bill && bill->status == "unpaid" && bill->partyId == party.id) {
            records.creditBills.push_back(*bill);
        }
    }
    records.purchases = _purchasesOf(party.id);
    for (const auto& r : data.purchaseReturns) {
        if (r.supplierId == party.id) {
            records.purchaseReturns.push_back(r);
        }
    }
    for (const auto& c : data.collections) {
        if (c.borrowerId == party.id) {
            records.collections.push_back(c);
        }
    }
    for (const auto& r : _inputs.salesReturns) {
        if (r && r->partyId == party.id) {
            records.salesReturns.push_back(*r);
        }
    }
    for (const auto& p : data.supplierPayments) {
        if (p.supplierId == party.id) {
            records.supplierPayments.push_back(p);
        }
    }
    // The records were gathered as copies and are moved into the dialog, so later changes to the
    // lists do not reach an open details view.
    auto showing = _ports.dialogs->showDetails(std::move(records), isPending(party.id));
    const std::optional<std::string> choice = co_await showing;
    if (!choice || !self) {
        co_return;
    }
    // The chosen follow-up is awaited, so this task ends only when that one does. An answer that
    // matches no branch ends it without further action.
    if (*choice == "edit") {
        auto next = _openPartyDialog(party);
        co_await next;
    } else if (*choice == "collect") {
        auto next = _openCollectionDialog(party);
        co_await next;
    } else if (*choice == "pay_supplier") {
        auto next = _openSupplierPaymentDialog(party);
        co_await next;
    } else if (*choice == "purchase_return") {
        auto next = _openPurchaseReturnDialog(party);
        co_await next;
    }
}

QCoro::Task<void> PartyListController::_openCollectionDialog(BillingParty party) {
    QPointer<PartyListController> self(this);
    PartyListPorts ports = _ports;
    auto gate = ports.requireStaffPermission("collectBorrowers", "collect borrower money");
    const bool allowed = co_await gate;
    if (!allowed || !self) {
        co_return;
    }
    // Read after the permission wait, so the dialog starts from the balance of that moment.
    const double outstanding = _entry(_inputs.data.borrowerOutstanding, party.id);
    auto asking = ports.dialogs->askCollection(party, outstanding, ports.dateWithCurrentTime());
    std::optional<BillingCollection> collection = co_await asking;
    if (!collection || !self) {
        co_return;
    }
    auto committing = ports.commits->saveCollection(*collection);
    const DashboardCommitResult result = co_await committing;
    if (!result.ok() || !self) {
        co_return;
    }
    auto& data = _inputs.data;
    data.collections.insert(data.collections.begin(), *collection);
    // The balance is looked up again instead of reusing the figure shown in the dialog, since
    // another save may have changed it during the waits. It never drops below zero: 500 less 200
    // leaves 300, while 500 less 600 gives 0.
    data.borrowerOutstanding[party.id] =
        std::max(0.0, _entry(data.borrowerOutstanding, party.id) - collection->amount);
    // The row has to be refreshed before the rebuild, which picks from the rows in _all and does
    // not compute them again.
    _refreshParty(party.id);
    _rebuild();
    ports.showSnackBar("Collected Rs " + fixed(collection->amount, 2) + " from " + party.name +
                       ".");
}

QCoro::Task<void> PartyListController::_openSupplierPaymentDialog(BillingParty party) {
    QPointer<PartyListController> self(this);
    PartyListPorts ports = _ports;
    const auto& data = _inputs.data;
    // The purchases are narrowed to this supplier, while the payments and returns are passed as
    // whole lists. The date is fixed here, when the dialog opens, not when the payment is saved.
    SupplierPaymentSaver::Inputs inputs{party, ports.dateWithCurrentTime(), _purchasesOf(party.id),
                                        data.supplierPayments, data.purchaseReturns};
    auto paying =
        ports.dialogs->paySupplier(std::move(inputs), _entry(data.supplierPayable, party.id));
    std::optional<BillingSupplierPayment> payment = co_await paying;
    if (!payment || !self) {
        co_return;
    }
    auto& local = _inputs.data;
    local.supplierPayments.insert(local.supplierPayments.begin(), *payment);
    // The payable follows the same rule as a collection: 800 less a payment of 300 leaves 500, and
    // an overpayment ends at 0.
    local.supplierPayable[party.id] =
        std::max(0.0, _entry(local.supplierPayable, party.id) - payment->amount);
    _refreshParty(party.id);
    _rebuild();
    ports.showSnackBar("Paid Rs " + fixed(payment->amount, 2) + " to " + party.name + ".");
}

QCoro::Task<void> PartyListController::_openPurchaseReturnDialog(BillingParty party) {
    QPointer<PartyListController> self(this);
    PartyListPorts ports = _ports;
    auto gate = ports.requireStaffPermission("purchaseReturns", "return supplier stock");
    const bool allowed = co_await gate;
    if (!allowed || !self) {
        co_return;
    }
    std::vector<BillingPurchase> purchases = _purchasesOf(party.id);
    // A return needs a purchase to refer to, so without one the dialog is not opened at all.
    if (purchases.empty()) {
        ports.showSnackBar("No purchases found for " + party.name + ".");
        co_return;
    }
    std::vector<BillingPurchaseReturn> returns;
    for (const auto& r : _inputs.data.purchaseReturns) {
        if (r.supplierId == party.id) {
            returns.push_back(r);
        }
    }
    auto asking = ports.dialogs->askPurchaseReturn(party, std::move(purchases), std::move(returns),
                                                   ports.dateWithCurrentTime());
    std::optional<BillingPurchaseReturn> back = co_await asking;
    if (!back || !self) {
        co_return;
    }
    auto committing = ports.commits->savePurchaseReturn(*back);
    const DashboardCommitResult result = co_await committing;
    if (!result.ok() || !self) {
        co_return;
    }
    auto& data = _inputs.data;
    data.purchaseReturns.insert(data.purchaseReturns.begin(), *back);
    // Only a credit adjustment lowers what is owed: a payable of 1000 and a return of 250 leave
    // 750. With another refund mode the payable stays at 1000, but the return is still listed and
    // the row refreshed.
    if (back->refundMode == "credit_adjustment") {
        data.supplierPayable[party.id] =
            std::max(0.0, _entry(data.supplierPayable, party.id) - back->total());
    }
    _refreshParty(party.id);
    _rebuild();
    ports.showSnackBar("Returned Rs " + fixed(back->total(), 2) + " stock to " + party.name + ".");
}

QCoro::Task<void> PartyListController::_printPartyList() {
    QPointer<PartyListController> self(this);
    PartyListPorts ports = _ports;
    const std::string title = _inputs.title;
    const std::string lower = toLower(title);
    auto gate = ports.requireStaffPermission("printParties", "print " + lower + " list");
    const bool allowed = co_await gate;
    if (!allowed || !self) {
        co_return;
    }
    // Tests the visible rows, so a search without hits also ends here, even when the list holds
    // parties.
    if (_rows.empty()) {
        ports.showSnackBar("No " + lower + " to print.");
        co_return;
    }
    std::vector<BillingPartyPrintRow> rows;
    rows.reserve(_rows.size());
    // Prints what the search shows, in its order. The rows are copied before the wait, so a later
    // search does not alter a running print.
    for (const auto& row : _rows) {
        rows.push_back({row.party.name, row.party.phone, row.metricText});
    }
    const std::string search = trim(_search);
    // With the title "Borrowers", no search gives "All Borrowers" and a search of " ram " gives
    // "Filtered: ram".
    std::string filter = _search.empty() ? "All " + title : "Filtered: " + search;
    auto printing = ports.printList(std::move(rows), std::move(filter), title);
    const bool printed = co_await printing;
    if (!self) {
        co_return;
    }
    ports.showSnackBar(title + (printed ? " list sent to printer." : " list print failed."));
}

// ---- Parties page

QCoro::Task<void> PartiesPageActions::addParty(PartiesPagePorts ports, std::string type,
                                               std::function<bool()> alive) {
    if (ports.showGuideIfEnabled(PartiesGuide::addParty(type == "supplier"))) {
        co_return;
    }
    auto gate = ports.requireStaffPermission("manageParties", "add a party");
    const bool allowed = co_await gate;
    if (!allowed || !alive()) {
        co_return;
    }
    auto asking = ports.askNewParty(type);
    std::optional<BillingParty> party = co_await asking;
    if (!party || !alive()) {
        co_return;
    }
    // The party can be moved away because this action keeps no list to update afterwards.
    auto committing = ports.commits->upsertParty(std::move(*party));
    co_await committing;
}

QCoro::Task<void> PartiesPageActions::openList(PartiesPagePorts ports, std::string type,
                                               std::function<bool()> alive) {
    const bool supplier = type == "supplier";
    if (ports.showGuideIfEnabled(supplier ? PartiesGuide::suppliersCard()
                                          : PartiesGuide::borrowersCard())) {
        co_return;
    }
    // Only the supplier path waits before opening, so only there is the caller asked again whether
    // it is still alive.
    if (supplier) {
        auto gate = ports.requireStaffPermission("viewSuppliers", "view suppliers");
        const bool allowed = co_await gate;
        if (!allowed || !alive()) {
            co_return;
        }
    }
    auto opening = ports.openList(type);
    co_await opening;
}

}  // namespace lumbrisk
