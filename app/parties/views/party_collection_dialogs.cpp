// The party dialogs of a borrower's collection: the borrower picker of
// "Collect borrower payment" and the collection's amount, mode and note.
#include "parties/views/party_dialogs.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "core/money.h"
#include "core/number_text.h"
#include "parties/views/party_dialog_parts.h"
#include "ui/widgets/key_kit.h"

namespace lumbrisk {

using namespace party_dialog_parts;

// ---- Collection picker

CollectionPickerDialog::CollectionPickerDialog(std::vector<BorrowerCollectionOption> options,
                                               QWidget* parent)
    : QDialog(parent), _options(std::move(options)) {
    // The rows on screen mirror _filtered, not _options: _options is the whole list that every
    // search starts from, and _filtered is the part that currently matches.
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
    // A click arrives as an item, while the choice is looked up by position, so the item is turned
    // back into its row number first.
    connect(_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { _choose(_list->row(item)); });
    // Enter or Space on a row takes it, as a tap does (never the dialog's Cancel).
    answerRowKeys(_list, [this](const QModelIndex& row) { _choose(row.row()); });
    // The signals above report later changes only, so the first fill is made by hand. It needs
    // _search, _list and _empty to exist, hence its place at the end.
    _refilter();
}

// Takes the option at `row` of the filtered list and closes the dialog as accepted. A row outside
// that list, such as the -1 Qt gives for an invalid index, is ignored and the dialog stays open.
void CollectionPickerDialog::_choose(int row) {
    if (row >= 0 && static_cast<std::size_t>(row) < _filtered.size()) {
        _choice = _filtered[static_cast<std::size_t>(row)];
        accept();
    }
}

// Rebuilds the rows from the full options, so deleting search text brings borrowers back. Rows are
// added in the order of _filtered and none is skipped: row 2 on screen is _filtered[2], which
// _choose relies on. Sorting or hiding rows in the widget alone would make a click pick another
// borrower.
void CollectionPickerDialog::_refilter() {
    _filtered = CollectionRules::filtered(_options, s(_search->text()));
    _list->clear();
    for (const BorrowerCollectionOption& option : _filtered) {
        const BillingParty& party = option.borrower;
        // Constructing the item with the list as its parent both appends it and hands over
        // ownership; the next clear() deletes it.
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
    // The reader passed along fetches the picked option from the dialog; a picker closed without a
    // pick has set no choice.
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
    setObjectName(QStringLiteral("collectionDialog"));
    setWindowTitle(q("Collect from " + _borrower.name));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(boldLabel(windowTitle(), "dialogTitle"));
    // The panel and the prefilled amount below both come from _outstanding, the figure that save()
    // also hands to the rules.
    layout->addWidget(tintedPanel(q("Outstanding Rs " + fixed(r2(_outstanding), 2)),
                                  "outstandingPanel", kBorrowerAccent));
    _amount = field(layout, QStringLiteral("Collected amount"), "amountField",
                    q(CollectionRules::prefill(_outstanding)));
    // The hint only steers on-screen keyboards. Other text can still be typed or pasted, so the
    // amount is judged in save().
    _amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Each pair is the shown caption and the value kept behind it; save() reads the value ("upi"),
    // so a caption can be reworded without changing what is stored.
    _mode = choice(layout, QStringLiteral("Payment mode"), "modeChoice",
                   {{QStringLiteral("Cash"), QStringLiteral("cash")},
                    {QStringLiteral("UPI"), QStringLiteral("upi")}});
    _note = field(layout, QStringLiteral("Note optional"), "noteField");
    auto [cancel, saveButton] =
        dialogActions(layout, QStringLiteral("Save Collection"), "saveButton");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, &CollectionDialog::save);
}

// Hands the raw field texts to CollectionRules::save, which answers with either a refusal message
// or the finished collection. A new id is requested on each press, including one that ends in a
// refusal.
void CollectionDialog::save() {
    auto result =
        CollectionRules::save(_borrower, _outstanding, _date, s(_amount->text()),
                              s(_mode->currentData().toString()), s(_note->text()), _ports.newId());
    // A refusal is shown at the amount field and leaves the dialog open with its entries, so the
    // user can correct them and press again.
    if (auto* message = std::get_if<std::string>(&result)) {
        refuseField(_ports, _amount, *message);
        return;
    }
    // The collection is stored before accept(), because ask() reads it from the dialog once that
    // has finished.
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

}  // namespace lumbrisk
