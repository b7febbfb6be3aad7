/*
 * Builds three modal dialogs for slots: one edits named sections and their counts, one renames a
 * slot, one picks a target slot. Each constructor lays out its widgets from an inputs struct, with
 * texts and checks taken from SlotDialogRules. Cancel buttons reject; the answering buttons set
 * _answer first and then accept. The coroutines at the end create a dialog, run it through
 * runModalDialog and return the optional answer. In the settings dialog the line edits themselves
 * hold the sections, so rows() reads them afresh for every total and for Apply.
 */
#include "billing/views/slot_dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>

#include "billing/views/dialog_parts.h"
#include "dashboard/core/business_presets.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/control_text.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/form_field.h"
#include "ui/widgets/key_road.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

namespace {

// Created without a parent; the layout it is added to hands it to the dialog, which then owns it.
QLabel* titleLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("dialogTitle"));
    label->setWordWrap(true);
    return label;
}

// Wraps by default, which the counter of the rename dialog switches off again.
QLabel* mutedLabel(const QString& name, const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    setRole(label, "muted");
    return label;
}

}  // namespace

// ---- Slot settings ----

SlotSettingsDialog::SlotSettingsDialog(SlotSettingsInputs inputs, BillingOverlayCallback overlay,
                                       QWidget* parent)
    : QDialog(parent), _inputs(std::move(inputs)), _showOverlay(std::move(overlay)) {
    setObjectName(QStringLiteral("slotSettingsDialog"));
    // Refers to the member, because the parameter `inputs` was moved from in the initializer list.
    const std::string& preset = _inputs.preset;
    const QString title = qtext(SlotDialogRules::settingsTitle(preset));
    setWindowTitle(title);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(titleLabel(title));

    auto* content = new QWidget;
    content->setFixedWidth(560);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* profile = new QLabel(qtext(_inputs.profileLabel));
    profile->setObjectName(QStringLiteral("deviceProfile"));
    QFont bold = profile->font();
    bold.setBold(true);
    profile->setFont(bold);
    column->addWidget(profile);
    // Starts empty; _refresh() writes the total once the rows exist.
    _totalLine = mutedLabel(QStringLiteral("slotTotalLine"), QString());
    column->addWidget(_totalLine);
    // Takes its place in the column now, so rows added at any later time still land above the Add
    // Section button.
    _rowsLayout = new QVBoxLayout;
    _rowsLayout->setSpacing(6);
    column->addLayout(_rowsLayout);
    auto* add = dialogButton(QStringLiteral("addSectionButton"),
                             billingGlyph("plus") + QStringLiteral(" Add Section"));
    connect(add, &QPushButton::clicked, this, [this] { _addSection(); });
    column->addWidget(add, 0, Qt::AlignLeft);
    auto* example = mutedLabel(QStringLiteral("sectionExample"),
                               qtext(SlotDialogRules::sectionExample(preset)));
    QFont small = example->font();
    small.setPixelSize(11);
    example->setFont(small);
    column->addWidget(example);
    // The preset and the recommended count stay fixed while the dialog is open, so the text is
    // written once and _refresh() only shows or hides the frame.
    _warning = new QFrame;
    _warning->setObjectName(QStringLiteral("recommendationWarning"));
    setRole(_warning, "errorBox");
    auto* wl = new QVBoxLayout(_warning);
    auto* warningText =
        new QLabel(qtext(SlotDialogRules::recommendationWarning(preset, _inputs.recommendedSlots)));
    warningText->setObjectName(QStringLiteral("recommendationWarningText"));
    warningText->setWordWrap(true);
    wl->addWidget(warningText);
    column->addWidget(_warning);
    _verticalSlots = new QCheckBox(qtext(SlotDialogRules::reverseLSwitchTitle(preset)));
    _verticalSlots->setObjectName(QStringLiteral("verticalSlotsSwitch"));
    // Nothing follows the switch while the user edits; _apply() reads its state at the end.
    _verticalSlots->setChecked(_inputs.verticalSlots);
    column->addWidget(_verticalSlots);
    column->addWidget(mutedLabel(QStringLiteral("verticalSlotsLine"),
                                 qtext(SlotDialogRules::reverseLSwitchLine(preset))));

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    // 20 pixels more than the fixed content width of 560, which leaves room for a vertical scroll
    // bar. The horizontal one is off, so content wider than the view would be cut.
    scroll->setMinimumWidth(580);
    scroll->setMinimumHeight(360);
    outer->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = dialogButton(QStringLiteral("cancelButton"), QStringLiteral("Cancel"));
    auto* apply = dialogButton(QStringLiteral("applyButton"), QStringLiteral("Apply"), true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, [this] { _apply(); });
    actions->addWidget(cancel);
    actions->addWidget(apply);
    outer->addLayout(actions);

    // The rows come last: _addRow() needs _rowsLayout, and the _refresh() after the loop needs
    // _totalLine and _warning. One refresh then covers all the initial rows.
    for (const SlotSectionRowText& row :
         SlotDialogRules::initialRows(_inputs.slotCount, _inputs.sections, preset)) {
        _addRow(row);
    }
    _refresh();
}

// Returns the texts exactly as typed, unchecked and possibly empty, in the order shown on screen.
std::vector<SlotSectionRowText> SlotSettingsDialog::rows() const {
    std::vector<SlotSectionRowText> out;
    for (const Row& row : _rows) {
        out.push_back({utf8(row.name->text()), utf8(row.count->text())});
    }
    return out;
}

// Appends one editor row but leaves the total alone; callers refresh once they have added what
// they need.
void SlotSettingsDialog::_addRow(const SlotSectionRowText& text) {
    auto* widget = new QWidget;
    widget->setObjectName(QStringLiteral("slotSectionEditorRow"));
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLineEdit(qtext(text.name));
    name->setObjectName(QStringLiteral("sectionNameField"));
    name->setPlaceholderText(QStringLiteral("Section name"));
    name->setAccessibleName(QStringLiteral("Section name"));
    // The validator set below accepts an empty field too, so rows() can return an empty count, and
    // it is left to readSections() to judge it.
    auto* count = new QLineEdit(qtext(text.count));
    count->setObjectName(QStringLiteral("sectionCountField"));
    markAmountField(count);
    const QString countLabel = qtext(SlotDialogRules::countFieldLabel(_inputs.preset));
    count->setPlaceholderText(countLabel);
    count->setAccessibleName(countLabel);
    count->setFixedWidth(104);
    // Digits only, at most three of them.
    count->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(SlotDialogRules::kMaxCountDigits)),
        count));
    // Unlike a QPushButton in a dialog, a tool button is never an auto default, so Return in a
    // text field does not delete a section.
    auto* remove = new QToolButton;
    remove->setObjectName(QStringLiteral("deleteSectionButton"));
    remove->setText(billingGlyph("delete"));
    remove->setToolTip(QStringLiteral("Delete section"));
    remove->setAccessibleName(QStringLiteral("Delete section"));
    auto* nameColumn = new QVBoxLayout;
    nameColumn->setSpacing(2);
    auto* nameLabel = new QLabel(QStringLiteral("Section name"));
    setRole(nameLabel, "fieldLabel");
    nameColumn->addWidget(nameLabel);
    nameColumn->addWidget(name);
    auto* countColumn = new QVBoxLayout;
    countColumn->setSpacing(2);
    auto* countTitle = new QLabel(countLabel);
    setRole(countTitle, "fieldLabel");
    countColumn->addWidget(countTitle);
    countColumn->addWidget(count);
    // The name column takes the spare width, as the count field is fixed at 104 pixels.
    row->addLayout(nameColumn, 3);
    row->addLayout(countColumn);
    // Aligned to the bottom so the button sits level with the two fields and not with the labels
    // above them.
    row->addWidget(remove, 0, Qt::AlignBottom);
    // Connected after the texts are set, so building a row does not trigger a refresh while the
    // row is still missing from _rows.
    connect(name, &QLineEdit::textChanged, this, [this] { _refresh(); });
    connect(count, &QLineEdit::textChanged, this, [this] { _refresh(); });
    // Captures the widget and not an index, since the index of a row shifts when an earlier row is
    // deleted.
    connect(remove, &QToolButton::clicked, this, [this, widget] { _removeSection(widget); });
    // _rows and _rowsLayout are both appended to here, which keeps their order the same; rows()
    // relies on it.
    _rows.push_back({widget, name, count});
    _rowsLayout->addWidget(widget);
}

void SlotSettingsDialog::_addSection() {
    // The size is taken before the new row joins: with two rows on screen newSectionRow() gets 2.
    _addRow(SlotDialogRules::newSectionRow(_rows.size()));
    _refresh();
}

void SlotSettingsDialog::_removeSection(QWidget* widget) {
    // At least one row must stay, so the last one is refused with a message and keeps its texts.
    if (_rows.size() <= 1) {
        _overlay(SlotDialogRules::lastSectionMessage());
        return;
    }
    const auto it = std::find_if(_rows.begin(), _rows.end(),
                                 [widget](const Row& row) { return row.widget == widget; });
    if (it == _rows.end()) {
        return;
    }
    // Erased before the refresh, so the total no longer counts this row, and before the widget
    // dies, so _rows holds no pointer to a deleted field.
    _rows.erase(it);
    // The row's own button led here.
    widget->hide();
    // The deletion waits for the event loop. Deleting at once would destroy the button while its
    // clicked signal is still being delivered, so the row is only hidden for now.
    widget->deleteLater();
    _refresh();
}

// Runs after each edit, on the texts as typed, so the total and the warning also have to cope with
// half-typed rows.
void SlotSettingsDialog::_refresh() {
    const std::vector<SlotSectionRowText> current = rows();
    _totalLine->setText(
        qtext(SlotDialogRules::totalLine(current, _inputs.preset, _inputs.recommendedSlots)));
    _warning->setVisible(SlotDialogRules::isAboveRecommendation(current, _inputs.recommendedSlots));
}

void SlotSettingsDialog::_apply() {
    SlotSectionsReading reading = SlotDialogRules::readSections(rows(), _inputs.preset);
    // An error leaves _answer empty and the dialog open, so the user can correct the rows and
    // apply again.
    if (reading.error) {
        _overlay(*reading.error);
        return;
    }
    // Set before accept(), because closing is what lets the waiting caller go on and read the
    // answer.
    _answer = SlotSettingsResult{std::move(reading.sections), _verticalSlots->isChecked()};
    accept();
}

void SlotSettingsDialog::_overlay(const std::string& text) {
    showBillingOverlay(_showOverlay, this, qtext(text));
}

// ---- Rename ----

SlotRenameDialog::SlotRenameDialog(SlotRenameInputs inputs, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("slotRenameDialog"));
    const QString title = qtext(SlotDialogRules::renameTitle(inputs.preset, inputs.slot));
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titleLabel(title));
    auto* label = new QLabel(qtext(SlotDialogRules::renameFieldLabel(inputs.preset)));
    label->setObjectName(QStringLiteral("slotNameLabel"));
    setRole(label, "fieldLabel");
    _field = new QLineEdit(qtext(inputs.currentName));
    _field->setObjectName(QStringLiteral("slotNameField"));
    _field->setAccessibleName(label->text());
    // Also cuts a longer current name down to the limit, not just later typing.
    _field->setMaxLength(SlotDialogRules::kMaxSlotNameLength);
    _field->setMinimumWidth(320);
    label->setBuddy(_field);
    auto* helper = new QHBoxLayout;
    auto* hint = mutedLabel(QStringLiteral("slotNameHint"),
                            qtext(SlotDialogRules::renameHint(inputs.preset)));
    auto* counter = mutedLabel(QStringLiteral("slotNameCounter"), QString());
    // The counter is a short text beside the hint, which takes all the stretch; it should stay on
    // one line.
    counter->setWordWrap(false);
    helper->addWidget(hint, 1);
    helper->addWidget(counter);
    auto updateCounter = [this, counter] {
        // Counts UTF-16 units, the same measure setMaxLength() uses, so the first number cannot
        // pass the second. A field holding "Patio" starts with 5.
        counter->setText(QStringLiteral("%1/%2")
                             .arg(_field->text().size())
                             .arg(SlotDialogRules::kMaxSlotNameLength));
    };
    // Called once by hand, since the name was set before textChanged was connected.
    updateCounter();
    connect(_field, &QLineEdit::textChanged, this, updateCounter);
    layout->addWidget(label);
    layout->addWidget(_field);
    layout->addLayout(helper);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = dialogButton(QStringLiteral("cancelButton"), QStringLiteral("Cancel"));
    auto* clear = dialogButton(QStringLiteral("clearButton"), QStringLiteral("Clear"));
    auto* save = dialogButton(QStringLiteral("saveButton"), QStringLiteral("Save"), true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(clear, &QPushButton::clicked, this, [this] {
        // An empty string is an answer, unlike the unset optional that Cancel leaves. Saving an
        // empty field gives the same result.
        _answer = std::string();
        accept();
    });
    connect(save, &QPushButton::clicked, this, [this] {
        _answer = utf8(_field->text());  // as typed; the dashboard trims it
        accept();
    });
    actions->addWidget(cancel);
    actions->addWidget(clear);
    actions->addWidget(save);
    layout->addLayout(actions);
    // The field takes the focus once the dialog shows.
    focusSoon(_field);
}

// ---- Target ----

SlotTargetDialog::SlotTargetDialog(const SlotTargetInputs& inputs, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("slotTargetDialog"));
    setWindowTitle(qtext(inputs.title));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titleLabel(qtext(inputs.title)));
    // The inputs are only read while the dialog is built, so holding them by reference is enough.
    const std::vector<SlotTargetChip> chips =
        SlotDialogRules::targetChips(inputs.slotCount, inputs.selectedSlot, inputs.slotNames,
                                     inputs.activeDraftTotals, inputs.activeOnly, inputs.preset);
    // Without chips only Cancel is left, so the dialog can close but not answer.
    if (chips.empty()) {
        auto* none =
            new QLabel(qtext(SlotDialogRules::noTargetText(inputs.preset, inputs.activeOnly)));
        none->setObjectName(QStringLiteral("noTargetText"));
        none->setWordWrap(true);
        layout->addWidget(none);
    } else {
        const ThemeColors& t = currentTheme();
        auto* grid = new QGridLayout;
        grid->setSpacing(8);
        constexpr int kColumns = 4;
        for (std::size_t i = 0; i < chips.size(); ++i) {
            auto* chip = new QPushButton(controlText(qtext(chips[i].label)));
            chip->setObjectName(QStringLiteral("slotTargetChip"));
            // Push buttons in a dialog are auto defaults, so Return could otherwise pick a slot
            // nobody chose. Space still presses a chip that has the focus.
            chip->setAutoDefault(false);
            chip->setStyleSheet(
                QStringLiteral("QPushButton { background: %1; color: %2; border: "
                               "1px solid %3; border-radius: 14px; padding: 6px "
                               "12px; } QPushButton:focus { border: 2px solid %4; }")
                    .arg(t.inputFill.name(), t.onSurface.name(), t.border.name(),
                         t.focusRing.name()));
            // Copied for the lambda, because `chips` is a local that is gone by the time a chip is
            // clicked.
            const std::int64_t slot = chips[i].slot;
            connect(chip, &QPushButton::clicked, this, [this, slot] {
                _answer = slot;
                accept();
            });
            // Fills rows of four from the left: index 5 goes to row 1, column 1.
            grid->addWidget(chip, static_cast<int>(i) / kColumns, static_cast<int>(i) % kColumns);
        }
        auto* host = new QWidget;
        host->setLayout(grid);
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(host);
        scroll->setMinimumWidth(520);
        // A taller grid scrolls inside this height, which keeps Cancel below it in view.
        scroll->setMaximumHeight(420);
        layout->addWidget(scroll);
    }
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = dialogButton(QStringLiteral("cancelButton"), QStringLiteral("Cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    layout->addLayout(actions);
}

QCoro::Task<std::optional<SlotSettingsResult>> askSlotSettings(QWidget* parent,
                                                               SlotSettingsInputs inputs,
                                                               BillingOverlayCallback overlay) {
    auto* dialog = new SlotSettingsDialog(std::move(inputs), std::move(overlay), parent);
    // The template arguments name the dialog and the type its answer() holds; the two must match.
    auto run = runModalDialog<SlotSettingsDialog, SlotSettingsResult>(dialog);
    std::optional<SlotSettingsResult> answer = co_await run;
    co_return answer;
}

// An unset result means the dialog was cancelled, while an empty string means the name is to be
// cleared. Callers must keep the two apart.
QCoro::Task<std::optional<std::string>> askSlotName(QWidget* parent, SlotRenameInputs inputs) {
    auto* dialog = new SlotRenameDialog(std::move(inputs), parent);
    auto run = runModalDialog<SlotRenameDialog, std::string>(dialog);
    std::optional<std::string> answer = co_await run;
    co_return answer;
}

// `inputs` is taken by value so it lives in the coroutine frame, whatever happens to the caller's
// copy.
QCoro::Task<std::optional<std::int64_t>> pickSlotTarget(QWidget* parent, SlotTargetInputs inputs) {
    auto* dialog = new SlotTargetDialog(inputs, parent);
    auto run = runModalDialog<SlotTargetDialog, std::int64_t>(dialog);
    std::optional<std::int64_t> answer = co_await run;
    co_return answer;
}

}  // namespace lumbrisk
