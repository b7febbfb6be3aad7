// The party dialogs of a supplier: the payment with its optional invoice
// allocations, and the return of a purchase's goods.
#include "parties/views/party_dialogs.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <utility>

#include "async/detach.h"
#include "core/number_text.h"
#include "parties/views/party_dialog_parts.h"
#include "ui/widgets/focus_kit.h"

namespace lumbrisk {

using namespace party_dialog_parts;

// ---- Supplier payment

SupplierPaymentDialog::SupplierPaymentDialog(SupplierPaymentSaver::Inputs inputs, double payable,
                                             PartyCommits& commits, PartyScreenPorts ports,
                                             QWidget* parent)
    : QDialog(parent),
      _saver(std::make_shared<SupplierPaymentSaver>(
          std::move(inputs), ports.newId(), commits,
          [self = QPointer<SupplierPaymentDialog>(this),
           overlay = ports.showOverlay](const std::string& text) {
              // A refusal goes to the field it concerns. It goes to the overlay when the dialog is
              // already gone or _refuse finds no field. The dialog is held by QPointer and the
              // overlay function by copy, because the saver can outlive the dialog and still
              // report a failure.
              if (!self || !self->_refuse(text)) {
                  // showOverlay takes a whole PartyScreenPorts, so one is made with the overlay
                  // function alone; its snack bar and id maker are empty and must not be called.
                  showOverlay(PartyScreenPorts{overlay, {}, {}}, text);
              }
          },
          [self = QPointer<SupplierPaymentDialog>(this)](bool saving) {
              // The same guard as above: a save that ends after the dialog was destroyed has no
              // buttons left to restore.
              if (self) {
                  self->_setSaving(saving);
              }
          })) {
    setObjectName(QStringLiteral("supplierPaymentDialog"));
    // The inputs were moved into the saver, so from here on they are read back from it and not
    // from the emptied parameter.
    const SupplierPaymentSaver::Inputs& in = _saver->inputs();
    setWindowTitle(q("Pay " + in.supplier.name));
    setFixedWidth(440);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(boldLabel(windowTitle(), "dialogTitle"));
    layout->addWidget(boldLabel(q("Supplier payable Rs " + fixed(payable, 2)), "payableLine"));
    const double earlier =
        SupplierPaymentRules::earlierUnallocated(in.supplier.id, in.supplierPayments);
    // The small threshold keeps rounding residue of double sums from raising the warning: 0.1 +
    // 0.2 - 0.3 leaves about 0.00000000000000006, which counts as nothing unallocated.
    if (earlier > 0.000001) {
        layout->addWidget(label(q("Earlier payments of Rs " + fixed(earlier, 2) +
                                  " are unallocated. Invoice balances below may exceed the "
                                  "supplier payable. Do not pay them twice."),
                                "unallocatedWarning"));
    }
    // The field is filled before its textChanged is connected further down, so this prefill
    // triggers no _refresh; the call at the end of the constructor covers it.
    _amount = field(layout, QStringLiteral("Payment amount"), "amountField",
                    q(SupplierPaymentRules::prefill(payable)));
    _amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _mode = choice(layout, QStringLiteral("Payment mode"), "modeChoice",
                   {{QStringLiteral("Cash"), QStringLiteral("cash")},
                    {QStringLiteral("UPI"), QStringLiteral("upi")}});
    _toggle = new QPushButton;
    _toggle->setObjectName(QStringLiteral("allocationToggle"));
    _toggle->setCheckable(true);
    _toggle->setFlat(true);
    _toggle->setStyleSheet(QStringLiteral("text-align: left"));
    layout->addWidget(_toggle);
    _allocationBox = new QWidget;
    _allocationBox->setObjectName(QStringLiteral("allocationBox"));
    auto* allocations = new QVBoxLayout(_allocationBox);
    allocations->setContentsMargins(12, 0, 0, 0);
    allocations->addWidget(label(QStringLiteral("Enter how much of this payment settles each "
                                                "invoice. Blank amounts stay unallocated."),
                                 "allocationHint"));
    // The invoice fields are built once from the saver's inputs. They stay children of the box
    // while it is collapsed, which lets _refuse and _setSaving find them there.
    for (const SupplierPaymentInvoice& invoice : SupplierPaymentRules::openInvoices(
             in.purchases, in.supplierPayments, in.purchaseReturns)) {
        QLineEdit* edit =
            field(allocations, q(SupplierPaymentRules::invoiceLabel(invoice.purchase)),
                  "allocationField");
        edit->setProperty("purchaseId", q(invoice.purchase.id));
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        allocations->addWidget(label(q("Balance Rs " + fixed(invoice.due, 2)), "balanceLine"));
        // The handler needs its own copy of the id: it runs long after the loop, when the invoice
        // reference no longer exists.
        const std::string purchaseId = invoice.purchase.id;
        // Typing writes straight into _allocations under the purchase id, then updates the
        // subtitle. save() sends that map and does not read these fields again, so a new way of
        // filling them must also reach setAllocation.
        connect(edit, &QLineEdit::textChanged, this, [this, purchaseId](const QString& text) {
            SupplierPaymentRules::setAllocation(_allocations, purchaseId, s(text));
            _refresh();
        });
    }
    // Matches the unchecked toggle; from here the toggled handler keeps the two in step.
    _allocationBox->setVisible(false);
    layout->addWidget(_allocationBox);
    _note = field(layout, QStringLiteral("Note optional"), "noteField");
    auto [cancel, saveButton] = dialogActions(layout, QStringLiteral("Save Payment"), "saveButton");
    _cancel = cancel;
    _saveButton = saveButton;
    // Collapsing the box hides the fields but leaves _allocations as it is, so typed amounts still
    // count in the subtitle and are still saved. adjustSize then refits the height, the width
    // being fixed.
    connect(_toggle, &QPushButton::toggled, this, [this](bool open) {
        _allocationBox->setVisible(open);
        _refresh();
        adjustSize();
    });
    connect(_amount, &QLineEdit::textChanged, this, [this] { _refresh(); });
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A click handler cannot await, so the save is detached and runs on after the click returns.
    // save() itself copes with the dialog disappearing meanwhile.
    connect(_saveButton, &QPushButton::clicked, this, [this] {
        auto task = save();
        detach(std::move(task));
    });
    // Gives the toggle its first text, which it has not had until now.
    _refresh();
}

// Rebuilds the toggle's whole text from three things: the arrow for open or closed, the typed
// amount and the allocations. Whatever changes one of them has to call this.
void SupplierPaymentDialog::_refresh() {
    _toggle->setText(QString::fromUtf8(_toggle->isChecked() ? "\u25BE " : "\u25B8 ") +
                     QStringLiteral("Allocate to invoices (optional)    ") +
                     q(SupplierPaymentRules::allocationSubtitle(s(_amount->text()), _allocations)));
}

// Chooses the field by comparing the exact message text, so these strings must stay equal to the
// ones the saver reports. An allocation message that was reworded on one side would be shown under
// the amount instead.
bool SupplierPaymentDialog::_refuse(const std::string& text) {
    QWidget* field = nullptr;
    if (text == "Enter valid invoice allocations." ||
        text == "Allocation exceeds the invoice balance. Review the allocation." ||
        text == "An allocated invoice is no longer available.") {
        // The first allocation typed; the box opens to show it.
        for (auto* edit : _allocationBox->findChildren<QLineEdit*>()) {
            // Blank fields are passed over because they allocate nothing. If no field holds text,
            // the field stays null and no refusal is tied to an input.
            if (!edit->text().trimmed().isEmpty()) {
                field = edit;
                break;
            }
        }
        if (field) {
            // Checking the toggle emits toggled, and that handler shows the box; a field in a
            // collapsed box could not show its refusal. If it is already open, nothing is emitted.
            _toggle->setChecked(true);
        }
    } else if (text != "Unable to save payment. Your entry is kept; please retry.") {
        field = _amount;
    }
    return showFieldRefusal(field, q(text));
}

// Called back by the saver with true and later false. Locking the inputs keeps what is on screen
// equal to the entry that save() already copied.
void SupplierPaymentDialog::_setSaving(bool saving) {
    _saveButton->setText(saving ? QStringLiteral("Saving...") : QStringLiteral("Save Payment"));
    _saveButton->setEnabled(!saving);
    _cancel->setEnabled(!saving);
    // Searches recursively, so it covers the amount, the note and each invoice field, even in a
    // collapsed box.
    for (QWidget* input : findChildren<QLineEdit*>()) {
        input->setEnabled(!saving);
    }
    _mode->setEnabled(!saving);
    _toggle->setEnabled(!saving);
}

// Escape and the window's close button arrive here too, so disabling Cancel alone would not hold
// the dialog open during a save. Once the saver reports that it is no longer saving, closing works
// again.
void SupplierPaymentDialog::reject() {
    if (!_saver->saving()) {
        QDialog::reject();
    }
}

QCoro::Task<void> SupplierPaymentDialog::save() {
    // The dialog may be destroyed while the save is awaited; after the co_await it is reached
    // through this pointer, not through `this`.
    QPointer<SupplierPaymentDialog> self(this);
    // Everything is read from the widgets before the first suspension. The mode is the item's
    // data, such as "upi", and not its visible label.
    SupplierPaymentEntry entry{s(_amount->text()), s(_mode->currentData().toString()),
                               s(_note->text()), _allocations};
    // This local reference keeps the saver alive until the coroutine ends, since _saver goes away
    // with the dialog.
    const std::shared_ptr<SupplierPaymentSaver> saver = _saver;
    auto task = saver->save(std::move(entry));
    std::optional<BillingSupplierPayment> stored = co_await std::move(task);
    // An empty result leaves the dialog open with the entry as typed. On success _payment is set
    // before accept(), so it is ready when the dialog closes.
    if (self && stored) {
        self->_payment = std::move(stored);
        self->accept();
    }
}

QCoro::Task<std::optional<BillingSupplierPayment>> SupplierPaymentDialog::ask(
    QWidget* parent, SupplierPaymentSaver::Inputs inputs, double payable, PartyCommits& commits,
    PartyScreenPorts ports) {
    auto* dialog =
        new SupplierPaymentDialog(std::move(inputs), payable, commits, std::move(ports), parent);
    // payment() is filled just before accept(), so a cancelled dialog yields an empty optional.
    auto task = runDialog(dialog, [](const SupplierPaymentDialog& d) { return d.payment(); });
    co_return co_await std::move(task);
}

// ---- Purchase return

PurchaseReturnDialog::PurchaseReturnDialog(BillingParty supplier,
                                           std::vector<BillingPurchase> purchases,
                                           std::vector<BillingPurchaseReturn> returns,
                                           Timestamp date, PartyScreenPorts ports, QWidget* parent)
    : QDialog(parent),
      _supplier(std::move(supplier)),
      _purchases(std::move(purchases)),
      _returns(std::move(returns)),
      _date(date),
      _ports(std::move(ports)) {
    setObjectName(QStringLiteral("purchaseReturnDialog"));
    setWindowTitle(q("Return to " + _supplier.name));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(boldLabel(windowTitle(), "dialogTitle"));
    std::vector<std::pair<QString, QString>> entries;
    // Entries are added in the order of _purchases, which makes the combo box index an index into
    // that vector. selectPurchase relies on this, so sorting or filtering the entries here would
    // select the wrong purchase.
    for (const BillingPurchase& purchase : _purchases) {
        entries.emplace_back(q(PurchaseReturnFormRules::purchaseChoiceLabel(purchase)),
                             q(purchase.id));
    }
    _purchaseChoice =
        choice(layout, QStringLiteral("Original purchase"), "purchaseChoice", entries);
    _summary = label({}, "summaryLine");
    layout->addWidget(_summary);
    auto* buttons = new QHBoxLayout;
    _all = new QPushButton(QStringLiteral("All"));
    _all->setObjectName(QStringLiteral("allButton"));
    auto* clear = new QPushButton(QStringLiteral("Clear"));
    clear->setObjectName(QStringLiteral("clearButton"));
    buttons->addWidget(_all);
    buttons->addWidget(clear);
    buttons->addStretch();
    layout->addLayout(buttons);
    // A purchase with many lines scrolls inside this area, which takes the spare height, while the
    // refund mode and the buttons stay in view.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    _linesBox = new QWidget;
    _linesLayout = new QVBoxLayout(_linesBox);
    scroll->setWidget(_linesBox);
    layout->addWidget(scroll, 1);
    _refund = choice(layout, QStringLiteral("Refund mode"), "refundChoice",
                     {{QStringLiteral("Adjust supplier due"), QStringLiteral("credit_adjustment")},
                      {QStringLiteral("Cash refund from supplier"), QStringLiteral("cash")},
                      {QStringLiteral("UPI refund from supplier"), QStringLiteral("upi")}});
    _note = field(layout, QStringLiteral("Note optional"), "noteField");
    auto [cancel, saveButton] = dialogActions(layout, QStringLiteral("Save Return"), "saveButton");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, &PurchaseReturnDialog::save);
    connect(_all, &QPushButton::clicked, this, &PurchaseReturnDialog::fillAll);
    connect(clear, &QPushButton::clicked, this, &PurchaseReturnDialog::clearQuantities);
    // initialPurchase may find none; then -1 is selected, which means no purchase throughout this
    // class.
    const auto initial = PurchaseReturnFormRules::initialPurchase(_purchases, _returns);
    selectPurchase(initial ? static_cast<int>(*initial) : -1);
    // Connected last, so an index change during construction cannot run _rebuildLines before the
    // widgets it uses exist, nor build the first lines twice.
    connect(_purchaseChoice, &QComboBox::currentIndexChanged, this,
            &PurchaseReturnDialog::selectPurchase);
}

// Reached from the combo box, which already stands at the index, and from code, where the box must
// be moved first. The index must be -1 or a valid position in _purchases, as it is not checked
// here.
void PurchaseReturnDialog::selectPurchase(int index) {
    _selected = index;
    if (_purchaseChoice->currentIndex() != index) {
        // Without the blocker, moving the box would emit currentIndexChanged and enter this method
        // again, building the lines twice.
        const QSignalBlocker blocker(_purchaseChoice);
        _purchaseChoice->setCurrentIndex(index);
    }
    // The rows are made anew, so quantities typed for the previous purchase are dropped.
    _rebuildLines();
}

void PurchaseReturnDialog::_rebuildLines() {
    // Empties the layout from the front, including the trailing stretch, which has no widget.
    // takeAt hands over the item, hence the delete. The widget is deleted later by the event loop
    // and remains a child of _linesBox until then.
    while (QLayoutItem* item = _linesLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->deleteLater();
        }
        delete item;
    }
    // Drops the pointers to fields that are about to be deleted, before anything can read them.
    _quantities.clear();
    bool anyListed = false;
    if (_selected >= 0) {
        const BillingPurchase& purchase = _purchases[static_cast<std::size_t>(_selected)];
        for (const BillingPurchaseItem& line : purchase.items) {
            const double returnable = PurchaseReturnFormRules::returnable(purchase, line, _returns);
            if (!PurchaseReturnFormRules::listed(returnable)) {
                // The null holds the line's place, so position i means the same line here and in
                // purchase.items. With three lines and the second fully returned, the vector is
                // field, null, field, and _quantityTexts gives for example "2", "", "1".
                _quantities.push_back(nullptr);
                continue;
            }
            anyListed = true;
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("returnLine"));
            auto* rowLayout = new QHBoxLayout(row);
            auto* texts = new QVBoxLayout;
            texts->addWidget(boldLabel(q(line.productName), "lineName"));
            texts->addWidget(
                label(q(PurchaseReturnFormRules::lineLimitText(line, returnable)), "lineLimit"));
            rowLayout->addLayout(texts, 1);
            auto* quantity = new QLineEdit;
            quantity->setObjectName(QStringLiteral("quantityField"));
            quantity->setPlaceholderText(QStringLiteral("Qty"));
            quantity->setAlignment(Qt::AlignRight);
            quantity->setFixedWidth(90);
            quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            connect(quantity, &QLineEdit::textChanged, this, [this] { _refreshTotal(); });
            rowLayout->addWidget(quantity);
            _linesLayout->addWidget(row);
            _quantities.push_back(quantity);
        }
    }
    // With no purchase selected no line is listed either, so the same placeholder fills the area.
    if (!anyListed) {
        auto* empty = new QWidget;
        empty->setObjectName(QStringLiteral("emptyState"));
        auto* emptyLayout = new QVBoxLayout(empty);
        QLabel* title = boldLabel(QStringLiteral("No returnable items"), "emptyTitle");
        title->setAlignment(Qt::AlignCenter);
        QLabel* message = label(
            QStringLiteral("All items from this purchase are already returned."), "emptyText");
        message->setAlignment(Qt::AlignCenter);
        emptyLayout->addWidget(title);
        emptyLayout->addWidget(message);
        _linesLayout->addWidget(empty);
    }
    // Takes the leftover height, so a few rows stay at the top instead of spreading out.
    _linesLayout->addStretch();
    // The lines' Qty fields are reached where they stand: after All and
    // Clear, before the refund mode and Save Return.
    placeInTabOrder(_linesBox);
    _all->setEnabled(anyListed);
    // Comes last because the total is read from the _quantities just built.
    _refreshTotal();
}

// Returns one text per purchase line, in order. An unlisted line gives an empty string, just as a
// blank field does, so the rules can match texts to items by position.
std::vector<std::string> PurchaseReturnDialog::_quantityTexts() const {
    std::vector<std::string> texts;
    for (QLineEdit* edit : _quantities) {
        texts.push_back(edit ? s(edit->text()) : std::string());
    }
    return texts;
}

void PurchaseReturnDialog::_refreshTotal() {
    if (_selected < 0) {
        _summary->clear();
        return;
    }
    const BillingPurchase& purchase = _purchases[static_cast<std::size_t>(_selected)];
    // The total is worked out again from all the texts on each change, so no running sum has to be
    // kept in step.
    const double total =
        PurchaseReturnFormRules::selectedTotal(purchase, _returns, _quantityTexts());
    _summary->setText(q(PurchaseReturnFormRules::summaryLine(purchase, _returns, total)));
}

void PurchaseReturnDialog::fillAll() {
    if (_selected < 0) {
        return;
    }
    const BillingPurchase& purchase = _purchases[static_cast<std::size_t>(_selected)];
    for (std::size_t i = 0; i < purchase.items.size() && i < _quantities.size(); ++i) {
        if (_quantities[i]) {
            // setText emits textChanged when the text differs, and that refreshes the total; no
            // separate call is needed.
            _quantities[i]->setText(q(PurchaseReturnFormRules::fillText(
                PurchaseReturnFormRules::returnable(purchase, purchase.items[i], _returns))));
        }
    }
}

void PurchaseReturnDialog::clearQuantities() {
    for (QLineEdit* edit : _quantities) {
        if (edit) {
            // Clearing a filled field also refreshes the total through textChanged.
            edit->clear();
        }
    }
}

void PurchaseReturnDialog::save() {
    const BillingPurchase* purchase =
        _selected >= 0 ? &_purchases[static_cast<std::size_t>(_selected)] : nullptr;
    // The result holds either a refusal text or the finished return. Nothing is stored here; the
    // caller receives the return from ask(). With no purchase selected the rules are passed a null
    // pointer.
    auto result = PurchaseReturnFormRules::save(_supplier, purchase, _returns, _quantityTexts(),
                                                s(_refund->currentData().toString()),
                                                s(_note->text()), _date, _ports.newId);
    if (auto* message = std::get_if<std::string>(&result)) {
        // The purchase choice, the line over its limit, or the first line.
        QWidget* field = purchase ? nullptr : static_cast<QWidget*>(_purchaseChoice);
        for (std::size_t i = 0; purchase && !field && i < _quantities.size(); ++i) {
            // A refusal about one line is recognised by its opening words, for example "Rice can
            // return only " for a product named Rice. This wording has to match the message of the
            // rules; otherwise the first line is chosen instead.
            const std::string over = i < purchase->items.size()
                                         ? purchase->items[i].productName + " can return only "
                                         : std::string();
            if (!over.empty() && message->rfind(over, 0) == 0 &&
                !_quantities[i]->text().trimmed().isEmpty()) {
                field = _quantities[i];
            }
        }
        if (!field && purchase && !_quantities.empty()) {
            field = _quantities.front();
        }
        refuseField(_ports, field, *message);
        // The dialog stays open with the quantities as typed, so they can be corrected and saved
        // again.
        return;
    }
    // Set before accept(), since ask() reads the result from the dialog once it has closed.
    _result = std::get<BillingPurchaseReturn>(std::move(result));
    accept();
}

QCoro::Task<std::optional<BillingPurchaseReturn>> PurchaseReturnDialog::ask(
    QWidget* parent, BillingParty supplier, std::vector<BillingPurchase> purchases,
    std::vector<BillingPurchaseReturn> returns, Timestamp date, PartyScreenPorts ports) {
    auto* dialog = new PurchaseReturnDialog(std::move(supplier), std::move(purchases),
                                            std::move(returns), date, std::move(ports), parent);
    // Wide, and tall enough that the lines' Qty fields show (it is fitted
    // to a smaller screen when shown).
    dialog->resize(560, 560);
    // purchaseReturn() is still empty when the dialog was cancelled, so the caller gets nothing to
    // store.
    auto task = runDialog(dialog, [](const PurchaseReturnDialog& d) { return d.purchaseReturn(); });
    co_return co_await std::move(task);
}

}  // namespace lumbrisk
