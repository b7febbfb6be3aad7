#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include <qcoro/qcorotask.h>

#include "core/timestamp.h"
#include "dashboard/controller/dashboard_record_ports.h"
#include "parties/controller/party_commits.h"
#include "parties/controller/supplier_payment_saver.h"
#include "parties/core/party_ledger.h"
#include "parties/core/party_list_rules.h"
#include "printing/core/billing_print_rows.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_sales_return.h"
#include "store/records/record_list.h"
#include "ui/base/list_changes.h"

namespace lumbrisk {

// The dialogs the party list opens; each answers nothing when cancelled or
// when its screen goes.
class PartyListDialogs {
public:
    virtual ~PartyListDialogs() = default;
    virtual QCoro::Task<std::optional<BillingParty>> askParty(std::optional<BillingParty> edited,
                                                              std::string type) = 0;
    // "collect", "pay_supplier", "purchase_return", "edit", or anything else.
    virtual QCoro::Task<std::optional<std::string>> showDetails(PartyRecords records,
                                                                bool deletionPending) = 0;
    virtual QCoro::Task<std::optional<BillingCollection>> askCollection(BillingParty borrower,
                                                                        double outstanding,
                                                                        Timestamp date) = 0;
    // Saves through the commits itself; answers the stored payment.
    virtual QCoro::Task<std::optional<BillingSupplierPayment>> paySupplier(
        SupplierPaymentSaver::Inputs inputs, double payable) = 0;
    virtual QCoro::Task<std::optional<BillingPurchaseReturn>> askPurchaseReturn(
        BillingParty supplier, std::vector<BillingPurchase> purchases,
        std::vector<BillingPurchaseReturn> returns, Timestamp date) = 0;
};

// What the list of one party type is opened with: the snapshot and index
// of that moment. It never gets newer ones; its own saves update its copies.
struct PartyListInputs {
    // True while a deletion request for the party is stored; asked anew at
    // every redraw.
    std::function<bool(const std::string& partyId)> isPending;
    std::string title;  // "Borrowers" or "Suppliers"
    std::string emptyTitle;
    std::string emptyMessage;
    PartyListData data;
    // The store's lists as they are (a party's details read its own).
    RecordList<BillingBill> bills;
    RecordList<BillingSalesReturn> salesReturns;
};

struct PartyListPorts {
    std::function<QCoro::Task<bool>(std::string key, std::string reason)> requireStaffPermission;
    PartyCommits* commits = nullptr;
    // The dashboard's deletion request of a party (its own messages).
    std::function<QCoro::Task<DashboardCommitResult>(std::string partyId)> deleteParty;
    PartyListDialogs* dialogs = nullptr;
    // The list print; true when it went to the printer.
    std::function<QCoro::Task<bool>(std::vector<BillingPartyPrintRow> rows, std::string filter,
                                    std::string title)>
        printList;
    std::function<void(const std::string&)> showSnackBar;
    // The business date with the current time of day.
    std::function<Timestamp()> dateWithCurrentTime;
};

// The party list of one type: search, figures, add and edit, details with
// collection, supplier payment and purchase return, the deletion request and
// the list print. Every operation stops silently once this object is gone
// (the screen closed) and changes its copies only after a save succeeded.
class PartyListController : public QObject {
    Q_OBJECT

public:
    PartyListController(PartyListInputs inputs, PartyListPorts ports, QObject* parent = nullptr);

    const PartyListInputs& inputs() const { return _inputs; }
    const PartyListData& data() const { return _inputs.data; }
    const std::string& search() const { return _search; }
    void setSearch(std::string text);
    // The visible rows, largest balance first.
    const std::vector<PartyListRow>& rows() const { return _rows; }
    // How the rows changed: some drawn anew (the same parties in the same
    // order), or all of them.
    const ListChanges& rowChanges() const { return _rowChanges; }
    PartyListSummary summary() const { return PartyListRules::summary(_inputs.data, _rows); }
    bool isPending(const std::string& partyId) const;
    // "Suppliers (3)"
    std::string appBarTitle() const;

    QCoro::Task<void> _openPartyDialog(std::optional<BillingParty> party);
    QCoro::Task<void> _deleteParty(BillingParty party);
    QCoro::Task<void> _openPartyDetails(BillingParty party);
    QCoro::Task<void> _openCollectionDialog(BillingParty party);
    QCoro::Task<void> _openSupplierPaymentDialog(BillingParty party);
    QCoro::Task<void> _openPurchaseReturnDialog(BillingParty party);
    QCoro::Task<void> _printPartyList();

signals:
    void changed();

private:
    void _rebuild();
    // The party's row again after a save of its own changed its figures.
    void _refreshParty(const std::string& partyId);
    // Notes how `next` differs from the rows shown; `redrawn` also differ.
    void _compareRows(const std::vector<PartyListRow>& next,
                      const std::string& redrawn = std::string());
    double _entry(const std::unordered_map<std::string, double>& map, const std::string& id) const;
    std::vector<BillingPurchase> _purchasesOf(const std::string& partyId) const;

    PartyListInputs _inputs;
    PartyListPorts _ports;
    std::string _search;
    // The sums and every party's row, made when the list opens and kept up
    // to date party by party: a search keystroke only picks and orders.
    PartyListSums _sums;
    PartyListAllRows _all;
    std::vector<PartyListRow> _rows;
    ListChanges _rowChanges;
};

// The Parties page's actions: add a borrower or supplier, open a list.
// Each first offers its guide entry (in guide mode the entry shows and the
// action stops); the caller's `alive` ends it silently after a wait.
struct PartiesPagePorts {
    std::function<bool(const PartiesGuide&)> showGuideIfEnabled;
    std::function<QCoro::Task<bool>(std::string key, std::string reason)> requireStaffPermission;
    PartyCommits* commits = nullptr;
    std::function<QCoro::Task<std::optional<BillingParty>>(std::string type)> askNewParty;
    // Pushes the list of the type over the dashboard; completes when it closes.
    std::function<QCoro::Task<void>(std::string type)> openList;
};

class PartiesPageActions {
public:
    static QCoro::Task<void> addParty(PartiesPagePorts ports, std::string type,
                                      std::function<bool()> alive);
    // Borrowers open without a further permission; suppliers pass
    // `viewSuppliers` every time.
    static QCoro::Task<void> openList(PartiesPagePorts ports, std::string type,
                                      std::function<bool()> alive);
};

}  // namespace lumbrisk
