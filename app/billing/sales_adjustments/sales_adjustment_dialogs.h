#pragma once

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "billing/core/sales_adjustment_models.h"
#include "billing/views/billing_widget_kit.h"
#include "dashboard/controller/dashboard_sales_adjustments.h"

class QLineEdit;
class QListView;
class QPropertyAnimation;
class QPlainTextEdit;
class QVBoxLayout;

namespace lumbrisk {

class ExchangeProductModel;

// The sales return dialog: per offered line of a saved bill, how much comes
// back (minus, plus, All), the refund it is worth and a note. Continue with
// nothing chosen is refused with an overlay message.
class SalesReturnDialog : public QDialog {
    Q_OBJECT
public:
    SalesReturnDialog(const SalesReturnRequest& request, BillingOverlayCallback overlay,
                      QWidget* parent = nullptr);

    const SalesReturnSelection& selection() const { return _selection; }
    SalesReturnSelection& selection() { return _selection; }
    // Set once Continue accepted the dialog.
    const std::optional<SalesReturnDraft>& draft() const { return _draft; }

    void _submit();
    void _refresh();

private:
    struct Row {
        std::size_t index = 0;
        QWidget* frame = nullptr;
        QLabel* amount = nullptr;
        QLabel* figures = nullptr;
        QLabel* quantity = nullptr;
        QToolButton* minus = nullptr;
        QToolButton* plus = nullptr;
        QPushButton* all = nullptr;
    };

    SalesReturnSelection _selection;
    BillingOverlayCallback _overlay;
    std::string _amountLabel;
    std::vector<Row> _rows;
    QLabel* _available = nullptr;
    QLabel* _amount = nullptr;
    QLabel* _discount = nullptr;
    QPlainTextEdit* _note = nullptr;
    QPushButton* _confirm = nullptr;
    std::optional<SalesReturnDraft> _draft;
};

// A small dialog of choices: a title, one bold line and a button per
// choice; answers the choice's value, nothing on Cancel.
struct ModeChoice {
    QString objectName;
    QString label;
    std::string value;
    bool filled = false;
};
class ModeChoiceDialog : public QDialog {
    Q_OBJECT
public:
    ModeChoiceDialog(const QString& objectName, const QString& title, const QString& line,
                     const std::vector<ModeChoice>& choices, QWidget* parent = nullptr);
    const std::optional<std::string>& choice() const { return _choice; }

private:
    std::optional<std::string> _choice;
};

// "Refund mode": credit adjustment (only when offered), cash, UPI, split.
ModeChoiceDialog* makeRefundModeDialog(double amount, bool allowCreditAdjustment,
                                       QWidget* parent = nullptr);
// "Extra payment received by": cash, UPI, split.
ModeChoiceDialog* makeExchangeReceiveModeDialog(double amount, QWidget* parent = nullptr);

// "Select exchange items": the keyboard-first picker of the goods going out
// in an exchange; each add and each plus is tested against counter stock.
class SalesExchangeDialog : public QDialog {
    Q_OBJECT
public:
    SalesExchangeDialog(const SalesExchangeRequest& request, BillingOverlayCallback overlay,
                        QWidget* parent = nullptr);
    // Over products already prepared (on a worker, for a large catalogue).
    SalesExchangeDialog(std::shared_ptr<const ExchangePickerCatalog> catalog,
                        BillingOverlayCallback overlay, QWidget* parent = nullptr);
    ~SalesExchangeDialog() override;

    SalesExchangeSelection& selection() { return _selection; }
    QLineEdit* searchField() const { return _search; }
    QLineEdit* quantityField() const { return _quantity; }
    QListView* productList() const { return _list; }
    const std::optional<ExchangeSelectionDraft>& draft() const { return _draft; }

    void _add();
    void _submit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // `listChanged`: the rows themselves changed (search, category, add),
    // not only the highlight or the picked product.
    void _refresh(bool listChanged = true);
    void _refreshLines();
    // Scrolls the highlighted row into view (rows are 72 high), gliding.
    void _ensureHighlightVisible();
    void _afterOutcome(const SalesExchangeSelection::Outcome& outcome);
    void _escapeSearch();
    void _pickRow(int row);

    SalesExchangeSelection _selection;
    BillingOverlayCallback _overlay;
    QLineEdit* _search = nullptr;
    QToolButton* _clear = nullptr;
    QPushButton* _category = nullptr;
    QLabel* _pickedText = nullptr;
    QLineEdit* _quantity = nullptr;
    QListView* _list = nullptr;
    ExchangeProductModel* _model = nullptr;
    QLabel* _emptyList = nullptr;
    QWidget* _linesBox = nullptr;
    QVBoxLayout* _linesLayout = nullptr;
    QPlainTextEdit* _note = nullptr;
    QLabel* _total = nullptr;
    QPointer<QPropertyAnimation> _scrolling;
    std::optional<ExchangeSelectionDraft> _draft;
};

// The return and exchange dialogs over the Billing Mode screen, as the
// dashboard's return and exchange flows ask them. Every answer is nothing
// without a screen.
class SalesAdjustmentWidgetUi final : public SalesAdjustmentUiPort {
public:
    SalesAdjustmentWidgetUi(QWidget* screen, BillingOverlayCallback overlay);

    QCoro::Task<std::optional<SalesReturnDraft>> selectReturnItems(
        SalesReturnRequest request) override;
    QCoro::Task<std::optional<ExchangeSelectionDraft>> selectExchangeItems(
        SalesExchangeRequest request) override;
    QCoro::Task<std::optional<std::string>> pickRefundMode(double amount,
                                                           bool allowCreditAdjustment) override;
    QCoro::Task<std::optional<std::string>> pickExchangeReceiveMode(double amount) override;
    // The counter's cash/UPI split dialog.
    QCoro::Task<std::optional<PaymentSplit>> splitPayment(UpiSplitRequest request) override;

private:
    QPointer<QWidget> _screen;
    BillingOverlayCallback _overlay;
};

}  // namespace lumbrisk
