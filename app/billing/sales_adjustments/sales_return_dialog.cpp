/*
 * Lets the user choose how much of each returnable bill line comes back and shows the resulting
 * refund. The constructor makes one card per line offered by _selection, and the buttons change
 * only the selection, after which _refresh recomputes all texts and enabled states. Quantities,
 * discount and totals come from the selection, so the widgets never serve as a source of figures.
 * Confirming turns the chosen items into a draft, which is stored before the dialog is accepted.
 */
#include "billing/sales_adjustments/sales_adjustment_dialogs.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <utility>

#include "billing/sales_adjustments/sales_adjustment_dialog_parts.h"
#include "billing/views/dialog_parts.h"
#include "core/money.h"
#include "core/text.h"
#include "rules/stock_quantity_formatter.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/focus_kit.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

using sales_adjustment_parts::iconButton;
using sales_adjustment_parts::noteField;
using sales_adjustment_parts::rupees;

QString stockQty(double quantity) {
    return qtext(formatStockQty(quantity));
}

}  // namespace

// ---- Sales return dialog

SalesReturnDialog::SalesReturnDialog(const SalesReturnRequest& request,
                                     BillingOverlayCallback overlay, QWidget* parent)
    : QDialog(parent),
      _selection(request.bill, request.returnableLines, request.earlierReturns),
      _overlay(std::move(overlay)),
      _amountLabel(request.amountLabel.empty() ? std::string("Refund amount")
                                               : request.amountLabel) {
    setObjectName(QStringLiteral("salesReturnDialog"));
    // An empty title falls back to the bill number, so bill 12 gives "Return Bill #12".
    const std::string title = request.title.empty()
                                  ? "Return Bill #" + std::to_string(request.bill.billNumber)
                                  : request.title;
    setWindowTitle(qtext(title));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dialogLabel(QStringLiteral("dialogTitle"), windowTitle(), "title"));

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* summary = new QFrame;
    summary->setObjectName(QStringLiteral("returnSummary"));
    setRole(summary, "errorBox");
    auto* summaryColumn = new QVBoxLayout(summary);
    _available = dialogLabel(QStringLiteral("returnAvailable"), QString());
    _amount = dialogLabel(QStringLiteral("returnAmount"), QString(), "error");
    summaryColumn->addWidget(_available);
    summaryColumn->addWidget(_amount);
    column->addWidget(summary);

    const BillingBill& bill = _selection.bill();
    // These indices are positions in bill.items, not row numbers, and can have gaps: indices 0 and
    // 2 give two rows. Row keeps the index so that later lookups hit the right line.
    for (const std::size_t index : _selection.indices()) {
        const BillingBillItem& line = bill.items[index];
        Row row;
        row.index = index;
        auto* frame = new QFrame;
        frame->setObjectName(QStringLiteral("returnRow%1").arg(index));
        setRole(frame, "card");
        auto* rowColumn = new QVBoxLayout(frame);
        auto* top = new QHBoxLayout;
        auto* name = dialogLabel(QStringLiteral("returnRowName"), QString());
        // A long name is cut at 320 pixels as measured in the label's own font, and the tooltip
        // keeps the full name readable.
        name->setText(name->fontMetrics().elidedText(qtext(line.productName), Qt::ElideRight, 320));
        name->setToolTip(qtext(line.productName));
        row.amount = dialogLabel(QStringLiteral("returnRowAmount"), QString());
        top->addWidget(name, 1);
        top->addWidget(row.amount);
        rowColumn->addLayout(top);
        row.figures = dialogLabel(QStringLiteral("returnRowFigures"), QString(), "muted");
        row.figures->setWordWrap(true);
        rowColumn->addWidget(row.figures);
        auto* controls = new QHBoxLayout;
        row.minus = iconButton(QStringLiteral("returnMinus"), QStringLiteral("\u2212"),
                               QStringLiteral("Decrease return quantity"));
        row.quantity = dialogLabel(QStringLiteral("returnQuantity"), QString());
        row.quantity->setAlignment(Qt::AlignCenter);
        row.quantity->setMinimumWidth(48);
        row.plus = iconButton(QStringLiteral("returnPlus"), QStringLiteral("+"),
                              QStringLiteral("Increase return quantity"));
        row.all = dialogButton(QStringLiteral("returnAll"), QStringLiteral("All"));
        controls->addWidget(row.minus);
        controls->addWidget(row.quantity);
        controls->addWidget(row.plus);
        controls->addWidget(row.all);
        controls->addStretch();
        rowColumn->addLayout(controls);
        row.frame = frame;
        // Captures the bill index by value; the local Row is copied into _rows and its pointers
        // would be of no use for finding the line. The refresh after each change updates the other
        // rows and the totals too.
        connect(row.minus, &QToolButton::clicked, this, [this, index] {
            _selection.decrease(index);
            _refresh();
        });
        connect(row.plus, &QToolButton::clicked, this, [this, index] {
            _selection.increase(index);
            _refresh();
        });
        connect(row.all, &QPushButton::clicked, this, [this, index] {
            _selection.takeAll(index);
            _refresh();
        });
        column->addWidget(frame);
        // The copy holds plain pointers to widgets that belong to the dialog's widget tree, so the
        // rows need no cleanup of their own.
        _rows.push_back(row);
    }
    _discount = dialogLabel(QStringLiteral("returnDiscount"), QString());
    // Decided once here from the bill, whose discount does not depend on the chosen quantities.
    // _refresh updates the text but not the visibility.
    _discount->setVisible(bill.discountAmount > 0);
    column->addWidget(_discount);
    _note = noteField(QStringLiteral("returnNote"), QStringLiteral("Return note"));
    column->addWidget(_note);
    column->addStretch();

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("returnScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);
    scroll->setMaximumHeight(560);
    layout->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = dialogButton(QStringLiteral("cancelButton"), QStringLiteral("Cancel"));
    _confirm = dialogButton(
        QStringLiteral("returnConfirm"),
        QStringLiteral("\u21A9 ") +
            qtext(request.buttonLabel.empty() ? std::string("Continue") : request.buttonLabel),
        true);
    actions->addWidget(cancel);
    actions->addWidget(_confirm);
    layout->addLayout(actions);
    setMinimumWidth(480);
    resize(560, 640);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_confirm, &QPushButton::clicked, this, [this] { _submit(); });
    // Must run before the loop below, which tests isEnabled(): new buttons start enabled, so
    // without it the first row would be taken even with nothing left to return.
    _refresh();
    // The dialog opens on the quantity of the first line that can still come
    // back: Enter or Space takes one more, Tab goes on to "All".
    for (const Row& row : _rows) {
        if (row.plus->isEnabled()) {
            markFirstField(row.plus);
            break;
        }
    }
}

// Rewrites every row and the summary from the selection. It is cheap enough to run after each
// click, and it keeps the button limits in step with the quantities.
void SalesReturnDialog::_refresh() {
    const BillingBill& bill = _selection.bill();
    for (const Row& row : _rows) {
        const BillingBillItem& line = bill.items[row.index];
        const double available = _selection.available(row.index);
        const double chosen = _selection.selected(row.index);
        // Rate times chosen quantity, before any discount: 2 pieces at 40 show 80. The discount
        // appears only in its own label.
        row.amount->setText(rupees(line.rate * chosen));
        row.figures->setText(QStringLiteral("Sold %1 | Returned %2 | Available %3")
                                 .arg(stockQty(line.quantity),
                                      stockQty(_selection.returned(row.index)),
                                      stockQty(available)));
        row.quantity->setText(stockQty(chosen));
        // With 3 available and 3 chosen, plus is off while minus and "All" stay on. With 0
        // available, plus and "All" are both off.
        row.minus->setEnabled(chosen > 0);
        row.plus->setEnabled(available > 0 && chosen < available);
        row.all->setEnabled(available > 0);
        // A line with nothing left sits on the alternate surface.
        const char* surface = available > 0 ? "card" : "boardSmallMetric";
        // The role is set only when it differs from the present one, so a click does not restyle
        // each card.
        if (row.frame->property("role").toString() != QLatin1String(surface)) {
            setRole(row.frame, surface);
        }
    }
    const double availableTotal = _selection.availableTotal();
    _available->setText(QStringLiteral("Available return qty ") + stockQty(availableTotal));
    _amount->setText(qtext(_amountLabel) + QStringLiteral(" ") + rupees(_selection.total()));
    _discount->setText(QStringLiteral("Discount reversed on selected items: ") +
                       rupees(_selection.discount()));
    // Depends on what could be returned, not on what is chosen. The button is therefore active
    // with all quantities at 0, and _submit has to deal with that case.
    _confirm->setEnabled(availableTotal > 0);
}

void SalesReturnDialog::_submit() {
    std::vector<BillingSalesReturnItem> items = _selection.selectedItems();
    // Nothing chosen shows a message and leaves the dialog open, so an accepted dialog has at
    // least one item in its draft.
    if (items.empty()) {
        showBillingOverlay(_overlay, this,
                           QString::fromUtf8(SalesReturnSelection::kNothingSelectedText));
        return;
    }
    SalesReturnDraft draft;
    draft.items = std::move(items);
    draft.subtotal = r2(_selection.subtotal());
    // Discount and total are taken from the same selection calls that fed the labels, so the draft
    // agrees with what the user saw.
    draft.discountAmount = _selection.discount();
    draft.total = _selection.total();
    draft.note = trimmedUtf8(_note->toPlainText());
    // Has to precede accept(), since a handler of the accepted signal may read the draft at once.
    _draft = std::move(draft);
    accept();
}

}  // namespace lumbrisk
