/*
 * Builds the modal dialogs that add or edit a billing party, pick a borrower, take collections,
 * pay suppliers, record purchase returns and show a party's ledger. They share one path: ask()
 * creates the dialog on the heap, runDialog() opens it and waits, a save or a click stores a
 * result member and then calls accept(), and runDialog() reads that member before scheduling the
 * dialog for deletion. The form dialogs hand their raw texts to rules classes that give back a
 * finished record or a message; a message leaves the dialog open for another try. Rejecting a
 * dialog yields an empty optional.
 */
#include "parties/party_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "async/detach.h"
#include "core/money.h"
#include "core/number_text.h"
#include "dashboard/dashboard_formats.h"
#include "dashboard/dashboard_share_texts.h"
#include "ui/dialog_awaiters.h"
#include "ui/qt_text.h"

namespace lumbrisk {
namespace {

// Converts from UTF-8, the encoding fromStdString() assumes, so names with non-ASCII letters and
// the check mark in the borrower list survive.
QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// The inverse of q(), also UTF-8. An id stored in a widget through q() and read back through s()
// therefore compares equal to the original.
std::string s(const QString& text) {
    return text.toStdString();
}

// The object name is the handle by which style sheets and findChild() reach the label. Without a
// parent the label belongs to nobody until it is added to a layout that sits on a widget.
QLabel* label(const QString& text, const char* objectName, QWidget* parent = nullptr) {
    auto* result = new QLabel(text, parent);
    result->setObjectName(QString::fromLatin1(objectName));
    result->setWordWrap(true);
    return result;
}

QLabel* boldLabel(const QString& text, const char* objectName) {
    QLabel* result = label(text, objectName);
    // font() returns the label's current font, so a copy is changed and set back; family and size
    // stay as they were.
    QFont font = result->font();
    font.setBold(true);
    result->setFont(font);
    return result;
}

// A labelled line edit: the label above the field.
QLineEdit* field(QVBoxLayout* layout, const QString& caption, const char* objectName,
                 const QString& text = {}) {
    // The caption's object name is derived from the field's, so "nameField" gets a caption called
    // "nameFieldLabel". The temporary string behind c_str() lives until the end of this statement,
    // and label() has copied it into a QString by then.
    layout->addWidget(label(caption, (std::string(objectName) + "Label").c_str()));
    auto* edit = new QLineEdit(text);
    edit->setObjectName(QString::fromLatin1(objectName));
    layout->addWidget(edit);
    return edit;
}

// Each entry pairs the visible text with a stored value. Callers read the value through
// currentData(), so "Cash" can be reworded without changing the "cash" that reaches the rules. The
// first entry added becomes the current one, which makes the order of the list decide the default.
QComboBox* choice(QVBoxLayout* layout, const QString& caption, const char* objectName,
                  const std::vector<std::pair<QString, QString>>& entries) {
    layout->addWidget(label(caption, (std::string(objectName) + "Label").c_str()));
    auto* box = new QComboBox;
    box->setObjectName(QString::fromLatin1(objectName));
    for (const auto& [text, value] : entries) {
        box->addItem(text, value);
    }
    layout->addWidget(box);
    return box;
}

// "Cancel" and the filled main button, at the end of the layout.
std::pair<QPushButton*, QPushButton*> dialogActions(QVBoxLayout* layout, const QString& mainLabel,
                                                    const char* mainName) {
    // Returns the two buttons unconnected as {cancel, main}; each dialog wires them itself.
    // Callers unpack the pair by position, so swapping the order would swap the two actions
    // without a compile error.
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* main = new QPushButton(mainLabel);
    main->setObjectName(QString::fromLatin1(mainName));
    // Makes Enter press the main button, also while the focus is in a line edit.
    main->setDefault(true);
    main->setProperty("filled", true);
    row->addWidget(cancel);
    row->addWidget(main);
    // The row has no parent up to this point. Adding it to the dialog's layout hands over the row,
    // and its buttons become children of the widget that layout belongs to.
    layout->addLayout(row);
    return {cancel, main};
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setObjectName(QStringLiteral("divider"));
    return line;
}

// A panel in a party's colours: tinted fill, text in the accent.
QLabel* tintedPanel(const QString& text, const char* objectName, const QColor& accent) {
    QLabel* panel = boldLabel(text, objectName);
    // A child widget does not paint its Window colour by default, so without this the tint set
    // below would not show.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    QColor fill = accent;
    // An alpha of 36 out of 255 is about 14 percent, which lets the dialog's own background
    // through and keeps the text readable on it.
    fill.setAlpha(36);
    palette.setColor(QPalette::Window, fill);
    // darker(130) divides the colour's brightness by 1.3, so the text stands out from a fill made
    // of the same accent.
    palette.setColor(QPalette::WindowText, accent.darker(130));
    panel->setPalette(palette);
    panel->setContentsMargins(10, 8, 10, 8);
    return panel;
}

const QColor kBorrowerAccent(PartyLedger::kRed);
const QColor kSupplierAccent(PartyLedger::kGreen);

// Only the exact text "borrower" gets the borrower accent; every other value, an empty one
// included, gets the supplier accent.
QColor partyAccent(std::string_view type) {
    return type == "borrower" ? kBorrowerAccent : kSupplierAccent;
}

// Shows `dialog` modally and reads its answer once it is accepted; nothing
// when it is rejected or goes first.
template <typename Dialog, typename Read>
auto runDialog(Dialog* dialog, Read read) -> QCoro::Task<std::decay_t<decltype(read(*dialog))>> {
    // The dialog can be destroyed while the coroutine is suspended, for instance together with its
    // parent. QPointer turns null in that case, and the dialog is touched after the wait only
    // through this guard.
    QPointer<Dialog> guard(dialog);
    // open() shows the dialog window-modal and returns at once, unlike exec(), which would run a
    // nested event loop. The wait happens in the co_await below.
    dialog->open();
    auto finished = dialogFinished(dialog);
    const std::optional<int> code = co_await std::move(finished);
    // The decayed type makes this a copy that outlives the dialog, even if `read` returns a
    // reference into it. The dialogs here hand out optionals, so the value-initialised answer
    // means "nothing chosen".
    std::decay_t<decltype(read(*dialog))> answer{};
    if (guard) {
        // An accepted code is required as well as a living dialog: a missing code or a rejection
        // leaves the answer empty, even if the dialog had already stored a result.
        if (code && *code == QDialog::Accepted) {
            answer = read(*guard);
        }
        // The dialog is released here on acceptance and rejection alike, so callers never delete
        // it. Deferring the deletion to the event loop lets signal handlers of the dialog that are
        // still on the stack return first.
        guard->deleteLater();
    }
    co_return answer;
}

// The callback is optional: with an empty function nothing is called, where invoking it directly
// would throw std::bad_function_call.
void showOverlay(const PartyScreenPorts& ports, const std::string& text) {
    if (ports.showOverlay) {
        ports.showOverlay(text);
    }
}

}  // namespace

// ---- Party dialog

PartyDialog::PartyDialog(std::optional<BillingParty> edited, std::string type,
                         PartyScreenPorts ports, QWidget* parent)
    : QDialog(parent),
      _edited(std::move(edited)),
      _type(_edited ? _edited->type : std::move(type)),
      _ports(std::move(ports)) {
    // When a party is edited its own type wins and the `type` argument is ignored; the argument
    // counts only for a new party. The initialiser of _type reads the member _edited, so _edited
    // has to be declared before _type in the class, because members are initialised in declaration
    // order.
    setObjectName(QStringLiteral("partyDialog"));
    setWindowTitle(q(PartyDialogRules::title(_edited.has_value(), _type)));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(boldLabel(windowTitle(), "dialogTitle"));
    layout->addWidget(tintedPanel(q("Type: " + PartyDialogRules::typeWord(_type)), "typeBanner",
                                  partyAccent(_type)));
    _name = field(layout, QStringLiteral("Name"), "nameField", _edited ? q(_edited->name) : "");
    _phone = field(layout, q(PartyDialogRules::phoneLabel(_type)), "phoneField",
                   _edited ? q(_edited->phone) : "");
    // This is a hint for input methods such as an on-screen keyboard. It does not filter a
    // hardware keyboard, so save() can still receive other characters.
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    auto [cancel, saveButton] = dialogActions(layout, QStringLiteral("Save"), "saveButton");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, &PartyDialog::save);
}

// The rules return a variant holding either an error text or the finished party. On an error text
// the function returns without accept(), so the fields keep what was typed and the user can
// correct it.
void PartyDialog::save() {
    auto result =
        PartyDialogRules::save(_edited, _type, s(_name->text()), s(_phone->text()), _ports.newId);
    if (auto* message = std::get_if<std::string>(&result)) {
        showOverlay(_ports, *message);
        return;
    }
    // The result must be stored before accept(), because runDialog() reads party() once the dialog
    // has been accepted.
    _party = std::get<BillingParty>(std::move(result));
    accept();
}

QCoro::Task<std::optional<BillingParty>> PartyDialog::ask(QWidget* parent,
                                                          std::optional<BillingParty> edited,
                                                          std::string type,
                                                          PartyScreenPorts ports) {
    auto* dialog = new PartyDialog(std::move(edited), std::move(type), std::move(ports), parent);
    // The lambda runs only for an accepted dialog, so cancelling returns an empty optional. It
    // captures nothing and reads the dialog it is given, so it cannot hold a dangling pointer of
    // its own.
    auto task = runDialog(dialog, [](const PartyDialog& d) { return d.party(); });
    co_return co_await std::move(task);
}

// ---- Borrower picker

BorrowerPickerDialog::BorrowerPickerDialog(std::vector<BillingParty> borrowers,
                                           PartyScreenPorts ports, QWidget* parent)
    : QDialog(parent), _offered(std::move(borrowers)), _ports(std::move(ports)) {
    // Offers two ways to a borrower in one form: choosing a listed one or typing a new one. The
    // search part is built only when there is somebody to search for, so with an empty list just
    // the fields for a new borrower appear.
    setObjectName(QStringLiteral("borrowerPickerDialog"));
    setWindowTitle(QStringLiteral("Credit bill borrower"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(boldLabel(windowTitle(), "dialogTitle"));
    // _search, _list, _empty and _selected are created only in this branch. Code that uses them
    // must not run when no borrowers were offered; the constructor tests _list at its end for this
    // reason.
    if (!_offered.empty()) {
        layout->addWidget(boldLabel(QStringLiteral("Search existing borrower"), "searchHeading"));
        _search = field(layout, QStringLiteral("Search by name or mobile"), "searchField");
        _list = new QListWidget;
        _list->setObjectName(QStringLiteral("borrowerList"));
        _list->setMaximumHeight(180);
        layout->addWidget(_list);
        _empty = label(QStringLiteral("No borrower found. Add a new borrower below."), "noMatch");
        layout->addWidget(_empty);
        _selected = boldLabel({}, "selectedBorrower");
        layout->addWidget(_selected);
        layout->addWidget(divider());
        connect(_search, &QLineEdit::textChanged, this, [this] { _refilter(); });
        connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            // The id has to be copied out before _refilter(), because that call clears the list
            // and so deletes the clicked item.
            _selectedId = s(item->data(Qt::UserRole).toString());
            // Rebuilding the whole list is what moves the tint and the check mark to the newly
            // chosen row.
            _refilter();
        });
    }
    layout->addWidget(boldLabel(
        _offered.empty() ? QStringLiteral("Add borrower") : QStringLiteral("Or add new borrower"),
        "newHeading"));
    _name = field(layout, QStringLiteral("Borrower name"), "nameField");
    _phone = field(layout, QStringLiteral("Mobile number optional"), "phoneField");
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    auto [cancel, saveButton] = dialogActions(layout, QStringLiteral("Save Credit"), "saveButton");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, &BorrowerPickerDialog::save);
    // Fills the list for the first time with an empty search text. Without borrowers there is no
    // list, and _refilter() would dereference the missing widgets.
    if (_list) {
        _refilter();
    }
}

// Rebuilds everything that depends on the search text or the selection. The selection is put
// through keptSelection() with the new matches before any row is drawn, so the marked row and the
// "Selected" line work from the same value. It needs the search widgets and runs for each edit of
// the search text and each click on a row.
void BorrowerPickerDialog::_refilter() {
    _filtered = BorrowerPickerRules::filtered(_offered, s(_search->text()));
    _selectedId = BorrowerPickerRules::keptSelection(_selectedId, _filtered);
    _list->clear();
    for (const BillingParty& party : _filtered) {
        // Comparing an empty optional with a string gives false, so with no selection no row is
        // marked, not even one whose id is empty.
        const bool selected = _selectedId == party.id;
        // Passing the list to the constructor appends the item and gives the list ownership. A
        // selected borrower "Asha" without a phone reads "Asha", then on a second line "No mobile
        // number" followed by two spaces and the check mark.
        auto* item = new QListWidgetItem(
            q(party.name + "\n" + (party.phone.empty() ? "No mobile number" : party.phone) +
              (selected ? "  \u2714" : "")),
            _list);
        // The id travels with the row, so the click handler does not depend on the row's position
        // or on its text, which two borrowers could share.
        item->setData(Qt::UserRole, q(party.id));
        if (selected) {
            QColor fill = kBorrowerAccent;
            fill.setAlpha(36);
            item->setBackground(fill);
        }
    }
    // Exactly one of the list and the "no match" line is shown, as both tests look at the same
    // vector.
    _list->setVisible(!_filtered.empty());
    _empty->setVisible(_filtered.empty());
    std::string selectedName;
    for (const BillingParty& party : _filtered) {
        if (_selectedId == party.id) {
            selectedName = party.name;
        }
    }
    _selected->setText(q("Selected: " + selectedName));
    // Hidden without a selection, since the line would otherwise show the bare word "Selected:".
    _selected->setVisible(_selectedId.has_value());
}

// Both the selection and the typed texts go to the rules, which settle what counts when both are
// present. As in the party dialog, a message keeps the form open and a record closes it.
void BorrowerPickerDialog::save() {
    auto result = BorrowerPickerRules::save(_offered, _selectedId, s(_name->text()),
                                            s(_phone->text()), _ports.newId);
    if (auto* message = std::get_if<std::string>(&result)) {
        showOverlay(_ports, *message);
        return;
    }
    _borrower = std::get<BillingParty>(std::move(result));
    accept();
}

QCoro::Task<std::optional<BillingParty>> BorrowerPickerDialog::ask(
    QWidget* parent, std::vector<BillingParty> borrowers, PartyScreenPorts ports) {
    auto* dialog = new BorrowerPickerDialog(std::move(borrowers), std::move(ports), parent);
    auto task = runDialog(dialog, [](const BorrowerPickerDialog& d) { return d.borrower(); });
    co_return co_await std::move(task);
}

// ---- Collection picker

CollectionPickerDialog::CollectionPickerDialog(std::vector<BorrowerCollectionOption> options,
                                               QWidget* parent)
    : QDialog(parent), _options(std::move(options)) {
    // This dialog has no save button: one click on a row chooses it and closes the dialog. Cancel
    // is therefore built by hand here, without the main button that dialogActions() would add.
    setObjectName(QStringLiteral("collectionPickerDialog"));
    setWindowTitle(QStringLiteral("Collect borrower payment"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(boldLabel(windowTitle(), "dialogTitle"));
    _search = field(layout, QStringLiteral("Search borrower by name or mobile"), "searchField");
    _list = new QListWidget;
    _list->setObjectName(QStringLiteral("optionList"));
    _list->setMaximumHeight(320);
    layout->addWidget(_list);
    _empty = label(QStringLiteral("No matching borrower with pending credit."), "noMatch");
    layout->addWidget(_empty);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_search, &QLineEdit::textChanged, this, [this] { _refilter(); });
    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // Row numbers can be used as indexes because _refilter() adds one row for each entry of
        // _filtered in the same order. row() gives -1 for an item that is not in the list, and the
        // check below rejects that before the cast to an unsigned type.
        const int index = _list->row(item);
        if (index >= 0 && static_cast<std::size_t>(index) < _filtered.size()) {
            // Copies the option out of _filtered, so the choice does not depend on that vector
            // afterwards.
            _choice = _filtered[static_cast<std::size_t>(index)];
            accept();
        }
    });
    _refilter();
}

// Replaces _filtered and the rows together. Sorting the widget or skipping an entry in the loop
// would break the match between row and index on which the click handler relies.
void CollectionPickerDialog::_refilter() {
    _filtered = CollectionRules::filtered(_options, s(_search->text()));
    _list->clear();
    for (const BorrowerCollectionOption& option : _filtered) {
        const BillingParty& party = option.borrower;
        // The item is not leaked: the list given as parent appends and owns it. The outstanding
        // amount is printed with no decimals here, while the collection dialog shows two.
        new QListWidgetItem(q(party.name + "    Rs " + fixed(option.outstanding, 0) + "\n" +
                              (party.phone.empty() ? "No mobile number" : party.phone)),
                            _list);
    }
    _list->setVisible(!_filtered.empty());
    _empty->setVisible(_filtered.empty());
}

QCoro::Task<std::optional<BorrowerCollectionOption>> CollectionPickerDialog::ask(
    QWidget* parent, std::vector<BorrowerCollectionOption> options) {
    auto* dialog = new CollectionPickerDialog(std::move(options), parent);
    auto task = runDialog(dialog, [](const CollectionPickerDialog& d) { return d.choice(); });
    co_return co_await std::move(task);
}

// ---- Collection

CollectionDialog::CollectionDialog(BillingParty borrower, double outstanding, Timestamp date,
                                   PartyScreenPorts ports, QWidget* parent)
    : QDialog(parent),
      _borrower(std::move(borrower)),
      _outstanding(outstanding),
      _date(date),
      _ports(std::move(ports)) {
    // The title and the panel read the members, because the `borrower` parameter has already been
    // moved from at this point.
    setObjectName(QStringLiteral("collectionDialog"));
    setWindowTitle(q("Collect from " + _borrower.name));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(boldLabel(windowTitle(), "dialogTitle"));
    layout->addWidget(tintedPanel(q("Outstanding Rs " + fixed(r2(_outstanding), 2)),
                                  "outstandingPanel", kBorrowerAccent));
    // The field starts with a prefill worked out from the outstanding amount, so a full collection
    // can be saved without typing. The text stays editable, and save() reads whatever is in it at
    // that moment.
    _amount = field(layout, QStringLiteral("Collected amount"), "amountField",
                    q(CollectionRules::prefill(_outstanding)));
    _amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The second text of each pair is what save() passes on as the payment mode; cash is
    // preselected as the first entry.
    _mode = choice(layout, QStringLiteral("Payment mode"), "modeChoice",
                   {{QStringLiteral("Cash"), QStringLiteral("cash")},
                    {QStringLiteral("UPI"), QStringLiteral("upi")}});
    _note = field(layout, QStringLiteral("Note optional"), "noteField");
    auto [cancel, saveButton] =
        dialogActions(layout, QStringLiteral("Save Collection"), "saveButton");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, &CollectionDialog::save);
}

// The outstanding amount is passed along with the raw amount text, so the rules can judge one
// against the other. Unlike the party dialog this calls newId() straight away, so each attempt
// draws a fresh id, including one that ends in a message.
void CollectionDialog::save() {
    auto result =
        CollectionRules::save(_borrower, _outstanding, _date, s(_amount->text()),
                              s(_mode->currentData().toString()), s(_note->text()), _ports.newId());
    if (auto* message = std::get_if<std::string>(&result)) {
        showOverlay(_ports, *message);
        return;
    }
    _collection = std::get<BillingCollection>(std::move(result));
    accept();
}

QCoro::Task<std::optional<BillingCollection>> CollectionDialog::ask(QWidget* parent,
                                                                    BillingParty borrower,
                                                                    double outstanding,
                                                                    Timestamp date,
                                                                    PartyScreenPorts ports) {
    auto* dialog =
        new CollectionDialog(std::move(borrower), outstanding, date, std::move(ports), parent);
    auto task = runDialog(dialog, [](const CollectionDialog& d) { return d.collection(); });
    co_return co_await std::move(task);
}

// ---- Supplier payment

SupplierPaymentDialog::SupplierPaymentDialog(SupplierPaymentSaver::Inputs inputs, double payable,
                                             PartyCommits& commits, PartyScreenPorts ports,
                                             QWidget* parent)
    : QDialog(parent),
      _saver(std::make_shared<SupplierPaymentSaver>(
          std::move(inputs), ports.newId(), commits, ports.showOverlay,
          [self = QPointer<SupplierPaymentDialog>(this)](bool saving) {
              // The saver is shared with a running save() and can outlive the dialog, so its
              // progress callback holds a QPointer. Once the dialog is gone the callback does
              // nothing; a plain `this` would dangle.
              if (self) {
                  self->_setSaving(saving);
              }
          })) {
    // The saver is created once with the dialog and receives one payment id at that time. Repeated
    // presses of Save go to the same saver with the same id, whereas the collection dialog draws
    // an id for each attempt.
    setObjectName(QStringLiteral("supplierPaymentDialog"));
    // Reads the inputs back from the saver because the `inputs` parameter was moved into it. The
    // reference is used only within this constructor.
    const SupplierPaymentSaver::Inputs& in = _saver->inputs();
    setWindowTitle(q("Pay " + in.supplier.name));
    // With the width fixed, the adjustSize() call in the toggle handler changes only the height.
    setFixedWidth(440);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(boldLabel(windowTitle(), "dialogTitle"));
    layout->addWidget(boldLabel(q("Supplier payable Rs " + fixed(payable, 2)), "payableLine"));
    const double earlier =
        SupplierPaymentRules::earlierUnallocated(in.supplier.id, in.supplierPayments);
    // The small threshold keeps floating-point residue from raising the warning. For example 0.1 +
    // 0.2 - 0.3 leaves about 0.00000000000000006 in doubles, which is greater than zero but far
    // below 0.000001.
    if (earlier > 0.000001) {
        layout->addWidget(label(q("Earlier payments of Rs " + fixed(earlier, 2) +
                                  " are unallocated. Invoice balances below may exceed the "
                                  "supplier payable. Do not pay them twice."),
                                "unallocatedWarning"));
    }
    _amount = field(layout, QStringLiteral("Payment amount"), "amountField",
                    q(SupplierPaymentRules::prefill(payable)));
    _amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _mode = choice(layout, QStringLiteral("Payment mode"), "modeChoice",
                   {{QStringLiteral("Cash"), QStringLiteral("cash")},
                    {QStringLiteral("UPI"), QStringLiteral("upi")}});
    // A flat, checkable button serves as the heading of a collapsible section. Its checked state
    // is the open state, and _refresh() writes its text.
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
    // One field is made for each open invoice, and its text is kept in _allocations under the
    // purchase id. The fields exist even while the section is closed.
    for (const SupplierPaymentInvoice& invoice : SupplierPaymentRules::openInvoices(
             in.purchases, in.supplierPayments, in.purchaseReturns)) {
        QLineEdit* edit =
            field(allocations, q(SupplierPaymentRules::invoiceLabel(invoice.purchase)),
                  "allocationField");
        // The allocation fields share one object name, so this property is what tells them apart
        // from outside.
        edit->setProperty("purchaseId", q(invoice.purchase.id));
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        allocations->addWidget(label(q("Balance Rs " + fixed(invoice.due, 2)), "balanceLine"));
        // The handler needs its own copy of the id: `invoice` refers into a vector that exists
        // only for the duration of this loop, while the handler runs for as long as the field
        // lives.
        const std::string purchaseId = invoice.purchase.id;
        connect(edit, &QLineEdit::textChanged, this, [this, purchaseId](const QString& text) {
            // The map is updated before _refresh(), since the subtitle is computed from it. Typing
            // "500" for one invoice therefore shows up in the heading with the same keystroke.
            SupplierPaymentRules::setAllocation(_allocations, purchaseId, s(text));
            _refresh();
        });
    }
    // An explicit hide is needed, because a child that was never hidden is shown together with its
    // parent. The section so starts closed, matching the unchecked toggle.
    _allocationBox->setVisible(false);
    layout->addWidget(_allocationBox);
    _note = field(layout, QStringLiteral("Note optional"), "noteField");
    auto [cancel, saveButton] = dialogActions(layout, QStringLiteral("Save Payment"), "saveButton");
    _cancel = cancel;
    _saveButton = saveButton;
    connect(_toggle, &QPushButton::toggled, this, [this](bool open) {
        // Closing the section only hides the fields. The amounts typed there stay in _allocations,
        // still count in the subtitle and are still sent by save().
        _allocationBox->setVisible(open);
        _refresh();
        // Lets the dialog grow or shrink to the new content; changing a child's visibility alone
        // would not shrink the window again.
        adjustSize();
    });
    connect(_amount, &QLineEdit::textChanged, this, [this] { _refresh(); });
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // save() is a coroutine and a click handler cannot await it, so the task is handed to detach()
    // to run on its own. The outcome comes back through accept() or by the dialog staying open.
    connect(_saveButton, &QPushButton::clicked, this, [this] {
        auto task = save();
        detach(std::move(task));
    });
    // The prefilled amount was set before the signals were connected, so no change signal has
    // written the heading yet. This call does it, after _toggle and _amount exist.
    _refresh();
}

// Rewrites the heading from three sources: the toggle for the arrow, and the amount text and
// allocations for the subtitle. Whatever changes one of them has to call this.
void SupplierPaymentDialog::_refresh() {
    _toggle->setText(QString::fromUtf8(_toggle->isChecked() ? "\u25BE " : "\u25B8 ") +
                     QStringLiteral("Allocate to invoices (optional)    ") +
                     q(SupplierPaymentRules::allocationSubtitle(s(_amount->text()), _allocations)));
}

// Called by the saver through the callback given in the constructor. It locks the form while a
// payment is being stored and unlocks it afterwards, so a second press cannot start another save
// and the inputs cannot drift from what is being saved.
void SupplierPaymentDialog::_setSaving(bool saving) {
    _saveButton->setText(saving ? QStringLiteral("Saving...") : QStringLiteral("Save Payment"));
    _saveButton->setEnabled(!saving);
    _cancel->setEnabled(!saving);
    // The search is recursive, so it reaches the amount, the note and the allocation fields nested
    // inside _allocationBox without a separate list of them.
    for (QWidget* input : findChildren<QLineEdit*>()) {
        input->setEnabled(!saving);
    }
    _mode->setEnabled(!saving);
    _toggle->setEnabled(!saving);
}

// Escape and the window's close button also end here, not only Cancel, so disabling that button is
// not enough. While a save is running the request is ignored, which keeps the dialog open until
// the result is known.
void SupplierPaymentDialog::reject() {
    if (!_saver->saving()) {
        QDialog::reject();
    }
}

QCoro::Task<void> SupplierPaymentDialog::save() {
    // The dialog may be destroyed during the wait below. After it, only `self` and local variables
    // are used, never members through `this`.
    QPointer<SupplierPaymentDialog> self(this);
    // The texts and a copy of the allocations are gathered before the first suspension, so the
    // saver works on a fixed snapshot of the form.
    SupplierPaymentEntry entry{s(_amount->text()), s(_mode->currentData().toString()),
                               s(_note->text()), _allocations};
    // A second shared owner keeps the saver alive across the wait even if the dialog, and _saver
    // with it, is destroyed.
    const std::shared_ptr<SupplierPaymentSaver> saver = _saver;
    auto task = saver->save(std::move(entry));
    std::optional<BillingSupplierPayment> stored = co_await std::move(task);
    // An empty result leaves the dialog open with its inputs in place for another attempt. A
    // stored payment is put in _payment before accept(), so that ask() finds it.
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
    // The choices are added in the order of _purchases, so an index in the combo box is also an
    // index into that vector. selectPurchase() and the functions that use _selected rely on this.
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
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    _linesBox = new QWidget;
    _linesLayout = new QVBoxLayout(_linesBox);
    scroll->setWidget(_linesBox);
    // The stretch factor gives the spare height to the list of lines, which scrolls when a
    // purchase has many of them, so the save row stays visible.
    layout->addWidget(scroll, 1);
    // Adjusting the supplier's due is listed first and is therefore the default; the two refund
    // modes take a deliberate choice.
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
    const auto initial = PurchaseReturnFormRules::initialPurchase(_purchases, _returns);
    // This must come after the summary, the All button, the lines layout and the quantity handling
    // are set up, since it builds the rows at once. When no initial purchase is offered, -1 stands
    // for "none selected".
    selectPurchase(initial ? static_cast<int>(*initial) : -1);
    // Connected only after the initial selection, so setting up the form does not run the handler
    // a second time.
    connect(_purchaseChoice, &QComboBox::currentIndexChanged, this,
            &PurchaseReturnDialog::selectPurchase);
}

// Serves both the constructor and the combo box. When the user picks an entry the box already
// shows that index, so only the rows are rebuilt. In the constructor the box shows its first entry
// by itself, so an initial index of 2 has to be written into it.
void PurchaseReturnDialog::selectPurchase(int index) {
    _selected = index;
    if (_purchaseChoice->currentIndex() != index) {
        // Keeps the index change made here from calling this function again through
        // currentIndexChanged. The blocker ends with this block, so later choices by the user are
        // signalled as usual.
        const QSignalBlocker blocker(_purchaseChoice);
        _purchaseChoice->setCurrentIndex(index);
    }
    _rebuildLines();
}

// Discards the old rows and builds those of the selected purchase. Quantities typed for the
// previous purchase are lost, as the fields themselves are replaced.
void PurchaseReturnDialog::_rebuildLines() {
    while (QLayoutItem* item = _linesLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Taking an item out of a layout does not delete its widget, so the two are freed
            // separately. The trailing stretch is an item without a widget, which is why the
            // pointer is tested.
            widget->deleteLater();
        }
        delete item;
    }
    // The old fields are on their way to deletion, so their pointers must be dropped before
    // anything reads quantities again.
    _quantities.clear();
    bool anyListed = false;
    if (_selected >= 0) {
        const BillingPurchase& purchase = _purchases[static_cast<std::size_t>(_selected)];
        for (const BillingPurchaseItem& line : purchase.items) {
            const double returnable = PurchaseReturnFormRules::returnable(purchase, line, _returns);
            if (!PurchaseReturnFormRules::listed(returnable)) {
                // The null entry keeps _quantities parallel to purchase.items. With three items of
                // which the second is not listed, the vector is {field, null, field}; leaving the
                // gap out would attach the third item's quantity to the second.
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
            // Each edit recomputes the total, whether typed or set by fillAll() and
            // clearQuantities(), since textChanged also fires for changes made in code.
            connect(quantity, &QLineEdit::textChanged, this, [this] { _refreshTotal(); });
            rowLayout->addWidget(quantity);
            _linesLayout->addWidget(row);
            _quantities.push_back(quantity);
        }
    }
    // The flag stays false when no purchase is selected as well as when no line is listed, so both
    // cases end in this placeholder.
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
    // Pushes the rows to the top when they do not fill the area. The loop at the start of the next
    // rebuild removes it again, so stretches do not pile up.
    _linesLayout->addStretch();
    _all->setEnabled(anyListed);
    // Runs after _quantities is complete, because the total is computed from all the fields.
    _refreshTotal();
}

// Returns one text per purchase item, in item order, with an empty text where no field exists. For
// {field, null, field} holding 2 and 1 the result is {"2", "", "1"}, which the rules can match to
// the items by position.
std::vector<std::string> PurchaseReturnDialog::_quantityTexts() const {
    std::vector<std::string> texts;
    for (QLineEdit* edit : _quantities) {
        texts.push_back(edit ? s(edit->text()) : std::string());
    }
    return texts;
}

void PurchaseReturnDialog::_refreshTotal() {
    // A selection of -1 must not reach the vector access below, where the cast would turn it into
    // a huge index.
    if (_selected < 0) {
        _summary->clear();
        return;
    }
    const BillingPurchase& purchase = _purchases[static_cast<std::size_t>(_selected)];
    const double total =
        PurchaseReturnFormRules::selectedTotal(purchase, _returns, _quantityTexts());
    _summary->setText(q(PurchaseReturnFormRules::summaryLine(purchase, _returns, total)));
}

void PurchaseReturnDialog::fillAll() {
    if (_selected < 0) {
        return;
    }
    const BillingPurchase& purchase = _purchases[static_cast<std::size_t>(_selected)];
    // Both sizes bound the loop because the two vectors are walked in step. Each field is set to
    // the quantity still returnable, computed with the same call that decided whether the row was
    // shown.
    for (std::size_t i = 0; i < purchase.items.size() && i < _quantities.size(); ++i) {
        if (_quantities[i]) {
            _quantities[i]->setText(q(PurchaseReturnFormRules::fillText(
                PurchaseReturnFormRules::returnable(purchase, purchase.items[i], _returns))));
        }
    }
}

void PurchaseReturnDialog::clearQuantities() {
    // Clears only the fields that exist and skips the gaps. A field that held text emits
    // textChanged, which brings the total down without an explicit refresh.
    for (QLineEdit* edit : _quantities) {
        if (edit) {
            edit->clear();
        }
    }
}

void PurchaseReturnDialog::save() {
    // A null pointer tells the rules that no purchase is selected. Otherwise it points into
    // _purchases, which does not change during the call.
    const BillingPurchase* purchase =
        _selected >= 0 ? &_purchases[static_cast<std::size_t>(_selected)] : nullptr;
    auto result = PurchaseReturnFormRules::save(_supplier, purchase, _returns, _quantityTexts(),
                                                s(_refund->currentData().toString()),
                                                s(_note->text()), _date, _ports.newId);
    if (auto* message = std::get_if<std::string>(&result)) {
        showOverlay(_ports, *message);
        return;
    }
    _result = std::get<BillingPurchaseReturn>(std::move(result));
    accept();
}

QCoro::Task<std::optional<BillingPurchaseReturn>> PurchaseReturnDialog::ask(
    QWidget* parent, BillingParty supplier, std::vector<BillingPurchase> purchases,
    std::vector<BillingPurchaseReturn> returns, Timestamp date, PartyScreenPorts ports) {
    auto* dialog = new PurchaseReturnDialog(std::move(supplier), std::move(purchases),
                                            std::move(returns), date, std::move(ports), parent);
    auto task = runDialog(dialog, [](const PurchaseReturnDialog& d) { return d.purchaseReturn(); });
    co_return co_await std::move(task);
}

// ---- Party details

PartyDetailsDialog::PartyDetailsDialog(PartyRecords records, bool deletionPending,
                                       PartyDetailsActions actions, QWidget* parent)
    : QDialog(parent), _records(std::move(records)), _actions(std::move(actions)) {
    // Content goes into a scroll area and the action buttons into the outer layout below it, so
    // the buttons stay in reach however long the ledger is. The labels are filled once from
    // _records; changes made elsewhere later do not appear in an open dialog.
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

    // Computed once for both kinds of party; it later decides whether Pay is enabled and whether
    // Reminder is added.
    const double balance = PartyLedger::balance(_records);
    if (supplier) {
        const SupplierFigures figures = PartyLedger::supplierFigures(_records);
        layout->addWidget(
            label(q("Total purchases: Rs " + fixed(figures.totalPurchases, 2)), "totalLine"));
        QLabel* line =
            boldLabel(q("Paid Rs " + fixed(figures.paid, 2) + " | Returned Rs " +
                        fixed(figures.returned, 2) + " | Payable Rs " + fixed(figures.payable, 2)),
                      "figuresLine");
        QPalette palette = line->palette();
        // The line is red only while something is payable; at zero or below it is gray.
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
    const auto lines = PartyLedger::lines(PartyLedger::entries(_records), supplier);
    if (lines.empty()) {
        layout->addWidget(
            label(supplier ? QStringLiteral("No purchase or payment entries for this supplier.")
                           : QStringLiteral("No credit or collection entries for this borrower."),
                  "ledgerEmpty"));
    }
    // Walks the ledger backwards, so the last line, whose balance printLedger() uses as the
    // closing one, appears on top. The balances were computed before this, so reversing the
    // display does not alter them.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        const PartyLedgerTag tag = PartyLedger::tag(line->entry, supplier);
        // A tile holds the tag and date on one line, then the title, then the detail if there is
        // one, and finally the entry's amount with the running balance after it. An empty detail
        // is left out so that no blank line appears.
        std::string text = tag.tag + "    " + DashboardFormats::_formatDateTime(line->entry.date) +
                           "\n" + line->entry.title;
        if (!line->entry.detail.empty()) {
            text += "\n" + line->entry.detail;
        }
        text += "\nRs " + fixed(tag.amount, 2) + "    " + (supplier ? "Payable" : "Balance") +
                " Rs " + fixed(line->balance, 2);
        layout->addWidget(tintedPanel(q(text), "ledgerTile", QColor(q(tag.colour))));
    }

    // Only borrowers have this section: it shows for each credit bill how much has been paid and
    // what is left.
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
            if (!row.allocations.empty()) {
                text += "\n" + PartyLedger::allocationText(row);
            }
            layout->addWidget(tintedPanel(q(text), "historyTile", QColor(q(status.colour))));
        }
    }
    layout->addStretch();

    auto* buttons = new QHBoxLayout;
    // Adds a button to the row and returns it for connecting. It captures locals by reference,
    // which is fine only because it is used inside this constructor and never stored.
    const auto add = [&](const QString& text, const char* name) {
        auto* button = new QPushButton(text);
        button->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(button);
        return button;
    };
    // Collect, Pay, Return, Edit and Close end the dialog and report a word for the caller to act
    // on. Printing and sharing work while the dialog stays open.
    if (!supplier) {
        connect(add(QStringLiteral("Collect"), "collectButton"), &QPushButton::clicked, this,
                [this] { _close("collect"); });
    } else {
        QPushButton* pay = add(QStringLiteral("Pay"), "payButton");
        pay->setEnabled(balance > 0);
        connect(pay, &QPushButton::clicked, this, [this] { _close("pay_supplier"); });
        QPushButton* back = add(QStringLiteral("Return"), "returnButton");
        // A return has to refer to a purchase, so without any the button is disabled.
        back->setEnabled(!_records.purchases.empty());
        connect(back, &QPushButton::clicked, this, [this] { _close("purchase_return"); });
    }
    connect(add(supplier ? QStringLiteral("Statement") : QStringLiteral("Ledger"), "printButton"),
            &QPushButton::clicked, this, [this] {
                auto task = printLedger();
                detach(std::move(task));
            });
    connect(add(QStringLiteral("Share"), "shareButton"), &QPushButton::clicked, this,
            &PartyDetailsDialog::shareLedger);
    // Added for borrowers and suppliers alike, but left out entirely at a zero or negative
    // balance, when there is nothing to remind of.
    if (balance > 0) {
        connect(add(QStringLiteral("Reminder"), "reminderButton"), &QPushButton::clicked, this,
                &PartyDetailsDialog::shareReminder);
    }
    buttons->addStretch();
    // The Close button accepts with the word "close", while Escape rejects and gives the caller an
    // empty optional. Callers have to treat both as leaving.
    connect(add(QStringLiteral("Close"), "closeButton"), &QPushButton::clicked, this,
            [this] { _close("close"); });
    connect(add(QStringLiteral("Edit"), "editButton"), &QPushButton::clicked, this,
            [this] { _close("edit"); });
    outer->addLayout(buttons);
}

// Stores the word before accept(), because ask() reads choice() only from an accepted dialog.
void PartyDetailsDialog::_close(const char* choice) {
    _choice = choice;
    accept();
}

QCoro::Task<void> PartyDetailsDialog::printLedger() {
    const bool supplier = _records.isSupplier();
    const auto entries = PartyLedger::entries(_records);
    // Tested before the print action, so an empty ledger is reported even where no printing is
    // available. It also matters further down, where the closing balance is taken from the last
    // ledger line and back() needs at least one.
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
    QPointer<PartyDetailsDialog> self(this);
    // Copied before the wait, since _actions belongs to the dialog and may be gone when printing
    // ends.
    const auto snackBar = _actions.showSnackBar;
    // The print may outlive the dialog: keep its own copy of the call.
    const auto print = _actions.printLedger;
    auto task = print(_records.party.name, PartyLedger::balanceText(closing, supplier),
                      std::move(rows), PartyLedger::printTitle(supplier));
    const bool printed = co_await std::move(task);
    // The result is reported only while the dialog still exists and is on screen. A dialog that
    // was closed but not yet deleted is caught by isVisible(), and the null test on `self` has to
    // come first.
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

// Builds the text from the current balance of _records, the same figure that decided whether the
// Reminder button was added.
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
    auto* dialog =
        new PartyDetailsDialog(std::move(records), deletionPending, std::move(actions), parent);
    // Sets the starting size before runDialog() opens the window; the user can still resize it.
    dialog->resize(560, 720);
    auto task = runDialog(dialog, [](const PartyDetailsDialog& d) { return d.choice(); });
    co_return co_await std::move(task);
}

// ---- The dashboard's record dialogs

QCoro::Task<std::optional<BillingPartyDeletionRequest>> PartyRecordDialogs::askPartyDeletionRequest(
    BillingParty party) {
    // Without a handler the answer is the same empty optional that a cancelled dialog gives, so
    // callers need no separate case.
    if (!_askDeletion) {
        co_return std::nullopt;
    }
    auto task = _askDeletion(std::move(party));
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<BorrowerCollectionOption>> PartyRecordDialogs::pickBorrowerForCollection(
    std::vector<BorrowerCollectionOption> options) {
    auto task = CollectionPickerDialog::ask(_parent, std::move(options));
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<BillingCollection>> PartyRecordDialogs::askCollection(
    BillingParty borrower, double outstanding, Timestamp date) {
    // _ports is passed as a copy because the dialog takes it by value; moving it would leave this
    // object without its callbacks for the next dialog.
    auto task = CollectionDialog::ask(_parent, std::move(borrower), outstanding, date, _ports);
    co_return co_await std::move(task);
}

}  // namespace lumbrisk
