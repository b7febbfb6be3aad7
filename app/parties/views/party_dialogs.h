#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QPointer>

#include "dashboard/controller/dashboard_record_ports.h"
#include "parties/controller/party_ledger_print.h"
#include "parties/controller/supplier_payment_saver.h"
#include "parties/core/party_forms.h"
#include "parties/core/party_ledger.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace lumbrisk {

// How the party screens reach the window: the dashboard's overlay message
// and snack bar, and new record ids.
struct PartyScreenPorts {
    std::function<void(const std::string&)> showOverlay;
    std::function<void(const std::string&)> showSnackBar;
    PartyNewId newId;
};

// Adds a borrower or supplier, or edits one; closes with the party.
class PartyDialog final : public QDialog {
    Q_OBJECT
public:
    PartyDialog(std::optional<BillingParty> edited, std::string type, PartyScreenPorts ports,
                QWidget* parent = nullptr);
    const std::optional<BillingParty>& party() const { return _party; }
    void save();

    static QCoro::Task<std::optional<BillingParty>> ask(QWidget* parent,
                                                        std::optional<BillingParty> edited,
                                                        std::string type, PartyScreenPorts ports);

private:
    std::optional<BillingParty> _edited;
    std::string _type;
    PartyScreenPorts _ports;
    QLineEdit* _name;
    QLineEdit* _phone;
    std::optional<BillingParty> _party;
};

// Chooses an offered borrower or types a new one for a credit bill.
class BorrowerPickerDialog final : public QDialog {
    Q_OBJECT
public:
    BorrowerPickerDialog(std::vector<BillingParty> borrowers, PartyScreenPorts ports,
                         QWidget* parent = nullptr);
    const std::optional<BillingParty>& borrower() const { return _borrower; }
    void save();

    static QCoro::Task<std::optional<BillingParty>> ask(QWidget* parent,
                                                        std::vector<BillingParty> borrowers,
                                                        PartyScreenPorts ports);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _choose(std::string id);
    void _refilter();
    void _highlightKeyedRow();

    std::vector<BillingParty> _offered;
    std::vector<BillingParty> _filtered;
    std::optional<std::string> _selectedId;
    PartyScreenPorts _ports;
    QLineEdit* _search = nullptr;
    QListWidget* _list = nullptr;
    QLabel* _empty = nullptr;
    QLabel* _selected = nullptr;
    QLineEdit* _name;
    QLineEdit* _phone;
    std::optional<BillingParty> _borrower;
};

// "Collect borrower payment": picks one of the borrowers owing money.
class CollectionPickerDialog final : public QDialog {
    Q_OBJECT
public:
    explicit CollectionPickerDialog(std::vector<BorrowerCollectionOption> options,
                                    QWidget* parent = nullptr);
    const std::optional<BorrowerCollectionOption>& choice() const { return _choice; }

    static QCoro::Task<std::optional<BorrowerCollectionOption>> ask(
        QWidget* parent, std::vector<BorrowerCollectionOption> options);

private:
    void _choose(int row);
    void _refilter();

    std::vector<BorrowerCollectionOption> _options;
    std::vector<BorrowerCollectionOption> _filtered;
    QLineEdit* _search;
    QListWidget* _list;
    QLabel* _empty;
    std::optional<BorrowerCollectionOption> _choice;
};

// The amount, mode and note of one collection from a borrower.
class CollectionDialog final : public QDialog {
    Q_OBJECT
public:
    CollectionDialog(BillingParty borrower, double outstanding, Timestamp date,
                     PartyScreenPorts ports, QWidget* parent = nullptr);
    const std::optional<BillingCollection>& collection() const { return _collection; }
    void save();

    static QCoro::Task<std::optional<BillingCollection>> ask(QWidget* parent, BillingParty borrower,
                                                             double outstanding, Timestamp date,
                                                             PartyScreenPorts ports);

private:
    BillingParty _borrower;
    double _outstanding;
    Timestamp _date;
    PartyScreenPorts _ports;
    QLineEdit* _amount;
    QComboBox* _mode;
    QLineEdit* _note;
    std::optional<BillingCollection> _collection;
};

// Pays a supplier, optionally against its open invoices; closes with the
// stored payment.
class SupplierPaymentDialog final : public QDialog {
    Q_OBJECT
public:
    SupplierPaymentDialog(SupplierPaymentSaver::Inputs inputs, double payable,
                          PartyCommits& commits, PartyScreenPorts ports, QWidget* parent = nullptr);
    const std::optional<BillingSupplierPayment>& payment() const { return _payment; }
    const SupplierPaymentSaver& saver() const { return *_saver; }
    QCoro::Task<void> save();

    static QCoro::Task<std::optional<BillingSupplierPayment>> ask(
        QWidget* parent, SupplierPaymentSaver::Inputs inputs, double payable, PartyCommits& commits,
        PartyScreenPorts ports);

protected:
    void reject() override;

private:
    void _refresh();
    void _setSaving(bool saving);
    // Shows a refusal of the save under the field it is about; false for
    // one that is about no field.
    bool _refuse(const std::string& text);

    // Shared with a running save, which may outlast the dialog.
    std::shared_ptr<SupplierPaymentSaver> _saver;
    QLineEdit* _amount;
    QComboBox* _mode;
    QLineEdit* _note;
    QPushButton* _toggle;
    QWidget* _allocationBox;
    QPushButton* _cancel;
    QPushButton* _saveButton;
    BillingInvoiceAllocations _allocations;
    std::optional<BillingSupplierPayment> _payment;
};

// Returns goods of one purchase to its supplier; closes with the return.
class PurchaseReturnDialog final : public QDialog {
    Q_OBJECT
public:
    PurchaseReturnDialog(BillingParty supplier, std::vector<BillingPurchase> purchases,
                         std::vector<BillingPurchaseReturn> returns, Timestamp date,
                         PartyScreenPorts ports, QWidget* parent = nullptr);
    const std::optional<BillingPurchaseReturn>& purchaseReturn() const { return _result; }
    void selectPurchase(int index);
    void fillAll();
    void clearQuantities();
    void save();

    static QCoro::Task<std::optional<BillingPurchaseReturn>> ask(
        QWidget* parent, BillingParty supplier, std::vector<BillingPurchase> purchases,
        std::vector<BillingPurchaseReturn> returns, Timestamp date, PartyScreenPorts ports);

private:
    void _rebuildLines();
    void _refreshTotal();
    std::vector<std::string> _quantityTexts() const;

    BillingParty _supplier;
    std::vector<BillingPurchase> _purchases;
    std::vector<BillingPurchaseReturn> _returns;
    Timestamp _date;
    PartyScreenPorts _ports;
    int _selected = -1;
    QComboBox* _purchaseChoice;
    QLabel* _summary;
    QPushButton* _all;
    QWidget* _linesBox;
    QVBoxLayout* _linesLayout;
    std::vector<QLineEdit*> _quantities;  // one per purchase line; null when not listed
    QComboBox* _refund;
    QLineEdit* _note;
    std::optional<BillingPurchaseReturn> _result;
};

// What the party details hand on: the ledger print and the share sheet.
struct PartyDetailsActions {
    // Sends the ledger to the printer (partyLedgerPrint); true when it went.
    PartyLedgerPrint printLedger;
    std::function<void(std::string text, std::string subject)> share;
    std::function<void(const std::string&)> showSnackBar;
};

// One party's figures, ledger flow and payment history. Closes with
// "collect", "pay_supplier", "purchase_return", "edit" or "close".
class PartyDetailsDialog final : public QDialog {
    Q_OBJECT
public:
    PartyDetailsDialog(PartyRecords records, bool deletionPending, PartyDetailsActions actions,
                       QWidget* parent = nullptr);
    const std::optional<std::string>& choice() const { return _choice; }
    QCoro::Task<void> printLedger();
    void shareLedger();
    void shareReminder();

    static QCoro::Task<std::optional<std::string>> ask(QWidget* parent, PartyRecords records,
                                                       bool deletionPending,
                                                       PartyDetailsActions actions);

private:
    void _close(const char* choice);

    PartyRecords _records;
    PartyDetailsActions _actions;
    std::optional<std::string> _choice;
};

// The dashboard's record dialogs over the dialogs above. The deletion
// request dialog belongs to the party deletion screens and is handed in.
class PartyRecordDialogs final : public DashboardRecordDialogs {
public:
    using AskDeletionRequest =
        std::function<QCoro::Task<std::optional<BillingPartyDeletionRequest>>(BillingParty)>;

    PartyRecordDialogs(QWidget* parent, PartyScreenPorts ports, AskDeletionRequest askDeletion)
        : _parent(parent), _ports(std::move(ports)), _askDeletion(std::move(askDeletion)) {}

    QCoro::Task<std::optional<BillingPartyDeletionRequest>> askPartyDeletionRequest(
        BillingParty party) override;
    QCoro::Task<std::optional<BorrowerCollectionOption>> pickBorrowerForCollection(
        std::vector<BorrowerCollectionOption> options) override;
    QCoro::Task<std::optional<BillingCollection>> askCollection(BillingParty borrower,
                                                                double outstanding,
                                                                Timestamp date) override;

private:
    QPointer<QWidget> _parent;
    PartyScreenPorts _ports;
    AskDeletionRequest _askDeletion;
};

}  // namespace lumbrisk
