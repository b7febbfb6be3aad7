// The party details dialog: one party's figures, ledger flow and bill
// payment history, its ledger print and share, and the choices it closes with.
#include "parties/views/party_dialogs.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <utility>

#include "async/detach.h"
#include "core/number_text.h"
#include "dashboard/core/dashboard_formats.h"
#include "dashboard/core/dashboard_share_texts.h"
#include "parties/views/party_dialog_parts.h"
#include "ui/widgets/control_text.h"

namespace lumbrisk {

using namespace party_dialog_parts;

// Lays out one party's records as a scrolling page with a fixed row of buttons below, then hands
// back the button pressed as a word. The constructor computes the displayed text once from
// `_records`, with the sums and wording coming from `PartyLedger`; a supplier and a borrower get
// different figures, sections and buttons. Some buttons close the dialog through `_close`, which
// stores the word that `ask` reads after acceptance. Printing and sharing leave it open and go
// through the calls in `_actions`, which may be missing. Printing is asynchronous and can finish
// after the dialog has gone.
PartyDetailsDialog::PartyDetailsDialog(PartyRecords records, bool deletionPending,
                                       PartyDetailsActions actions, QWidget* parent)
    : QDialog(parent), _records(std::move(records)), _actions(std::move(actions)) {
    setObjectName(QStringLiteral("partyDetailsDialog"));
    setWindowTitle(q(_records.party.name));
    const bool supplier = _records.isSupplier();
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    layout->addWidget(boldLabel(windowTitle(), "dialogTitle"));
    // A pending deletion adds this notice and changes nothing else: the buttons below are built
    // the same way with or without it.
    if (deletionPending) {
        QLabel* pending = boldLabel(
            QString::fromUtf8("Deletion requested \u2014 awaiting owner approval"), "pendingLabel");
        QPalette palette = pending->palette();
        palette.setColor(QPalette::WindowText, QColor(0x80, 0x50, 0x00));
        pending->setPalette(palette);
        layout->addWidget(pending);
    }
    layout->addWidget(
        label(supplier ? QStringLiteral("Supplier") : QStringLiteral("Borrower"), "partyType"));
    if (!_records.party.phone.empty()) {
        layout->addWidget(label(q(_records.party.phone), "partyPhone"));
    }
    layout->addWidget(divider());

    // Decides two buttons further down: whether Pay is enabled and whether Reminder exists at all.
    const double balance = PartyLedger::balance(_records);
    if (supplier) {
        const SupplierFigures figures = PartyLedger::supplierFigures(_records);
        layout->addWidget(
            label(q("Total purchases: Rs " + fixed(figures.totalPurchases, 2)), "totalLine"));
        QLabel* line =
            boldLabel(q("Paid Rs " + fixed(figures.paid, 2) + " | Returned Rs " +
                        fixed(figures.returned, 2) + " | Payable Rs " + fixed(figures.payable, 2)),
                      "figuresLine");
        // The label's palette is read as a copy, so the changed colour takes effect once it is set
        // back.
        QPalette palette = line->palette();
        palette.setColor(QPalette::WindowText,
                         figures.payable > 0 ? QColor(PartyLedger::kRed) : QColor(Qt::gray));
        line->setPalette(palette);
        layout->addWidget(line);
    } else {
        const BorrowerFigures figures = PartyLedger::borrowerFigures(_records);
        layout->addWidget(
            label(q("Outstanding credit: Rs " + fixed(figures.outstanding, 2)), "totalLine"));
        layout->addWidget(boldLabel(q("Total bills Rs " + fixed(figures.bills, 2) +
                                      " | Collected Rs " + fixed(figures.collected, 2)),
                                    "figuresLine"));
    }

    layout->addWidget(boldLabel(QStringLiteral("Ledger Flow"), "ledgerHeading"));
    // The supplier flag goes in with the entries because the same records are read as purchases
    // and payments for one kind of party and as credit and collections for the other.
    const auto lines = PartyLedger::lines(PartyLedger::entries(_records), supplier);
    if (lines.empty()) {
        layout->addWidget(
            label(supplier ? QStringLiteral("No purchase or payment entries for this supplier.")
                           : QStringLiteral("No credit or collection entries for this borrower."),
                  "ledgerEmpty"));
    }
    // Walks from the last line to the first, so the tile on top carries the closing balance, the
    // same one that `printLedger` takes from `back()`. Each balance was already worked out by
    // `lines`, so turning the display order round does not change the numbers.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        const PartyLedgerTag tag = PartyLedger::tag(line->entry, supplier);
        std::string text = tag.tag + "    " + DashboardFormats::_formatDateTime(line->entry.date) +
                           "\n" + line->entry.title;
        if (!line->entry.detail.empty()) {
            text += "\n" + line->entry.detail;
        }
        // Two amounts share this row: the entry's own, then the running balance after it. A
        // borrower's entry of 200 that leaves 500 reads "Rs 200.00", a gap, then "Balance Rs
        // 500.00"; a supplier's says "Payable" instead.
        text += "\nRs " + fixed(tag.amount, 2) + "    " + (supplier ? "Payable" : "Balance") +
                " Rs " + fixed(line->balance, 2);
        layout->addWidget(tintedPanel(q(text), "ledgerTile", QColor(q(tag.colour))));
    }

    if (!supplier) {
        layout->addWidget(boldLabel(QStringLiteral("Bill Payment History"), "historyHeading"));
        const auto history = PartyLedger::billPaymentHistory(_records);
        if (history.empty()) {
            layout->addWidget(
                label(QStringLiteral("No credit bills to track payment history."), "historyEmpty"));
        }
        for (const BillPaymentHistoryRow& row : history) {
            const PartyLedgerTag status = PartyLedger::historyStatus(row);
            std::string text = "Bill #" + std::to_string(row.bill.billNumber) + "    " +
                               status.tag + "\n" +
                               DashboardFormats::_formatDateTime(row.bill.createdAt) +
                               " | Bill Rs " + fixed(row.bill.total, 2) + " | Paid Rs " +
                               fixed(row.paid, 2) + " | Balance Rs " + fixed(row.balance, 2);
            // Without allocations the line is left out, so the panel does not end in a blank row.
            if (!row.allocations.empty()) {
                text += "\n" + PartyLedger::allocationText(row);
            }
            layout->addWidget(tintedPanel(q(text), "historyTile", QColor(q(status.colour))));
        }
    }
    layout->addStretch();

    auto* buttons = new QHBoxLayout;
    // Appends to the row at the moment of the call, so the order of the calls below is the order
    // on screen. The returned button lets the caller connect or disable it.
    const auto add = [&](const QString& text, const char* name) {
        auto* button = new QPushButton(controlText(text));
        button->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(button);
        return button;
    };
    if (!supplier) {
        connect(add(QStringLiteral("Collect"), "collectButton"), &QPushButton::clicked, this,
                [this] { _close("collect"); });
    } else {
        QPushButton* pay = add(QStringLiteral("Pay"), "payButton");
        // Stays visible but greyed when nothing is owed: a balance of 250 enables it, 0 or a
        // negative one does not.
        pay->setEnabled(balance > 0);
        connect(pay, &QPushButton::clicked, this, [this] { _close("pay_supplier"); });
        QPushButton* back = add(QStringLiteral("Return"), "returnButton");
        // A return needs a purchase to refer to, so this depends on the purchases and not on the
        // balance; a fully paid supplier can still have goods returned.
        back->setEnabled(!_records.purchases.empty());
        connect(back, &QPushButton::clicked, this, [this] { _close("purchase_return"); });
    }
    // The click handler cannot await, so the print task is detached and runs on while the dialog
    // stays open.
    connect(add(supplier ? QStringLiteral("Statement") : QStringLiteral("Ledger"), "printButton"),
            &QPushButton::clicked, this, [this] {
                auto task = printLedger();
                detach(std::move(task));
            });
    connect(add(QStringLiteral("Share"), "shareButton"), &QPushButton::clicked, this,
            &PartyDetailsDialog::shareLedger);
    // Unlike Pay, this button is left out altogether when the balance is zero or below. It is
    // offered for suppliers and borrowers alike.
    if (balance > 0) {
        connect(add(QStringLiteral("Reminder"), "reminderButton"), &QPushButton::clicked, this,
                &PartyDetailsDialog::shareReminder);
    }
    buttons->addStretch();
    // Closes by acceptance with the word "close", so `ask` returns that word. Escape rejects the
    // dialog instead, and `ask` then returns an empty answer.
    connect(add(QStringLiteral("Close"), "closeButton"), &QPushButton::clicked, this,
            [this] { _close("close"); });
    connect(add(QStringLiteral("Edit"), "editButton"), &QPushButton::clicked, this,
            [this] { _close("edit"); });
    outer->addLayout(buttons);
}

// The choice must be stored before `accept()`, because `runDialog` reads it once the dialog has
// finished as accepted. Callers match on the exact word.
void PartyDetailsDialog::_close(const char* choice) {
    _choice = choice;
    accept();
}

QCoro::Task<void> PartyDetailsDialog::printLedger() {
    const bool supplier = _records.isSupplier();
    const auto entries = PartyLedger::entries(_records);
    // Checked before the print call is looked at, so an empty ledger is reported even where
    // printing is unavailable. It also guards `back()` below, which must not be called on an empty
    // vector.
    if (entries.empty()) {
        if (_actions.showSnackBar) {
            _actions.showSnackBar("No ledger entries to print.");
        }
        co_return;
    }
    if (!_actions.printLedger) {
        co_return;
    }
    auto rows = PartyLedger::printRows(entries, supplier);
    const double closing = PartyLedger::lines(entries, supplier).back().balance;
    // Becomes null when the dialog is destroyed, which can happen while the print is awaited.
    // After the `co_await`, members may be reached only through this pointer.
    QPointer<PartyDetailsDialog> self(this);
    // Copied into the coroutine because `_actions` dies with the dialog.
    const auto snackBar = _actions.showSnackBar;
    // The print may outlive the dialog: keep its own copy of the call.
    const auto print = _actions.printLedger;
    auto task = print(_records.party.name, PartyLedger::balanceText(closing, supplier),
                      std::move(rows), PartyLedger::printTitle(supplier));
    const bool printed = co_await std::move(task);
    // The visibility test covers a dialog that is closed but still waiting for its deferred
    // deletion; the result is then dropped without a message.
    if (self && self->isVisible() && snackBar) {
        snackBar(printed ? "Ledger sent to printer." : "Ledger print failed.");
    }
}

void PartyDetailsDialog::shareLedger() {
    if (_actions.share) {
        _actions.share(PartyLedger::ledgerShareText(_records),
                       PartyLedger::ledgerShareSubject(_records.party, _records.isSupplier()));
    }
}

void PartyDetailsDialog::shareReminder() {
    if (_actions.share) {
        const bool supplier = _records.isSupplier();
        _actions.share(
            buildPaymentReminderShareText(supplier, _records.party, PartyLedger::balance(_records)),
            PartyLedger::reminderShareSubject(supplier));
    }
}

QCoro::Task<std::optional<std::string>> PartyDetailsDialog::ask(QWidget* parent,
                                                                PartyRecords records,
                                                                bool deletionPending,
                                                                PartyDetailsActions actions) {
    // Created on the heap with no matching delete here: `runDialog` schedules the deletion after
    // reading the choice.
    auto* dialog =
        new PartyDetailsDialog(std::move(records), deletionPending, std::move(actions), parent);
    dialog->resize(560, 720);
    auto task = runDialog(dialog, [](const PartyDetailsDialog& d) { return d.choice(); });
    co_return co_await std::move(task);
}

}  // namespace lumbrisk
