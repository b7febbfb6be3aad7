/*
 * Asks for one payment mode out of a short list, for refunds and for the extra amount due on an
 * exchange. Two factory functions supply the texts and choices, and one dialog class turns each
 * choice into a button. Clicking one records its value string and accepts the dialog; Cancel
 * rejects it without recording a choice.
 */
#include "billing/sales_adjustments/sales_adjustment_dialogs.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "billing/sales_adjustments/sales_adjustment_dialog_parts.h"
#include "billing/views/dialog_parts.h"
#include "ui/widgets/key_kit.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

using sales_adjustment_parts::rupees;

}  // namespace

// ---- Mode choices

ModeChoiceDialog::ModeChoiceDialog(const QString& objectName, const QString& title,
                                   const QString& line, const std::vector<ModeChoice>& choices,
                                   QWidget* parent)
    : QDialog(parent) {
    setObjectName(objectName);
    takeEnterOnlyOnChosenButtons(this);
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dialogLabel(QStringLiteral("dialogTitle"), title, "title"));
    layout->addWidget(boldDialogLabel(QStringLiteral("modeAmount"), line));
    // Buttons appear in the order of the vector, so the factories decide which mode stands first.
    for (const ModeChoice& choice : choices) {
        auto* button = dialogButton(choice.objectName, choice.label, choice.filled);
        if (!choice.filled) {
            setRole(button, "outlined");
        }
        // Copied for the lambda because the vector belongs to the factory and is destroyed before
        // the user can click.
        const std::string value = choice.value;
        connect(button, &QPushButton::clicked, this, [this, value] {
            // Set before accept(), so the value is in place when the accepted signal is handled.
            _choice = value;
            accept();
        });
        layout->addWidget(button);
    }
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = dialogButton(QStringLiteral("cancelButton"), QStringLiteral("Cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    layout->addLayout(actions);
    setMinimumWidth(320);
}

// Puts credit adjustment first, as the filled button, only when the caller allows it; otherwise
// the list starts with cash. The new dialog belongs to the parent, and with a null parent the
// caller has to delete it.
ModeChoiceDialog* makeRefundModeDialog(double amount, bool allowCreditAdjustment, QWidget* parent) {
    std::vector<ModeChoice> choices;
    if (allowCreditAdjustment) {
        choices.push_back({QStringLiteral("refundCredit"),
                           QStringLiteral("\u25A3 Credit adjustment"), "credit_adjustment", true});
    }
    choices.push_back({QStringLiteral("refundCash"), QStringLiteral("Cash refund"), "cash"});
    choices.push_back({QStringLiteral("refundUpi"), QStringLiteral("UPI refund"), "upi"});
    choices.push_back({QStringLiteral("refundSplit"), QStringLiteral("Split refund"), "split"});
    return new ModeChoiceDialog(QStringLiteral("refundModeDialog"), QStringLiteral("Refund mode"),
                                QStringLiteral("Refund: ") + rupees(amount), choices, parent);
}

// Offers cash, UPI or a split of both, with cash marked as the filled choice. Ownership follows
// the same rule as for the refund dialog.
ModeChoiceDialog* makeExchangeReceiveModeDialog(double amount, QWidget* parent) {
    const std::vector<ModeChoice> choices{
        {QStringLiteral("receiveCash"), QStringLiteral("Cash"), "cash", true},
        {QStringLiteral("receiveUpi"), QStringLiteral("UPI"), "upi"},
        {QStringLiteral("receiveSplit"), QStringLiteral("Split Cash / UPI"), "split"},
    };
    return new ModeChoiceDialog(QStringLiteral("exchangeReceiveModeDialog"),
                                QStringLiteral("Extra payment received by"),
                                QStringLiteral("Extra amount: ") + rupees(amount), choices, parent);
}

}  // namespace lumbrisk
