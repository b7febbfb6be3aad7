#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "billing/core/payment_dialog_rules.h"
#include "billing/views/billing_widget_kit.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace lumbrisk {

// The sale's payment dialogs, the line discount dialog and the save
// confirmation. Each is modal and closes with its answer or with none
// ("Cancel", Escape, or its window going); a refused entry shows its message
// under the field it is about, which takes the focus, and the dialog stays
// open with everything as typed.
// No button is a default button: Enter does nothing except where a dialog
// says otherwise.

// The tip chips, the "Custom waiter tip" field and the summary above them,
// shared by the paid payment mode dialog and the waiter tip dialog.
class TipEditor : public QWidget {
    Q_OBJECT
public:
    TipEditor(double billTotal, double initialTip, QWidget* parent = nullptr);
    QLineEdit* field() const { return _field; }
    // The typed tip (-1 while negative).
    double tipAmount() const;
    // A chip's amount replaces the tip; it never adds to it.
    void setTip(double amount);

private:
    void _refresh();

    double _billTotal;
    QLineEdit* _field;
    QLabel* _total;
    QLabel* _tip;
    QLabel* _payable;
};

// "Payment received by?": Cash or UPI / Split, with the tip where allowed.
class PaidPaymentDialog : public QDialog {
    Q_OBJECT
public:
    PaidPaymentDialog(PaidPaymentRequest request, BillingOverlayCallback overlay,
                      QWidget* parent = nullptr);
    const std::optional<PaidPaymentChoice>& answer() const { return _answer; }
    void submit(const std::string& mode);
    // "UPI / Split" answers without closing: the question stays up until the
    // split opened over it is done, so the split comes up as its child and
    // no key typed meanwhile falls between the two windows.
    void staysUpForSplit() { _staysUpForSplit = true; }
    // Answered "UPI / Split" and still up (staysUpForSplit).
    bool upForSplit() const { return _upForSplit; }

private:
    PaidPaymentRequest _request;
    BillingOverlayCallback _overlay;
    TipEditor* _tips = nullptr;
    std::optional<PaidPaymentChoice> _answer;
    bool _staysUpForSplit = false;
    bool _upForSplit = false;
};

// One amount as a cash part (typed) and a UPI part (the rest): the one
// cash/UPI split of the program, for a paid bill, a payment swap, a refund
// and an exchange's extra.
class UpiSplitDialog : public QDialog {
    Q_OBJECT
public:
    UpiSplitDialog(UpiSplitRequest request, BillingOverlayCallback overlay,
                   QWidget* parent = nullptr);
    const std::optional<PaymentSplit>& answer() const { return _answer; }
    void submit();

private:
    void _refresh();

    UpiSplitRequest _request;
    BillingOverlayCallback _overlay;
    QLineEdit* _cash;
    QLabel* _upi;
    std::optional<PaymentSplit> _answer;
};

// The waiter tip of an estimate.
class WaiterTipAmountDialog : public QDialog {
    Q_OBJECT
public:
    WaiterTipAmountDialog(WaiterTipInputs request, BillingOverlayCallback overlay,
                          QWidget* parent = nullptr);
    const std::optional<double>& answer() const { return _answer; }
    void submit();

private:
    BillingOverlayCallback _overlay;
    TipEditor* _tips;
    std::optional<double> _answer;
};

// The borrower of a credit bill and what was paid now.
class CreditBillDialog : public QDialog {
    Q_OBJECT
public:
    CreditBillDialog(CreditBillRequest request, BillingOverlayCallback overlay,
                     std::function<std::string()> newId, QWidget* parent = nullptr);
    const std::optional<CreditBillSelection>& answer() const { return _answer; }
    const std::optional<std::string>& selectedId() const { return _selectedId; }
    const std::string& mode() const { return _mode; }
    void selectBorrower(const std::string& id);
    void setMode(const std::string& mode);
    void save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _refilter();
    void _refresh();
    void _highlightKeyedRow();
    // The field a refusal of the save is about.
    QWidget* _refusedField(const std::string& message) const;

    CreditBillRequest _request;
    BillingOverlayCallback _overlay;
    std::function<std::string()> _newId;
    std::vector<BillingParty> _filtered;
    std::optional<std::string> _selectedId;
    std::string _mode = "cash";
    QLineEdit* _search = nullptr;
    QListWidget* _list = nullptr;
    QLabel* _noMatch = nullptr;
    QLabel* _selected = nullptr;
    QLineEdit* _name;
    QLineEdit* _phone;
    QLineEdit* _paidNow;
    QLabel* _received;
    QLabel* _due;
    QWidget* _modeRow;
    QButtonGroup* _modes;
    QWidget* _splitBox;
    QLineEdit* _splitCash;
    QLabel* _splitUpi;
    std::optional<CreditBillSelection> _answer;
};

// The discount of one line of the open bill, for this bill only.
class ItemDiscountDialog : public QDialog {
    Q_OBJECT
public:
    explicit ItemDiscountDialog(ItemDiscountInputs inputs, QWidget* parent = nullptr);
    const std::optional<ItemDiscountChoice>& answer() const { return _answer; }
    void submit();

private:
    void _refresh();

    ItemDiscountInputs _inputs;
    std::string _type;
    QComboBox* _typeChoice;
    QLabel* _valueLabel;
    QLineEdit* _value;
    QLabel* _error;
    QLabel* _before;
    QLabel* _discount;
    QLabel* _after;
    std::optional<ItemDiscountChoice> _answer;
};

// "Save paid bill?" / "Save credit bill?" with its action row.
class SaveBillConfirmationDialog : public QDialog {
    Q_OBJECT
public:
    explicit SaveBillConfirmationDialog(SaveBillConfirmation confirmation,
                                        QWidget* parent = nullptr);
    const std::optional<BillSaveAction>& answer() const { return _answer; }

private:
    std::optional<BillSaveAction> _answer;
};

// With `upForSplit`, an answer of "UPI / Split" leaves the question up and
// hands it out there, for the split to open over as its child; the caller
// closes it once the split is done, or at once when none is asked.
QCoro::Task<std::optional<PaidPaymentChoice>> askPaidPayment(
    QWidget* parent, PaidPaymentRequest request, BillingOverlayCallback overlay,
    QPointer<QDialog>* upForSplit = nullptr);
QCoro::Task<std::optional<PaymentSplit>> askUpiSplit(QWidget* parent, UpiSplitRequest request,
                                                     BillingOverlayCallback overlay);
QCoro::Task<std::optional<double>> askWaiterTip(QWidget* parent, WaiterTipInputs request,
                                                BillingOverlayCallback overlay);
QCoro::Task<std::optional<CreditBillSelection>> askCreditBill(QWidget* parent,
                                                              CreditBillRequest request,
                                                              BillingOverlayCallback overlay,
                                                              std::function<std::string()> newId);
QCoro::Task<std::optional<ItemDiscountChoice>> askItemDiscount(QWidget* parent,
                                                               ItemDiscountInputs inputs);
QCoro::Task<std::optional<BillSaveAction>> askSaveBillConfirmation(
    QWidget* parent, SaveBillConfirmation confirmation);
// "Bill saved; receipt not printed", until "OK" (or Escape) closes it.
QCoro::Task<void> showSavedPaidPrintFailureDialog(QWidget* parent);

}  // namespace lumbrisk
