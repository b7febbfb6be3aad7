/*
 * Asks the user to confirm a quantity that the billing rules count as large, and gives back a yes
 * or no. The coroutine first lets ordinary quantities through without a dialog, then shows the
 * dialog and suspends until it finishes. Inside the dialog the tick box drives the confirm button,
 * and only a ticked confirmation leads to Accepted. A rejected dialog, or one that ends with no
 * result, counts as no.
 */
#include "billing/page/views/billing_quantity_confirmation.h"

#include "billing/page/views/billing_counter.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "billing/page/core/billing_entry_rules.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/dialog_layer.h"

namespace lumbrisk {

LargeQuantityDialog::LargeQuantityDialog(const std::string& itemName, std::int64_t quantity,
                                         QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("largeQuantityDialog"));
    setWindowTitle(QStringLiteral("Confirm large quantity"));
    auto* root = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Confirm large quantity"));
    title->setObjectName(QStringLiteral("dialogTitle"));
    root->addWidget(title);

    // The text and the tick box scroll, while the buttons go in the outer layout, so a long
    // wrapped item name can't push them out of reach.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel(qtext(itemName));
    name->setObjectName(QStringLiteral("largeQuantityItem"));
    name->setWordWrap(true);
    column->addWidget(name);
    auto* amount = new QLabel(QStringLiteral("Quantity: ") + QString::number(quantity));
    amount->setObjectName(QStringLiteral("largeQuantityValue"));
    QFont bold = amount->font();
    bold.setBold(true);
    amount->setFont(bold);
    column->addWidget(amount);
    auto* hint =
        new QLabel(QStringLiteral("Check that this is a quantity, not a scanned barcode."));
    hint->setWordWrap(true);
    column->addWidget(hint);
    _check = new QCheckBox(QStringLiteral("I checked this quantity"));
    _check->setObjectName(QStringLiteral("largeQuantityCheck"));
    column->addWidget(_check);
    scroll->setWidget(body);
    root->addWidget(scroll);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    _cancel = new QPushButton(QStringLiteral("Cancel"));
    _cancel->setObjectName(QStringLiteral("largeQuantityCancel"));
    _confirm = new QPushButton(QStringLiteral("Confirm quantity"));
    _confirm->setObjectName(QStringLiteral("largeQuantityConfirm"));
    // The connection below reacts only to a change of the box, which starts unticked, so the
    // button has to start disabled by hand.
    _confirm->setEnabled(false);
    // Auto-default buttons take over Enter when they get the focus. With this off, Enter still
    // goes to the cancel button even while the confirm button is focused.
    _confirm->setAutoDefault(false);
    _cancel->setAutoDefault(true);
    _cancel->setDefault(true);
    buttons->addWidget(_cancel);
    buttons->addWidget(_confirm);
    root->addLayout(buttons);

    connect(_check, &QCheckBox::toggled, _confirm, &QPushButton::setEnabled);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_confirm, &QPushButton::clicked, this, [this] {
        if (_check->isChecked()) {
            accept();
        }
    });
    _cancel->setFocus();
}

QCoro::Task<bool> confirmLargeBillingQuantity(QWidget* parent, std::string itemName,
                                              std::int64_t quantity) {
    if (!BillingEntryRules::needsLargeQuantityConfirmation(quantity)) {
        co_return true;
    }
    QPointer<LargeQuantityDialog> dialog = new LargeQuantityDialog(itemName, quantity, parent);
    // The dialog deletes itself when it finishes, so the answer comes from the awaited result and
    // the dialog is not touched after the wait.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // It comes up on its own while the cashier may still be scanning: no
    // key typed as it shows is lost.
    dialog->setProperty(BillingCounter::kGuardsScans, true);
    showInWindow(dialog);
    dialog->cancelButton()->setFocus();
    auto finishing = dialogFinished(dialog);
    const std::optional<int> result = co_await finishing;
    // An empty result must be ruled out before it is read.
    co_return result&&* result == QDialog::Accepted;
}

}  // namespace lumbrisk
