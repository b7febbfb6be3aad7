// The party dialog family's party form and credit bill borrower picker, and
// the dashboard's record dialogs over the family. The collection, supplier
// and party details dialogs are in files of their own beside this one.
#include "parties/views/party_dialogs.h"

#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "parties/views/party_dialog_parts.h"
#include "ui/widgets/key_kit.h"

namespace lumbrisk {

using namespace party_dialog_parts;

// ---- Party dialog

PartyDialog::PartyDialog(std::optional<BillingParty> edited, std::string type,
                         PartyScreenPorts ports, QWidget* parent)
    : QDialog(parent),
      _edited(std::move(edited)),
      _type(_edited ? _edited->type : std::move(type)),
      _ports(std::move(ports)) {
    // When a party is being edited its own type is used and the `type` argument is ignored; the
    // argument counts for a new party alone.
    setObjectName(QStringLiteral("partyDialog"));
    setWindowTitle(q(PartyDialogRules::title(_edited.has_value(), _type)));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(boldLabel(windowTitle(), "dialogTitle"));
    layout->addWidget(tintedPanel(q("Type: " + PartyDialogRules::typeWord(_type)), "typeBanner",
                                  partyAccent(_type)));
    _name = field(layout, QStringLiteral("Name"), "nameField", _edited ? q(_edited->name) : "");
    _phone = field(layout, q(PartyDialogRules::phoneLabel(_type)), "phoneField",
                   _edited ? q(_edited->phone) : "");
    // A hint to on-screen keyboards, not a filter: a hardware keyboard can still enter letters, so
    // `save` must cope with any text.
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    auto [cancel, saveButton] = dialogActions(layout, QStringLiteral("Save"), "saveButton");
    // Rejection makes `runDialog` return an empty answer, so callers of `ask` see no party.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, &PartyDialog::save);
}

// The rules answer with either a message or a finished party. A message keeps the dialog open with
// the typed text intact; a party is stored before `accept()`, since `runDialog` reads it
// afterwards.
void PartyDialog::save() {
    auto result =
        PartyDialogRules::save(_edited, _type, s(_name->text()), s(_phone->text()), _ports.newId);
    if (auto* message = std::get_if<std::string>(&result)) {
        // Whatever the message says, it is shown at the name field, including one about the phone.
        refuseField(_ports, _name, *message);
        return;
    }
    _party = std::get<BillingParty>(std::move(result));
    accept();
}

QCoro::Task<std::optional<BillingParty>> PartyDialog::ask(QWidget* parent,
                                                          std::optional<BillingParty> edited,
                                                          std::string type,
                                                          PartyScreenPorts ports) {
    auto* dialog = new PartyDialog(std::move(edited), std::move(type), std::move(ports), parent);
    auto task = runDialog(dialog, [](const PartyDialog& d) { return d.party(); });
    co_return co_await std::move(task);
}

// ---- Borrower picker

BorrowerPickerDialog::BorrowerPickerDialog(std::vector<BillingParty> borrowers,
                                           PartyScreenPorts ports, QWidget* parent)
    : QDialog(parent), _offered(std::move(borrowers)), _ports(std::move(ports)) {
    setObjectName(QStringLiteral("borrowerPickerDialog"));
    setWindowTitle(QStringLiteral("Credit bill borrower"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(boldLabel(windowTitle(), "dialogTitle"));
    // With nobody to offer, the search part is not built and `_search` and `_list` stay null. Code
    // that touches them must check first or be reachable only from these widgets.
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
        // Rows carry the party's id in `Qt::UserRole`, so a choice does not depend on row numbers,
        // which shift with each search.
        connect(_list, &QListWidget::itemClicked, this,
                [this](QListWidgetItem* item) { _choose(s(item->data(Qt::UserRole).toString())); });
        // A row chosen by keys is chosen as a tap chooses it.
        answerRowKeys(_list, [this](const QModelIndex& row) {
            _choose(s(row.data(Qt::UserRole).toString()));
        });
        connect(_list, &QListWidget::currentItemChanged, this, [this] { _highlightKeyedRow(); });
        // `currentItemChanged` does not fire when the list merely gains focus, so the filter
        // catches that case.
        _list->installEventFilter(this);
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
    // The first fill. It waits until the widgets exist and is skipped without a list, because
    // `_refilter` uses the list and the search field unchecked.
    if (_list) {
        _refilter();
    }
}

// The event is passed on to the base class, so the list still handles its own focus change.
bool BorrowerPickerDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _list && event->type() == QEvent::FocusIn) {
        _highlightKeyedRow();
    }
    return QDialog::eventFilter(watched, event);
}

void BorrowerPickerDialog::_highlightKeyedRow() {
    highlightKeyedRow(_list);
}

// Takes the id by value on purpose: `_refilter` clears the list and destroys the row the id came
// from.
void BorrowerPickerDialog::_choose(std::string id) {
    _selectedId = std::move(id);
    _refilter();
}

void BorrowerPickerDialog::_refilter() {
    // The order matters: the selection is checked against the new matches before the rows are
    // drawn, so the row marks and the "Selected" line agree.
    _filtered = BorrowerPickerRules::filtered(_offered, s(_search->text()));
    _selectedId = BorrowerPickerRules::keptSelection(_selectedId, _filtered);
    // The keyboard's place in the list survives the redraw.
    const QListWidgetItem* was = _list->currentItem();
    // Remembers the id and not the item, since `clear()` deletes the items.
    const QString current = was ? was->data(Qt::UserRole).toString() : QString();
    _list->clear();
    for (const BillingParty& party : _filtered) {
        // An empty `_selectedId` equals no id, so without a choice no row is marked.
        const bool selected = _selectedId == party.id;
        // Passing the list as parent appends the item to it and gives it ownership.
        auto* item = new QListWidgetItem(
            q(party.name + "\n" + (party.phone.empty() ? "No mobile number" : party.phone) +
              (selected ? "  \u2714" : "")),
            _list);
        item->setData(Qt::UserRole, q(party.id));
        item->setSelected(selected);
        if (selected) {
            QColor fill = kBorrowerAccent;
            fill.setAlpha(36);
            item->setBackground(fill);
        }
        if (!current.isEmpty() && item->data(Qt::UserRole).toString() == current) {
            // `NoUpdate` moves the keyboard position without selecting the row; otherwise every
            // redraw would select it, and `save` could take it as chosen.
            _list->setCurrentItem(item, QItemSelectionModel::NoUpdate);
        }
    }
    _list->setVisible(!_filtered.empty());
    _empty->setVisible(_filtered.empty());
    std::string selectedName;
    for (const BillingParty& party : _filtered) {
        if (_selectedId == party.id) {
            selectedName = party.name;
        }
    }
    _selected->setText(q("Selected: " + selectedName));
    _selected->setVisible(_selectedId.has_value());
}

void BorrowerPickerDialog::save() {
    // The row moved to with the keys (highlighted) counts as chosen; the
    // confirmation that follows names the borrower.
    if (!_selectedId && _list) {
        const QListWidgetItem* item = _list->currentItem();
        // Being current is not enough, because a redraw can leave a current row that is not
        // selected. Such a row is ignored.
        if (item && item->isSelected()) {
            // The redraw inside `_choose` deletes `item`, so it must not be used after this call.
            _choose(s(item->data(Qt::UserRole).toString()));
        }
    }
    auto result = BorrowerPickerRules::save(_offered, _selectedId, s(_name->text()),
                                            s(_phone->text()), _ports.newId);
    if (auto* message = std::get_if<std::string>(&result)) {
        // A phone without a name wants the name; no borrower at all, the
        // search first.
        const bool wantsName = *message == "Enter borrower name." || !_search;
        // The field is picked by comparing the exact message text, so rewording it in the rules
        // would send the refusal to the search field. Without a search field the name field takes
        // every message.
        refuseField(_ports, wantsName ? _name : _search, *message);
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

// ---- The dashboard's record dialogs

QCoro::Task<std::optional<BillingPartyDeletionRequest>> PartyRecordDialogs::askPartyDeletionRequest(
    BillingParty party) {
    // A missing call gives the same empty answer as a request the manager cancelled, so the caller
    // cannot tell the two apart.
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
    // Hands over `_ports` as well, which the collection picker above does not take.
    auto task = CollectionDialog::ask(_parent, std::move(borrower), outstanding, date, _ports);
    co_return co_await std::move(task);
}

}  // namespace lumbrisk
