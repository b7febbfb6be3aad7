/*
 * Builds the modal dialogs that ask about payment, split, tip, credit, item discount and saving,
 * and wraps them in coroutines that show a dialog and hand its answer to the awaiting caller.
 * Where a dialog has amounts to type, the field's text is the only state: each edit runs _refresh,
 * which reads the text again and rewrites the preview labels. Submitting passes the raw text to a
 * rules class, which gives back either a message or a typed answer. A message is shown and leaves
 * the dialog open; an answer goes into _answer first and the dialog is finished after that, so
 * whoever is woken by the finish finds it there. Cancel rejects the dialog without touching
 * _answer.
 */
#include "billing/views/payment_dialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>
#include <memory>
#include <tuple>

#include "billing/views/dialog_parts.h"
#include "core/not_an_amount.h"
#include "core/number_text.h"
#include "parties/core/party_forms.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/field_refusal.h"
#include "ui/widgets/form_field.h"
#include "ui/widgets/key_kit.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

namespace {

// A minimum, not a fixed width: long text or a larger font may still widen the dialogs that use
// it. The credit bill and item discount dialogs set their sizes themselves.
constexpr int kDialogWidth = 380;

// The rules classes take std::string, so field text crosses over here, as UTF-8.
std::string s(const QString& text) {
    return text.toStdString();
}

QString rupees(double amount) {
    return qtext(PaymentDialogRules::rupees(amount));
}

// The label has no parent yet. It gets one when it is put in a layout that belongs to a widget, so
// a caller has to place what it is given. The object name is read as Latin-1.
QLabel* label(const char* objectName, const QString& text, const char* role = nullptr) {
    auto* l = new QLabel(text);
    l->setObjectName(QString::fromLatin1(objectName));
    l->setWordWrap(true);
    if (role) {
        setRole(l, role);
    }
    return l;
}

// font() gives the label's font read-only, so a copy is made bold and set back; the other font
// properties stay as they were.
QLabel* boldLabel(const char* objectName, const QString& text) {
    QLabel* l = label(objectName, text);
    QFont font = l->font();
    font.setBold(true);
    l->setFont(font);
    return l;
}

QFrame* framedBox() {
    auto* box = new QFrame;
    box->setFrameShape(QFrame::StyledPanel);
    setRole(box, "card");
    return box;
}

// A money field: its caption above, "Rs " in front of the text.
QLineEdit* moneyField(QVBoxLayout* layout, const char* objectName, const QString& caption,
                      const QString& text) {
    // Made without a name and named on the next line after its field: "cashField" gets a caption
    // called "cashFieldLabel".
    QLabel* title = label("", caption, "fieldLabel");
    title->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("Label"));
    layout->addWidget(title);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Rs ")));
    auto* edit = new QLineEdit(text);
    edit->setObjectName(QString::fromLatin1(objectName));
    // Only a hint to on-screen keyboards. Any text can still be typed or pasted, which is why the
    // dialogs test for text that is no amount before they show a figure.
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    row->addWidget(edit, 1);
    // The row had no owner while it was filled. Adding it here gives the "Rs " label and the edit
    // the parent widget of the outer layout.
    layout->addLayout(row);
    return edit;
}

// Unlike moneyField there is no caption label: the caption is placeholder text and gives way once
// something is typed.
QLineEdit* textField(QVBoxLayout* layout, const char* objectName, const QString& caption) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(objectName));
    edit->setPlaceholderText(caption);
    layout->addWidget(edit);
    return edit;
}

// The action row at the end, the buttons right-aligned 8 pixels apart.
QHBoxLayout* actionRow(QVBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // The stretch has to come before the buttons, as it takes up the free width on their left.
    // Buttons then stand in the order in which they are added.
    row->addStretch();
    layout->addLayout(row);
    return row;
}

QPushButton* cancelButton(QDialog* dialog, QHBoxLayout* row) {
    QPushButton* cancel = dialogButton("cancelButton", QStringLiteral("Cancel"));
    cancel->setFlat(true);
    row->addWidget(cancel);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return cancel;
}

// A refused entry: the message under the field it is about, with the focus
// there; the overlay message when the field has no place for it.
void refuse(const BillingOverlayCallback& overlay, QDialog* dialog, QWidget* field,
            const std::string& message) {
    if (!showFieldRefusal(field, qtext(message))) {
        showBillingOverlay(overlay, dialog, qtext(message));
    }
}

// Takes an edit only when the whole new text is digits with at most two
// decimals; otherwise the field keeps its text.
class DiscountValueValidator final : public QValidator {
public:
    using QValidator::QValidator;
    // There is no Intermediate state. QLineEdit undoes an edit that is Invalid, so acceptsEdit
    // must also let through the half-typed texts on the way to a value. As QLineEdit emits
    // returnPressed only for Acceptable text, whatever can be typed here can also be submitted
    // with Enter.
    State validate(QString& input, int&) const override {
        return ItemDiscountRules::acceptsEdit(s(input)) ? Acceptable : Invalid;
    }
};

}  // namespace

// ---- Tip editor

TipEditor::TipEditor(double billTotal, double initialTip, QWidget* parent)
    : QWidget(parent), _billTotal(billTotal) {
    setObjectName(QStringLiteral("tipEditor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    QFrame* summary = framedBox();
    summary->setObjectName(QStringLiteral("tipSummary"));
    auto* lines = new QVBoxLayout(summary);
    // Adds one caption and value pair to the summary and returns the value label, which _refresh
    // fills later. The value takes the remaining width, so its right alignment lines the figures
    // up at the edge.
    const auto summaryLine = [lines](const QString& caption, const char* valueName,
                                     bool emphasised) {
        auto* row = new QHBoxLayout;
        QLabel* name = label("", caption);
        QLabel* value = label(valueName, {});
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (emphasised) {
            for (QLabel* l : {name, value}) {
                QFont font = l->font();
                font.setBold(true);
                l->setFont(font);
                setRole(l, "accent");
            }
        }
        row->addWidget(name);
        row->addWidget(value, 1);
        lines->addLayout(row);
        return value;
    };
    _total = summaryLine(QStringLiteral("Bill total"), "tipSummaryBillTotal", false);
    _tip = summaryLine(QStringLiteral("Waiter tip"), "tipSummaryTip", false);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    lines->addWidget(divider);
    _payable = summaryLine(QStringLiteral("Payable"), "tipSummaryPayable", true);
    column->addWidget(summary);

    auto* chips = new QHBoxLayout;
    for (const double amount : PaymentDialogRules::kTipChips) {
        // The object name carries the amount without decimals, so a chip of 20 is "tipChip20". The
        // string has to live until dialogButton has read its c_str().
        const std::string name = "tipChip" + fixed(amount, 0);
        QPushButton* chip =
            dialogButton(name.c_str(), qtext(PaymentDialogRules::chipLabel(amount)));
        // A chip replaces the text of the custom field, it does not add to it. The amount is
        // captured by value because the loop variable is gone when the chip is tapped.
        connect(chip, &QPushButton::clicked, this, [this, amount] { setTip(amount); });
        chips->addWidget(chip);
    }
    chips->addStretch();
    column->addLayout(chips);
    _field = moneyField(column, "tipField", QStringLiteral("Custom waiter tip"),
                        qtext(PaymentDialogRules::initialTipText(initialTip)));
    connect(_field, &QLineEdit::textChanged, this, [this] { _refresh(); });
    // The field got its initial text in its constructor, before textChanged was connected, so the
    // labels need this first fill.
    _refresh();
}

// Read from the text at each call; no number is kept beside it. Test the text with isInvalidAmount
// before relying on the result, as _refresh does.
double TipEditor::tipAmount() const {
    return PaymentDialogRules::readAmount(s(_field->text()));
}

void TipEditor::setTip(double amount) {
    _field->setText(qtext(PaymentDialogRules::chipText(amount)));
    // setText emits textChanged only when the text really changes, so this call covers a chip
    // tapped twice. After a real change _refresh runs two times, which does no harm as it only
    // derives labels from the text.
    _refresh();
}

void TipEditor::_refresh() {
    const double tip = tipAmount();
    _total->setText(rupees(_billTotal));
    // Text that is no amount is no tip of 0: the figures say so.
    if (PaymentDialogRules::isInvalidAmount(s(_field->text()))) {
        _tip->setText(QString::fromUtf8(kNotAnAmount));
        _payable->setText(QString::fromUtf8(kNotAnAmount));
        return;
    }
    // A tip below zero shows as zero here. payableTotal is given the tip as read, not the raised
    // one, and applies its own rule to it.
    _tip->setText(rupees(std::max(tip, 0.0)));
    _payable->setText(rupees(PaymentDialogRules::payableTotal(_billTotal, tip)));
}

// ---- Paid payment mode

PaidPaymentDialog::PaidPaymentDialog(PaidPaymentRequest request, BillingOverlayCallback overlay,
                                     QWidget* parent)
    : QDialog(parent), _request(request), _overlay(std::move(overlay)) {
    setObjectName(QStringLiteral("paidPaymentDialog"));
    takeEnterOnlyOnChosenButtons(this);
    setMinimumWidth(kDialogWidth);
    setWindowTitle(QStringLiteral("Payment received by?"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(boldLabel("dialogTitle", windowTitle()));
    // The editor is made only when tips are enabled. submit tests _tips for this before it reads a
    // tip or looks for a field to put a message under.
    if (_request.tipsEnabled) {
        _tips = new TipEditor(_request.billTotal, _request.initialTip);
        layout->addWidget(_tips);
    } else {
        layout->addWidget(
            label("paymentHint", QStringLiteral("Choose how the payment was received.")));
    }
    auto* modes = new QHBoxLayout;
    QPushButton* cash = dialogButton("cashButton", QStringLiteral("Cash"), true);
    QPushButton* upi = dialogButton("upiButton", QStringLiteral("UPI / Split"));
    modes->addWidget(cash);
    modes->addWidget(upi);
    layout->addLayout(modes);
    connect(cash, &QPushButton::clicked, this, [this] { submit("cash"); });
    // The button stands for a split too but sends "upi". submit compares the mode in the answer
    // with that very word to decide whether the dialog stays shown.
    connect(upi, &QPushButton::clicked, this, [this] { submit("upi"); });
    cancelButton(this, actionRow(layout));
}

void PaidPaymentDialog::submit(const std::string& mode) {
    if (_upForSplit) {
        // Answered; the split over it takes what follows.
        return;
    }
    // Without an editor the tip text is empty. tipsEnabled goes along with it, so the rules can
    // tell that case from a field the cashier has emptied.
    const std::string tipText = _tips ? s(_tips->field()->text()) : std::string();
    auto result = PaymentDialogRules::submitPaidPayment(mode, _request.tipsEnabled, tipText);
    // The result holds either a message, which means refused, or the choice. Returning here leaves
    // the dialog open with its text as typed.
    if (const auto* message = std::get_if<std::string>(&result)) {
        refuse(_overlay, this, _tips ? _tips->field() : nullptr, *message);
        return;
    }
    _answer = std::get<PaidPaymentChoice>(result);
    if (_staysUpForSplit && _answer->mode == "upi") {
        // Finished as an accepted dialog is, but still shown.
        _upForSplit = true;
        // accept() would hide the dialog, so its result and its two signals are given by hand.
        // _answer and _upForSplit are set before the signals because a slot, or a coroutine
        // resumed by them, may read both at once. A later tap on Cash or UPI ends at the test at
        // the top of submit.
        setResult(QDialog::Accepted);
        emit accepted();
        emit finished(QDialog::Accepted);
        return;
    }
    accept();
}

// ---- UPI split

UpiSplitDialog::UpiSplitDialog(UpiSplitRequest request, BillingOverlayCallback overlay,
                               QWidget* parent)
    : QDialog(parent), _request(std::move(request)), _overlay(std::move(overlay)) {
    setObjectName(QStringLiteral("upiSplitDialog"));
    takeEnterOnlyOnChosenButtons(this);
    setMinimumWidth(kDialogWidth);
    setWindowTitle(qtext(_request.title));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(boldLabel("dialogTitle", windowTitle()));
    layout->addWidget(
        boldLabel("payableLine", qtext(_request.totalLabel + ": ") + rupees(_request.payable)));
    // Starts at "0" rather than empty, so the first preview already has a readable cash part.
    _cash = moneyField(layout, "cashField", qtext(_request.cashLabel), QStringLiteral("0"));
    // The caption is a separate label that is not tied to the field, so the field carries the
    // caption itself for screen readers.
    _cash->setAccessibleName(qtext(_request.cashLabel));
    // The cash part is what a cashier types first: the "0" goes at the
    // first key.
    _cash->setFocus();
    _cash->selectAll();
    QFrame* box = framedBox();
    auto* row = new QHBoxLayout(box);
    row->addWidget(boldLabel("upiLabel", qtext(_request.upiLabel)));
    _upi = label("upiPartValue", {});
    _upi->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(_upi, 1);
    layout->addWidget(box);
    layout->addWidget(label("splitHint", qtext(_request.hint), "muted"));
    QHBoxLayout* actions = actionRow(layout);
    cancelButton(this, actions);
    QPushButton* proceed = dialogButton("continueButton", QStringLiteral("Continue"), true);
    actions->addWidget(proceed);
    connect(proceed, &QPushButton::clicked, this, &UpiSplitDialog::submit);
    connect(_cash, &QLineEdit::textChanged, this, [this] { _refresh(); });
    // _refresh writes to _upi and reads _cash, so it can run only once both are built. The
    // starting "0" was set before the connection and has sent no signal.
    _refresh();
}

void UpiSplitDialog::_refresh() {
    const std::string cash = s(_cash->text());
    // Unreadable cash must not show as if it were a cash part of zero, so the words for "not an
    // amount" take the place of the UPI figure. upiPart is worked out only from readable text.
    _upi->setText(PaymentDialogRules::isInvalidAmount(cash)
                      ? QString::fromUtf8(kNotAnAmount)
                      : rupees(PaymentDialogRules::upiPart(_request.payable,
                                                           PaymentDialogRules::readAmount(cash))));
}

void UpiSplitDialog::submit() {
    // The text goes to the rules, not the number read from it, so unreadable text can be refused
    // instead of being taken for some amount. The rules read it again and do not depend on the
    // preview.
    auto result = PaymentDialogRules::submitUpiSplit(_request, s(_cash->text()));
    if (const auto* message = std::get_if<std::string>(&result)) {
        refuse(_overlay, this, _cash, *message);
        return;
    }
    _answer = std::get<PaymentSplit>(result);
    accept();
}

// ---- Waiter tip

WaiterTipAmountDialog::WaiterTipAmountDialog(WaiterTipInputs request,
                                             BillingOverlayCallback overlay, QWidget* parent)
    : QDialog(parent), _overlay(std::move(overlay)) {
    setObjectName(QStringLiteral("waiterTipDialog"));
    takeEnterOnlyOnChosenButtons(this);
    setMinimumWidth(kDialogWidth);
    setWindowTitle(qtext(request.title));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(boldLabel("dialogTitle", windowTitle()));
    // The request is not kept: the editor takes its own copies of the total and the current tip.
    // The total serves the preview only, and submit judges nothing but the text of the field.
    _tips = new TipEditor(request.billTotal, request.currentTip);
    layout->addWidget(_tips);
    layout->addWidget(label(
        "tipNote", QStringLiteral("Tip is kept separate from sales and stock reports."), "muted"));
    QHBoxLayout* actions = actionRow(layout);
    cancelButton(this, actions);
    QPushButton* confirm = dialogButton("confirmButton", qtext(request.confirmLabel), true);
    actions->addWidget(confirm);
    connect(confirm, &QPushButton::clicked, this, &WaiterTipAmountDialog::submit);
}

void WaiterTipAmountDialog::submit() {
    auto result = PaymentDialogRules::submitWaiterTip(s(_tips->field()->text()));
    if (const auto* message = std::get_if<std::string>(&result)) {
        refuse(_overlay, this, _tips->field(), *message);
        return;
    }
    // A tip of 0 is an answer like any other. Callers have to test the optional itself, not the
    // number in it.
    _answer = std::get<double>(result);
    accept();
}

// ---- Credit bill

CreditBillDialog::CreditBillDialog(CreditBillRequest request, BillingOverlayCallback overlay,
                                   std::function<std::string()> newId, QWidget* parent)
    : QDialog(parent),
      _request(std::move(request)),
      _overlay(std::move(overlay)),
      _newId(std::move(newId)) {
    setObjectName(QStringLiteral("creditBillDialog"));
    takeEnterOnlyOnChosenButtons(this);
    setWindowTitle(QStringLiteral("Credit bill borrower"));
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(boldLabel("dialogTitle", windowTitle()));
    // Only the fields scroll. The title above and the action row, which is added to the outer
    // layout further down, stay in view on a short screen.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    layout->addWidget(
        boldLabel("billTotalLine", QStringLiteral("Bill total ") + rupees(_request.billTotal)));
    // With no borrowers on record the search field, list and labels are not built. _refilter,
    // _refusedField and save test _list or _search for that case, and new code using these widgets
    // has to do the same.
    if (!_request.borrowers.empty()) {
        layout->addWidget(boldLabel("searchHeading", QStringLiteral("Search existing borrower")));
        _search = textField(layout, "searchField", QStringLiteral("Search by name or mobile"));
        _search->addAction(QIcon::fromTheme(QStringLiteral("edit-find")),
                           QLineEdit::LeadingPosition);
        _list = new QListWidget;
        _list->setObjectName(QStringLiteral("borrowerList"));
        _list->setMaximumHeight(180);
        layout->addWidget(_list);
        _noMatch = label("noMatch", QStringLiteral("No borrower found. Add a new borrower below."));
        layout->addWidget(_noMatch);
        _selected = boldLabel("selectedBorrower", {});
        layout->addWidget(_selected);
        connect(_search, &QLineEdit::textChanged, this, [this] { _refilter(); });
        connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            // selectBorrower redraws the list and thereby deletes the clicked item. The id is
            // copied out before the call, and the item must not be used after it.
            selectBorrower(s(item->data(Qt::UserRole).toString()));
        });
        // A row chosen by keys is chosen as a tap chooses it.
        answerRowKeys(_list, [this](const QModelIndex& row) {
            selectBorrower(s(row.data(Qt::UserRole).toString()));
        });
        connect(_list, &QListWidget::currentItemChanged, this, [this] { _highlightKeyedRow(); });
        // The filter catches the moment the list gets the focus. The current row does not change
        // then, so currentItemChanged alone would not bring up the highlight.
        _list->installEventFilter(this);
    }
    layout->addWidget(boldLabel("newHeading", QStringLiteral("Add new borrower")));
    _name = textField(layout, "nameField", QStringLiteral("Borrower name"));
    _phone = textField(layout, "phoneField", QStringLiteral("Mobile number optional"));
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // Watched for a press of the mouse, which gives up the borrower picked in the list; see
    // eventFilter.
    _name->installEventFilter(this);
    _phone->installEventFilter(this);

    layout->addWidget(boldLabel("paidNowHeading", QStringLiteral("Paid now optional")));
    _paidNow = moneyField(layout, "paidNowField", QStringLiteral("Paid now"), {});
    QFrame* box = framedBox();
    auto* boxLines = new QVBoxLayout(box);
    _received = label("receivedLine", {});
    _due = label("dueLine", {});
    boxLines->addWidget(_received);
    boxLines->addWidget(_due);
    layout->addWidget(box);

    // The mode buttons and the split fields each sit in a widget of their own, so that _refresh
    // can show or hide the whole group with one call.
    _modeRow = new QWidget;
    auto* modeLayout = new QHBoxLayout(_modeRow);
    modeLayout->setContentsMargins(0, 0, 0, 0);
    _modes = new QButtonGroup(this);
    _modes->setExclusive(true);
    for (const auto& [value, text, name] :
         {std::tuple{"cash", "Cash", "modeCash"}, std::tuple{"upi", "UPI", "modeUpi"},
          std::tuple{"split", "Split", "modeSplit"}}) {
        QPushButton* segment = dialogButton(name, QString::fromLatin1(text));
        segment->setCheckable(true);
        setRole(segment, "tab");
        // _mode is a std::string, so this compares the text and not the pointers. The same three
        // words are compared in setMode and _refresh.
        segment->setChecked(_mode == value);
        _modes->addButton(segment);
        modeLayout->addWidget(segment);
        const std::string mode = value;
        connect(segment, &QPushButton::clicked, this, [this, mode] { setMode(mode); });
    }
    modeLayout->addStretch();
    layout->addWidget(_modeRow);
    _splitBox = new QWidget;
    auto* splitLayout = new QVBoxLayout(_splitBox);
    splitLayout->setContentsMargins(0, 0, 0, 0);
    _splitCash =
        moneyField(splitLayout, "splitCashField", QStringLiteral("Cash part"), QStringLiteral("0"));
    _splitUpi = label("splitUpiLine", {});
    splitLayout->addWidget(_splitUpi);
    layout->addWidget(_splitBox);
    layout->addStretch();

    connect(_paidNow, &QLineEdit::textChanged, this, [this] { _refresh(); });
    connect(_splitCash, &QLineEdit::textChanged, this, [this] { _refresh(); });
    QHBoxLayout* actions = actionRow(outer);
    cancelButton(this, actions);
    QPushButton* saveButton = dialogButton("saveButton", QStringLiteral("Save Credit"), true);
    actions->addWidget(saveButton);
    connect(saveButton, &QPushButton::clicked, this, &CreditBillDialog::save);
    // The shorter height is for the form without the search section.
    resize(440, _request.borrowers.empty() ? 500 : 660);
    // The list is still empty here; _refilter fills it and settles which of the list and the "no
    // match" line shows.
    if (_list) {
        _refilter();
    }
    _refresh();
}

bool CreditBillDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only noted, not consumed: both branches fall through to the base class, so the list still
    // takes its focus and a pressed field still gets its cursor.
    if (watched == _list && event->type() == QEvent::FocusIn) {
        _highlightKeyedRow();
    }
    // A tap on a new borrower field gives up the picked tile.
    if ((watched == _name || watched == _phone) && event->type() == QEvent::MouseButtonPress &&
        _selectedId) {
        // A typed new borrower takes the place of the picked one, and the redraw removes the tick
        // from the list. Only a mouse press does this; reaching the field with Tab leaves the pick
        // as it is.
        _selectedId.reset();
        _refilter();
    }
    return QDialog::eventFilter(watched, event);
}

void CreditBillDialog::_highlightKeyedRow() {
    highlightKeyedRow(_list);
}

// The other half of the exchange between picking and typing: a pick empties the fields of a new
// borrower. In a dialog built without a list, _refilter drops the id again at once.
void CreditBillDialog::selectBorrower(const std::string& id) {
    _selectedId = id;
    _name->clear();
    _phone->clear();
    _refilter();
}

void CreditBillDialog::setMode(const std::string& mode) {
    _mode = mode;
    for (QAbstractButton* button : _modes->buttons()) {
        const std::string name = s(button->objectName());
        // In an exclusive group the checked button ignores setChecked(false). Going from cash to
        // UPI, the call on modeCash does nothing and the one on modeUpi then unchecks it. The
        // buttons are told apart by object name, so these names have to match those given in the
        // constructor. A mode that matches none would leave the former segment checked.
        button->setChecked((mode == "cash" && name == "modeCash") ||
                           (mode == "upi" && name == "modeUpi") ||
                           (mode == "split" && name == "modeSplit"));
    }
    _refresh();
}

void CreditBillDialog::_refilter() {
    if (!_list) {
        _selectedId.reset();
        return;
    }
    _filtered = BorrowerPickerRules::filtered(_request.borrowers, s(_search->text()));
    // The pick is settled against the filtered rows before any item is drawn, so the tick, the
    // "Selected" line and _selectedId agree.
    _selectedId = BorrowerPickerRules::keptSelection(_selectedId, _filtered);
    // The keyboard's place in the list survives the redraw.
    const QListWidgetItem* was = _list->currentItem();
    // Kept as an id and not as an item, because clear() deletes the items.
    const QString current = was ? was->data(Qt::UserRole).toString() : QString();
    _list->clear();
    std::string selectedName;
    for (const BillingParty& party : _filtered) {
        const bool selected = _selectedId == party.id;
        if (selected) {
            selectedName = party.name;
        }
        // The name stands over the phone number. A picked party without a number reads as its
        // name, then "No mobile number" and a tick. Giving _list as the parent also adds the item
        // to it.
        auto* item = new QListWidgetItem(
            qtext(party.name + "\n" + (party.phone.empty() ? "No mobile number" : party.phone) +
                  (selected ? "  \u2714" : "")),
            _list);
        item->setData(Qt::UserRole, qtext(party.id));
        item->setSelected(selected);
        if (!current.isEmpty() && item->data(Qt::UserRole).toString() == current) {
            // NoUpdate moves the current row only. The plain overload would select it as well, and
            // save takes a current row that is selected for the cashier's choice.
            _list->setCurrentItem(item, QItemSelectionModel::NoUpdate);
        }
    }
    _list->setVisible(!_filtered.empty());
    _noMatch->setVisible(_filtered.empty());
    // With nothing picked the text ends after "Selected: ", but the next line hides the label
    // then.
    _selected->setText(qtext("Selected: " + selectedName));
    _selected->setVisible(_selectedId.has_value());
}

void CreditBillDialog::_refresh() {
    const QString notAnAmount = QString::fromUtf8(kNotAnAmount);
    const bool paidUnreadable = PaymentDialogRules::isInvalidAmount(s(_paidNow->text()));
    const double paid = PaymentDialogRules::readAmount(s(_paidNow->text()));
    // An amount below zero counts as nothing received: -5 gives 0, which hides the mode row and
    // the split box below. dueAmount is given the amount as read instead.
    const double received = std::max(paid, 0.0);
    _received->setText(QStringLiteral("Received now: ") +
                       (paidUnreadable ? notAnAmount : rupees(received)));
    _due->setText(QStringLiteral("Remaining due: ") +
                  (paidUnreadable
                       ? notAnAmount
                       : rupees(PaymentDialogRules::dueAmount(_request.billTotal, paid))));
    _modeRow->setVisible(received > 0);
    // _mode is kept while nothing is received. A cashier who chose Split and clears the amount
    // finds the split box again on typing a new one.
    _splitBox->setVisible(received > 0 && _mode == "split");
    const std::string splitCash = s(_splitCash->text());
    // The split divides what is paid now, not the bill total, so received is passed where the UPI
    // split dialog passes the payable. The line is kept up to date while its box is hidden too.
    _splitUpi->setText(QStringLiteral("UPI part: ") +
                       (PaymentDialogRules::isInvalidAmount(splitCash)
                            ? notAnAmount
                            : rupees(PaymentDialogRules::upiPart(
                                  received, PaymentDialogRules::readAmount(splitCash)))));
}

// Finds the field by comparing the message with the constants of the rules. A message not listed
// here, a newly added one included, lands under the paid-now field.
QWidget* CreditBillDialog::_refusedField(const std::string& message) const {
    using R = PaymentDialogRules;
    // Asking to pick a borrower makes sense at the search field only when there is one. Without it
    // the same message goes to the name field below.
    if (message == R::kSelectBorrower && _search) {
        return _search;
    }
    if (message == R::kEnterBorrowerName || message == R::kSelectBorrower) {
        return _name;
    }
    if (message == R::kCashPartAbovePaidNow || message == R::kInvalidCash) {
        return _splitCash;
    }
    return _paidNow;
}

void CreditBillDialog::save() {
    // The row the cashier moved to with the keys (highlighted) counts as
    // chosen; the confirmation that follows names the borrower.
    if (!_selectedId && _list) {
        const QListWidgetItem* item = _list->currentItem();
        // Being current is not enough: _refilter can restore a current row without selecting it,
        // just to keep the place of the keys. Only a row that is also selected counts.
        if (item && item->isSelected()) {
            _selectedId = s(item->data(Qt::UserRole).toString());
            // Draws the tick and the "Selected" line, which stay visible if the rules refuse the
            // entry. It deletes the items, so item must not be used from here on.
            _refilter();
        }
    }
    // Entries go in as typed, the picked id beside the name and phone of a new borrower. _newId is
    // handed on rather than called, which leaves the making of an id to the rules.
    auto result = PaymentDialogRules::submitCreditBill(_request, _selectedId, s(_name->text()),
                                                       s(_phone->text()), s(_paidNow->text()),
                                                       _mode, s(_splitCash->text()), _newId);
    if (const auto* message = std::get_if<std::string>(&result)) {
        refuse(_overlay, this, _refusedField(*message), *message);
        return;
    }
    _answer = std::get<CreditBillSelection>(std::move(result));
    accept();
}

// ---- Item discount

ItemDiscountDialog::ItemDiscountDialog(ItemDiscountInputs inputs, QWidget* parent)
    : QDialog(parent),
      _inputs(std::move(inputs)),
      _type(ItemDiscountRules::initialType(_inputs.discountType)) {
    // _type was initialised from the member _inputs, since the parameter had been moved from by
    // then. This needs _inputs to be declared before _type in the class.
    setObjectName(QStringLiteral("itemDiscountDialog"));
    setWindowTitle(QStringLiteral("Item discount"));
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(boldLabel("dialogTitle", windowTitle()));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setFixedWidth(360);
    auto* layout = new QVBoxLayout(content);
    scroll->setWidget(content);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Leaves room for the vertical bar beside the fixed content: with a bar 15 wide the minimum is
    // 360 + 15 = 375. Without that room the bar would cover the right edge, and the horizontal bar
    // is switched off.
    scroll->setMinimumWidth(content->width() + scroll->verticalScrollBar()->sizeHint().width());
    outer->addWidget(scroll, 1);

    QLabel* name = boldLabel("itemName", qtext(_inputs.productName));
    QFont big = name->font();
    // A quarter larger than the normal text: 10 points become 12.5.
    big.setPointSizeF(big.pointSizeF() * 1.25);
    name->setFont(big);
    layout->addWidget(name);
    layout->addWidget(
        label("discountScope",
              QStringLiteral("This bill only. Product price and stock quantity stay unchanged.")));
    layout->addWidget(label("discountTypeLabel", QStringLiteral("Discount type"), "fieldLabel"));
    _typeChoice = new QComboBox;
    _typeChoice->setObjectName(QStringLiteral("discountTypeChoice"));
    // The item data holds the word the rules work with, so the visible text can change freely. The
    // order matters: the index set below takes 0 for amount and 1 for percent.
    _typeChoice->addItem(QStringLiteral("Amount"), QStringLiteral("amount"));
    _typeChoice->addItem(QStringLiteral("Percentage (%)"), QStringLiteral("percent"));
    _typeChoice->setCurrentIndex(_type == "percent" ? 1 : 0);
    layout->addWidget(_typeChoice);
    _valueLabel = label("discountValueLabel", {}, "fieldLabel");
    layout->addWidget(_valueLabel);
    _value = new QLineEdit(qtext(ItemDiscountRules::initialText(_inputs.discountValue)));
    _value->setObjectName(QStringLiteral("discountValueField"));
    _value->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Set after the initial text, so that text is not checked when it is put in. The field owns
    // the validator.
    _value->setValidator(new DiscountValueValidator(_value));
    layout->addWidget(_value);
    _error = label("discountError", {}, "error");
    _error->hide();
    layout->addWidget(_error);
    _before = label("previewBefore", {});
    _discount = label("previewDiscount", {});
    _after = boldLabel("previewAfter", {});
    for (QLabel* line : {_before, _discount, _after}) {
        layout->addWidget(line);
    }
    layout->addWidget(label("discountNote",
                            QStringLiteral("Any bill discount applies afterwards. A fixed amount "
                                           "stays fixed when quantity changes."),
                            "muted"));

    QHBoxLayout* actions = actionRow(outer);
    cancelButton(this, actions);
    // Removal is offered only where the item already has a discount.
    if (_inputs.discountValue > 0) {
        QPushButton* remove =
            dialogButton("removeDiscountButton", QStringLiteral("Remove discount"));
        actions->addWidget(remove);
        connect(remove, &QPushButton::clicked, this, [this] {
            // Removing is answered as a fixed amount of 0, whatever type is chosen. It bypasses
            // submit, so text in the field that would be refused does not stand in the way.
            _answer = ItemDiscountChoice{"amount", 0};
            accept();
        });
    }
    QPushButton* apply = dialogButton("applyButton", QStringLiteral("Apply"), true);
    actions->addWidget(apply);
    connect(apply, &QPushButton::clicked, this, &ItemDiscountDialog::submit);
    // Enter in the field applies the discount. This dialog does not call
    // takeEnterOnlyOnChosenButtons as the other dialog classes here do.
    connect(_value, &QLineEdit::returnPressed, this, &ItemDiscountDialog::submit);
    connect(_value, &QLineEdit::textChanged, this, [this] {
        // A message about the former text would be wrong for the new one, so each edit takes it
        // away. A change of type does the same.
        _error->clear();
        _error->hide();
        _refresh();
    });
    connect(_typeChoice, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The typed text stays when the type changes and is read anew: a 10 entered as an amount
        // becomes 10 percent. The preview has to follow at once.
        _type = s(_typeChoice->itemData(index).toString());
        _error->clear();
        _error->hide();
        _refresh();
    });
    _refresh();
    // Measured after _refresh, when the labels have their texts. The width follows the content and
    // the height is fixed at 560, with the scroll area taking up the difference.
    resize(sizeHint().width(), 560);
    focusSoon(_value);
}

void ItemDiscountDialog::_refresh() {
    // The raw text goes to the rules for both the discount and the result, so the two lines are
    // worked out from the same entry. The line before the discount depends on the gross alone.
    const std::string text = s(_value->text());
    _valueLabel->setText(qtext(ItemDiscountRules::valueLabel(_type)));
    _before->setText(qtext(ItemDiscountRules::beforeLine(_inputs.gross)));
    _discount->setText(qtext(ItemDiscountRules::discountLine(_type, _inputs.gross, text)));
    _after->setText(qtext(ItemDiscountRules::afterLine(_type, _inputs.gross, text)));
}

void ItemDiscountDialog::submit() {
    auto result = ItemDiscountRules::submit(_type, _inputs.gross, s(_value->text()));
    if (const auto* message = std::get_if<std::string>(&result)) {
        // The message goes into the dialog's own error label, not through refuse. The label stays
        // until the next edit or change of type.
        _error->setText(qtext(*message));
        _error->show();
        return;
    }
    _answer = std::get<ItemDiscountChoice>(result);
    accept();
}

// ---- Save confirmation

SaveBillConfirmationDialog::SaveBillConfirmationDialog(SaveBillConfirmation confirmation,
                                                       QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("saveBillConfirmation"));
    takeEnterOnlyOnChosenButtons(this);
    setMinimumWidth(kDialogWidth);
    setWindowTitle(qtext(confirmation.title));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(boldLabel("dialogTitle", windowTitle()));
    layout->addWidget(boldLabel("confirmHeading", qtext(confirmation.heading)));
    for (const std::string& line : confirmation.lines) {
        // Every line gets the same object name, so a lookup for a single "confirmLine" finds only
        // one of them.
        layout->addWidget(label("confirmLine", qtext(line)));
    }
    if (!confirmation.note.empty()) {
        layout->addWidget(label("confirmNote", qtext(confirmation.note), "muted"));
    }
    QHBoxLayout* actions = actionRow(layout);
    cancelButton(this, actions);
    // One button serves both kinds of bill. Only its wording changes with paid; the answer is
    // saveOnly in either case.
    QPushButton* saveOnly = dialogButton(
        "saveOnlyButton",
        confirmation.paid ? QStringLiteral("Save Paid") : QStringLiteral("Save Credit"), true);
    actions->addWidget(saveOnly);
    connect(saveOnly, &QPushButton::clicked, this, [this] {
        _answer = BillSaveAction::saveOnly;
        accept();
    });
    // Printing is offered for a paid bill only, so a credit confirmation cannot answer
    // saveAndPrint.
    if (confirmation.paid) {
        QPushButton* print =
            dialogButton("saveAndPrintButton", QStringLiteral("Save & Print"), true);
        print->setIcon(QIcon::fromTheme(QStringLiteral("document-print")));
        actions->addWidget(print);
        connect(print, &QPushButton::clicked, this, [this] {
            _answer = BillSaveAction::saveAndPrint;
            accept();
        });
    }
}

// ---- Openers

QCoro::Task<std::optional<PaidPaymentChoice>> askPaidPayment(QWidget* parent,
                                                             PaidPaymentRequest request,
                                                             BillingOverlayCallback overlay,
                                                             QPointer<QDialog>* upForSplit) {
    auto* dialog = new PaidPaymentDialog(request, std::move(overlay), parent);
    // Watches the dialog across the wait. If it has been deleted by the time the coroutine
    // resumes, the pointer is null and the dialog is not asked about the split.
    QPointer<PaidPaymentDialog> asked(dialog);
    if (upForSplit) {
        // Has to be set before the dialog runs, since submit reads it when UPI is chosen.
        dialog->staysUpForSplit();
    }
    auto running = runModalDialog<PaidPaymentDialog, PaidPaymentChoice>(dialog);
    std::optional<PaidPaymentChoice> answer = co_await running;
    if (asked && asked->upForSplit()) {
        *upForSplit = asked.data();
    }
    co_return answer;
}

// Requests and callbacks are taken by value here and in the other openers. A coroutine keeps such
// parameters in its own frame, whereas a reference to a caller's temporary could dangle after the
// first wait.
QCoro::Task<std::optional<PaymentSplit>> askUpiSplit(QWidget* parent, UpiSplitRequest request,
                                                     BillingOverlayCallback overlay) {
    auto* dialog = new UpiSplitDialog(std::move(request), std::move(overlay), parent);
    auto running = runModalDialog<UpiSplitDialog, PaymentSplit>(dialog);
    std::optional<PaymentSplit> answer = co_await running;
    co_return answer;
}

QCoro::Task<std::optional<double>> askWaiterTip(QWidget* parent, WaiterTipInputs request,
                                                BillingOverlayCallback overlay) {
    auto* dialog = new WaiterTipAmountDialog(std::move(request), std::move(overlay), parent);
    auto running = runModalDialog<WaiterTipAmountDialog, double>(dialog);
    std::optional<double> answer = co_await running;
    co_return answer;
}

QCoro::Task<std::optional<CreditBillSelection>> askCreditBill(QWidget* parent,
                                                              CreditBillRequest request,
                                                              BillingOverlayCallback overlay,
                                                              std::function<std::string()> newId) {
    auto* dialog =
        new CreditBillDialog(std::move(request), std::move(overlay), std::move(newId), parent);
    auto running = runModalDialog<CreditBillDialog, CreditBillSelection>(dialog);
    std::optional<CreditBillSelection> answer = co_await running;
    co_return answer;
}

QCoro::Task<std::optional<ItemDiscountChoice>> askItemDiscount(QWidget* parent,
                                                               ItemDiscountInputs inputs) {
    auto* dialog = new ItemDiscountDialog(std::move(inputs), parent);
    auto running = runModalDialog<ItemDiscountDialog, ItemDiscountChoice>(dialog);
    std::optional<ItemDiscountChoice> answer = co_await running;
    co_return answer;
}

QCoro::Task<std::optional<BillSaveAction>> askSaveBillConfirmation(
    QWidget* parent, SaveBillConfirmation confirmation) {
    auto* dialog = new SaveBillConfirmationDialog(std::move(confirmation), parent);
    auto running = runModalDialog<SaveBillConfirmationDialog, BillSaveAction>(dialog);
    std::optional<BillSaveAction> answer = co_await running;
    co_return answer;
}

// There is nothing to answer, so a plain QDialog is built in place and the wait is only for its
// end. It has a single button, as the bill is already saved and there is nothing to cancel.
QCoro::Task<void> showSavedPaidPrintFailureDialog(QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("savedPrintFailureDialog"));
    dialog->setMinimumWidth(kDialogWidth);
    dialog->setWindowTitle(QStringLiteral("Bill saved; receipt not printed"));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(boldLabel("dialogTitle", dialog->windowTitle()));
    layout->addWidget(
        label("failureText", QStringLiteral("The paid bill and stock changes are already saved. "
                                            "Open Bills and reprint this saved bill. Do not "
                                            "create it again.")));
    QHBoxLayout* actions = actionRow(layout);
    QPushButton* ok = dialogButton("okButton", QStringLiteral("OK"), true);
    actions->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    // The dialog deletes itself once closed, so the pointer must not be used after the wait below.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    showInWindow(dialog);
    auto finished = dialogFinished(dialog);
    co_await finished;
}

}  // namespace lumbrisk
