#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QFrame>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/timestamp.h"
#include "dashboard/core/purchase_table_entry.h"
#include "store/records/billing_party.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace lumbrisk {

// The business date of a purchase, the supplier invoice date and the
// optional due date. Keeps nothing: the owner holds the dates and hears of
// each pick.
//
// Object names: purchaseBusinessDate, purchaseInvoiceDateButton,
// purchaseDueDateButton, purchaseDueDateClear.
class PurchaseDateFields : public QWidget {
    Q_OBJECT

public:
    // Asks for a date between `first` and `last`, starting at `initial`;
    // nothing when cancelled.
    using DatePicker = std::function<QCoro::Task<std::optional<Timestamp>>(
        Timestamp initial, Timestamp first, Timestamp last)>;

    explicit PurchaseDateFields(QWidget* parent = nullptr);

    void setDates(Timestamp businessDate, Timestamp invoiceDate, std::optional<Timestamp> dueDate);
    void setOnInvoiceDatePicked(std::function<void(Timestamp)> callback) {
        _onInvoiceDatePicked = std::move(callback);
    }
    void setOnDueDateChanged(std::function<void(std::optional<Timestamp>)> callback) {
        _onDueDateChanged = std::move(callback);
    }
    // A calendar dialog unless replaced.
    void setDatePicker(DatePicker picker) { _picker = std::move(picker); }

    // Opens the picker for the due date or the invoice date and hands a
    // picked date to its callback.
    QCoro::Task<void> pick(bool dueDate);

private:
    static QCoro::Task<std::optional<Timestamp>> _calendarPicker(QWidget* parent, Timestamp initial,
                                                                 Timestamp first, Timestamp last);

    Timestamp _invoiceDate;
    std::optional<Timestamp> _dueDate;
    std::function<void(Timestamp)> _onInvoiceDatePicked;
    std::function<void(std::optional<Timestamp>)> _onDueDateChanged;
    DatePicker _picker;
    QLabel* _business = nullptr;
    QPushButton* _invoiceButton = nullptr;
    QPushButton* _dueButton = nullptr;
    QToolButton* _clearDue = nullptr;
};

// "Purchase details": the supplier, invoice number and dates, stock
// location, payment and note of the purchase table (slot -1), in a card that
// opens and closes (its fields keep their content while closed). It shows
// the details it is given and reports every edit; on its own it also holds
// them and builds the fields of the save from them.
//
// Object names: purchaseDetailsTitle, purchaseDetailsSubtitle,
// purchaseDetailsToggle, purchaseHistoryButton, purchaseSupplier,
// purchaseInvoice, purchaseLocationGodown, purchaseLocationCounter,
// purchasePaymentCash, purchasePaymentUpi, purchasePaymentCredit,
// purchasePaidNowLabel, purchasePaidNow, purchaseNote.
class PurchaseDetailsPanel : public QFrame {
    Q_OBJECT

public:
    explicit PurchaseDetailsPanel(QWidget* parent = nullptr);

    // The page's business date, its suppliers (in stored order) and the
    // purchase total of the table's lines.
    void setContext(Timestamp businessDate, std::vector<BillingParty> suppliers, double total);
    void setOnHistory(std::function<void()> callback) { _onHistory = std::move(callback); }
    // Any change of a value by the user (the page takes `details()`).
    void setOnChanged(std::function<void()> callback) { _onChanged = std::move(callback); }

    const PurchaseDetails& details() const { return _details; }
    // Shows the page's details; typing in progress keeps its caret. Not an
    // edit: the change callback stays quiet.
    void setDetails(const PurchaseDetails& details);

    // The chosen supplier while it is still among the suppliers.
    std::optional<BillingParty> purchaseSupplier() const;
    const std::string& paymentMode() const { return _details.paymentMode; }
    // The credit keys choose credit before they save.
    void setPaymentMode(const std::string& mode);
    void setStockLocation(const std::string& location);
    // What the save reads, for the purchase `purchaseId` at `date`.
    PurchaseTableFields fields(std::string purchaseId, Timestamp date) const;
    // After a saved purchase: texts and dates cleared, cash and godown; the
    // supplier stays chosen.
    void resetAfterSave();

    // A save refused what `field` holds: the card opens and the field takes
    // the focus with its text selected.
    void focusRefused(PurchaseTableEntry::Field field);

    PurchaseDateFields* dateFields() const { return _dates; }
    QString subtitle() const;

private:
    void _refresh();
    void _changed();

    Timestamp _businessDate;
    std::vector<BillingParty> _suppliers;
    // The supplier list holds other suppliers than the choice shows.
    bool _suppliersChanged = true;
    // `_refresh` ran once: the panel shows `_details`.
    bool _drawn = false;
    double _total = 0;
    PurchaseDetails _details;
    std::function<void()> _onHistory;
    std::function<void()> _onChanged;

    QLabel* _subtitle = nullptr;
    QToolButton* _toggle = nullptr;
    QScrollArea* _body = nullptr;
    QComboBox* _supplier = nullptr;
    QLineEdit* _invoice = nullptr;
    PurchaseDateFields* _dates = nullptr;
    QButtonGroup* _locations = nullptr;
    QButtonGroup* _payments = nullptr;
    QLabel* _paidNowLabel = nullptr;
    QLineEdit* _paidNow = nullptr;
    QLineEdit* _note = nullptr;
};

}  // namespace lumbrisk
