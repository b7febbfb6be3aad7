/*
 * Builds the dialogs for closing a day, picking a date, entering an expense, starting and closing
 * a staff shift and choosing an export format. The day close, expense and shift dialogs hold a
 * form object that does the judging: widgets are filled from it, their text is copied back into
 * it, and it answers with a refusal or a finished record. A refusal is shown and the dialog stays
 * open; a record is stored in `_result` before `accept()`, so whoever handles the acceptance can
 * already read it. The helpers at the top build the shared rows and hand back pointers to widgets
 * that the dialog's layout owns.
 */
#include "reports/views/report_dialogs.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "core/number_text.h"
#include "dashboard/core/dashboard_formats.h"
#include "reports/views/report_board_widgets.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/back_key.h"
#include "ui/widgets/control_text.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/field_refusal.h"
#include "ui/widgets/glyph_icon.h"
#include "ui/widgets/key_kit.h"
#include "ui/widgets/ringed_calendar.h"

namespace lumbrisk {
namespace {

// Overlay messages of a dialog stand 2.6 s.
constexpr int kOverlayMilliseconds = 2600;

// The label has no parent yet; the layout or dialog it is handed to takes it over.
QLabel* heading(const std::string& text) {
    auto* label = new QLabel(qtext(text));
    label->setObjectName(QStringLiteral("dialogTitle"));
    label->setProperty("role", QStringLiteral("boardTitle"));
    return label;
}

QLabel* fieldLabel(const char* text) {
    auto* label = new QLabel(QString::fromUtf8(text));
    label->setProperty("role", QStringLiteral("boardMutedLabel"));
    return label;
}

// "Rs " in front of an amount field.
QWidget* moneyField(QLineEdit* edit, const char* name, const std::string& value) {
    // The caller creates the edit and keeps its pointer; the host widget becomes its parent
    // through the row. The start text is set here, before the dialogs connect `textChanged`, so
    // filling a field triggers no refresh.
    auto* host = new QWidget;
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new QLabel(QStringLiteral("Rs ")));
    edit->setObjectName(QString::fromLatin1(name));
    edit->setText(qtext(value));
    // This is only a hint for on-screen keyboards and rejects nothing: letters can still be typed
    // or pasted, so the form has to cope with text that is no amount.
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    row->addWidget(edit, 1);
    return host;
}

QPlainTextEdit* noteField(const std::string& value) {
    auto* note = new QPlainTextEdit(qtext(value));
    note->setObjectName(QStringLiteral("note"));
    note->setPlaceholderText(QStringLiteral("Note optional"));
    // Tab moves on to the next widget instead of putting a tab character into the note.
    note->setTabChangesFocus(true);
    // The height follows the font: between two and three text lines plus 16 pixels. With a line
    // spacing of 18 that is 52 to 70 pixels; longer notes scroll.
    const int line = note->fontMetrics().lineSpacing();
    note->setMinimumHeight(line * 2 + 16);
    note->setMaximumHeight(line * 3 + 16);
    return note;
}

// A label and caption at the left, "Rs " and the amount at the right.
QLabel* metricRow(QVBoxLayout* layout, const char* label, const char* caption, bool highlight,
                  const char* name) {
    // Only the amount label is returned, and it starts empty: the dialog writes the figure, "Rs "
    // included, whenever it refreshes.
    auto* row = new QFrame;
    setBoardStyle(row, highlight ? "boardFilledTile" : "boardSmallMetric", BoardAccent::blue);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 6, 10, 6);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto* title = new QLabel(QString::fromUtf8(label));
    title->setProperty("role", QStringLiteral("boardStrong"));
    titles->addWidget(title);
    auto* sub = new QLabel(QString::fromUtf8(caption));
    sub->setProperty("role", QStringLiteral("boardCaption"));
    titles->addWidget(sub);
    // The stretch gives spare width to the titles, which keeps the amount at the right edge.
    line->addLayout(titles, 1);
    auto* amount = new QLabel;
    amount->setObjectName(QString::fromLatin1(name));
    amount->setProperty("role", QStringLiteral("boardStrong"));
    line->addWidget(amount);
    layout->addWidget(row);
    return amount;
}

QLabel* statusBox() {
    auto* status = new QLabel;
    status->setObjectName(QStringLiteral("cashStatus"));
    status->setProperty("role", QStringLiteral("boardPill"));
    status->setAlignment(Qt::AlignCenter);
    // Keeps the box 34 pixels high even while it has no text.
    status->setMinimumHeight(34);
    return status;
}

// Green stands for a matched count, amber for any other status.
void showStatus(QLabel* label, const CashCountStatus& status) {
    label->setText(qtext(status.text));
    label->setProperty(
        "accent", boardAccentProperty(status.matched ? BoardAccent::green : BoardAccent::amber));
    // A style sheet rule that matches on a property is evaluated when the widget is polished.
    // Without this pair a label already on screen would keep the colour of its previous accent.
    label->style()->unpolish(label);
    label->style()->polish(label);
}

// The counted cash field, the status box under it and the note: the end of
// the day close and close shift dialogs.
struct CashCountParts {
    // Plain pointers for reading and updating later; the widgets belong to the dialog and go with
    // it.
    QLineEdit* counted;
    QLabel* status;
    QPlainTextEdit* note;
};

CashCountParts addCashCount(QVBoxLayout* layout, const char* label, const std::string& counted,
                            const std::string& note) {
    layout->addWidget(fieldLabel(label));
    // The note is filled here, while the counted text goes in through `moneyField` on the next
    // line.
    CashCountParts parts{new QLineEdit, statusBox(), noteField(note)};
    layout->addWidget(moneyField(parts.counted, "countedCash", counted));
    layout->addWidget(parts.status);
    layout->addWidget(parts.note);
    return parts;
}

// Cancel at the left of the confirming button.
QHBoxLayout* buttonRow(QDialog* dialog, const std::string& confirm, const char* confirmName,
                       QPushButton** confirmButton) {
    // Only Cancel is connected here. The caller connects the confirming button it gets through
    // `confirmButton`, because a press there may be refused and must then leave the dialog open.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* ok = new QPushButton(controlText(qtext(confirm)));
    ok->setObjectName(QString::fromLatin1(confirmName));
    ok->setProperty("role", QStringLiteral("primary"));
    // As the default button it is pressed by Enter in a line edit. The day close dialog takes this
    // back after calling `buttonRow`.
    ok->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(ok);
    *confirmButton = ok;
    return row;
}

QVBoxLayout* dialogColumn(QDialog* dialog) {
    dialog->setMinimumWidth(420);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);
    return layout;
}

std::string textOf(const QLineEdit* edit) {
    return utf8(edit->text());
}

// A refused entry: the message under the field it is about, with the
// focus there; a snack bar when the field has no place for it.
void refuse(QDialog* dialog, QWidget* field, const std::string& message) {
    if (!showFieldRefusal(field, qtext(message))) {
        showSnackBar(dialog, qtext(message), kOverlayMilliseconds);
    }
}

// Converts to local time before taking the day, since the calendar knows only days. At an offset
// of +5:30, 20:00 UTC on 31 March is 01:30 on 1 April and gives 1 April.
QDate toQDate(const Timestamp& date) {
    const DateTimeFields f = date.toLocal().fields();
    return QDate(f.year, f.month, f.day);
}

}  // namespace

// ---- Day close ---------------------------------------------------------------------

DayCloseDialog::DayCloseDialog(BillingDayCloseSummary summary, std::optional<BillingDayClose> saved,
                               const Clock& clock, NewIdSource newId, QWidget* parent)
    : QDialog(parent),
      _form(std::move(summary), std::move(saved)),
      _clock(clock),
      _newId(std::move(newId)) {
    setObjectName(QStringLiteral("dayCloseDialog"));
    setWindowTitle(qtext(_form.title()));
    QVBoxLayout* layout = dialogColumn(this);
    layout->addWidget(heading(_form.title()));
    layout->addWidget(fieldLabel("Opening cash"));
    _opening = new QLineEdit;
    layout->addWidget(moneyField(_opening, "openingCash", _form.openingCashText));
    _cashIn = metricRow(layout, "Cash in", "Sales + collections", false, "cashIn");
    _cashOut =
        metricRow(layout, "Cash out", "Purchases + supplier payments + expenses", false, "cashOut");
    _expected = metricRow(layout, "Expected closing cash", "Opening + cash in - cash out", true,
                          "expectedCash");
    const CashCountParts count =
        addCashCount(layout, "Counted cash", _form.countedCashText, _form.noteText);
    _counted = count.counted;
    _status = count.status;
    _note = count.note;
    QPushButton* confirm = nullptr;
    layout->addLayout(buttonRow(this, _form.confirmLabel(), "confirmButton", &confirm));
    // Closing the day records its cash and locks its bills: Enter in a cash
    // field closes nothing (a scanned code kept there as an amount brings a
    // scanner's Enter with it), and the button takes Enter once chosen.
    for (auto* button : findChildren<QPushButton*>()) {
        // The loop has to come after the button row is added to the layout: only then are the
        // buttons children of the dialog that `findChildren` can find. Auto-default is cleared as
        // well, because in a dialog it lets a button answer Enter without being the default.
        button->setDefault(false);
        button->setAutoDefault(false);
    }
    takeEnterOnlyOnChosenButtons(this);
    connect(_opening, &QLineEdit::textChanged, this, [this] { _refresh(); });
    connect(_counted, &QLineEdit::textChanged, this, [this] { _refresh(); });
    connect(confirm, &QPushButton::clicked, this, [this] {
        // `_refresh()` keeps the two cash texts current but leaves the note out, so it is fetched
        // here before the form is asked.
        _form.noteText = utf8(_note->toPlainText());
        if (const auto refusal = _form.refusal()) {
            // An unreadable opening amount is dealt with first; when both fields are wrong, the
            // focus goes to the opening cash.
            refuse(this, _form.openingCashUnreadable() ? _opening : _counted, *refusal);
            return;
        }
        // The time is taken at the moment of confirming, not when the dialog opened. With no id
        // source the form gets an empty id.
        _result = _form.result(Timestamp(_clock.nowMicros(), false), _newId ? _newId() : "");
        accept();
    });
    // The fields were filled before their signals were connected, so the totals and the status
    // need this first call.
    _refresh();
}

// Runs on every edit of either cash field. Both texts go into the form first, because the summary,
// the expected cash and the status below are asked of the form and not of the widgets.
void DayCloseDialog::_refresh() {
    _form.openingCashText = textOf(_opening);
    _form.countedCashText = textOf(_counted);
    const BillingDayCloseSummary summary = _form.summary();
    _cashIn->setText(qtext("Rs " + fixed(summary.cashIn(), 2)));
    _cashOut->setText(qtext("Rs " + fixed(summary.cashOut(), 2)));
    _expected->setText(qtext(_form.expectedClosingCashText()));
    showStatus(_status, _form.status());
}

// ---- Date picker --------------------------------------------------------------------

BillingDatePickerDialog::BillingDatePickerDialog(const ReportsDatePickRequest& request,
                                                 QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("datePickerDialog"));
    setWindowTitle(qtext(request.helpText));
    QVBoxLayout* layout = dialogColumn(this);
    layout->addWidget(heading(request.helpText));
    _calendar = new RingedCalendar;
    _calendar->setObjectName(QStringLiteral("calendar"));
    // The range is set before the selection because the calendar keeps its selected date within
    // its range: an initial date after `last` ends up on `last`.
    _calendar->setDateRange(toQDate(request.first), toQDate(request.last));
    _calendar->setSelectedDate(toQDate(request.initial));
    _calendar->setGridVisible(false);
    // Digits typed on the calendar pick no date (a scan would set one).
    _calendar->setDateEditEnabled(false);
    layout->addWidget(_calendar);
    QPushButton* ok = nullptr;
    layout->addLayout(buttonRow(this, "OK", "okButton", &ok));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Enter or a double click on a day accepts at once; a single click only selects it and waits
    // for OK.
    connect(_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
}

// Reads the calendar itself, so it must be called while the dialog still exists. Only year, month
// and day come back; a time of day in the requested initial date is not carried over.
Timestamp BillingDatePickerDialog::picked() const {
    const QDate date = _calendar->selectedDate();
    return Timestamp::local(date.year(), date.month(), date.day());
}

// ---- Expense -------------------------------------------------------------------------

ExpenseDialog::ExpenseDialog(const Timestamp& defaultDate, std::optional<BillingExpense> edited,
                             const Clock& clock, NewIdSource newId, QWidget* parent)
    : QDialog(parent),
      _form(defaultDate, std::move(edited)),
      _opened(_form),
      _clock(clock),
      _newId(std::move(newId)) {
    setObjectName(QStringLiteral("expenseDialog"));
    setWindowTitle(qtext(_form.dialogTitle()));
    QVBoxLayout* layout = dialogColumn(this);
    layout->addWidget(heading(_form.dialogTitle()));
    _date = new QPushButton(glyphIcon(QStringLiteral("▦")),
                            qtext(DashboardFormats::_formatDateOnly(_form.expenseDate)));
    _date->setObjectName(QStringLiteral("expenseDate"));
    connect(_date, &QPushButton::clicked, this, [this] { _pickDate(); });
    layout->addWidget(_date);

    layout->addWidget(fieldLabel("Category"));
    _category = new QComboBox;
    _category->setObjectName(QStringLiteral("category"));
    for (std::string_view category : DashboardFormats::_expenseCategories()) {
        _category->addItem(qtext(std::string(category)));
    }
    // The box is not editable, so a category missing from the list changes nothing and the first
    // entry stays selected.
    _category->setCurrentText(qtext(_form.category));
    layout->addWidget(_category);

    layout->addWidget(fieldLabel("Expense name"));
    _title = new QLineEdit(qtext(_form.titleText));
    _title->setObjectName(QStringLiteral("expenseName"));
    _title->setPlaceholderText(QStringLiteral("Rent, staff salary, packaging"));
    layout->addWidget(_title);

    layout->addWidget(fieldLabel("Amount"));
    _amount = new QLineEdit;
    layout->addWidget(moneyField(_amount, "amount", _form.amountText));

    layout->addWidget(fieldLabel("Payment mode"));
    _mode = new QComboBox;
    _mode->setObjectName(QStringLiteral("paymentMode"));
    // The second argument is the value the form works with; the first is only what the user sees.
    _mode->addItem(QStringLiteral("Cash"), QStringLiteral("cash"));
    _mode->addItem(QStringLiteral("UPI"), QStringLiteral("upi"));
    // Any mode other than "upi", an empty one included, shows as Cash.
    _mode->setCurrentIndex(_form.paymentMode == "upi" ? 1 : 0);
    layout->addWidget(_mode);

    _note = noteField(_form.noteText);
    layout->addWidget(_note);
    QPushButton* save = nullptr;
    layout->addLayout(buttonRow(this, "Save Expense", "saveExpense", &save));
    connect(save, &QPushButton::clicked, this, [this] { _save(); });
    // Escape, pressed by habit, asks before it drops what was entered;
    // Cancel closes as it says.
    _readFields();
    // The snapshot is taken after the fields were read back, so what the widgets themselves
    // altered is no change by the user. A stored mode the box does not offer has become "cash" in
    // both copies by now.
    _opened = _form;
    // Cancel is looked up by its object name, which works only once `buttonRow` has been added to
    // the layout. The callback is asked when the key is pressed, so it sees the latest entries.
    bindBackKey(this, findChild<QPushButton*>(QStringLiteral("cancelButton")),
                [this] { return hasChanges(); });
}

// Copies everything but the date, which `_pickDate` writes straight into the form.
void ExpenseDialog::_readFields() {
    _form.category = utf8(_category->currentText());
    // Takes the item's data, "cash" or "upi", and not the visible label.
    _form.paymentMode = utf8(_mode->currentData().toString());
    _form.titleText = textOf(_title);
    _form.amountText = textOf(_amount);
    _form.noteText = utf8(_note->toPlainText());
}

// Updates the form as a side effect, then compares it with the snapshot. Text that was typed and
// removed again therefore does not count as a change.
bool ExpenseDialog::hasChanges() {
    _readFields();
    return !(_form == _opened);
}

void ExpenseDialog::_pickDate() {
    // The picker starts from the date now in the form, so opening it a second time begins at the
    // previous pick.
    const ReportsDatePickRequest request = ReportsPageModel::pickRequest(
        _form.expenseDate, Timestamp(_clock.nowMicros(), false), "Select expense date");
    auto* picker = new BillingDatePickerDialog(request, this);
    // The picker deletes itself once closed, so each press of the date button builds a new one.
    // The guarded pointer turns null on deletion, which keeps the handler below from reading a
    // calendar that is gone.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<BillingDatePickerDialog> guard(picker);
    connect(picker, &QDialog::accepted, this, [this, guard] {
        if (guard) {
            // The date changes only on acceptance; a cancelled picker leaves both the form and the
            // button text alone.
            _form.expenseDate = guard->picked();
            _date->setText(qtext(DashboardFormats::_formatDateOnly(_form.expenseDate)));
        }
    });
    showInWindow(picker);
}

void ExpenseDialog::_save() {
    _readFields();
    // The form returns either a message or the finished expense. A message leaves the dialog open
    // with its entries in place and `_result` untouched.
    auto saved = _form.save(Timestamp(_clock.nowMicros(), false), _newId ? _newId() : "");
    if (auto* message = std::get_if<std::string>(&saved)) {
        refuse(this, _amount, *message);
        return;
    }
    _result = std::get<BillingExpense>(std::move(saved));
    accept();
}

// ---- Staff shifts ---------------------------------------------------------------------

StartShiftDialog::StartShiftDialog(const Timestamp& openingTime, NewIdSource newId, QWidget* parent)
    : QDialog(parent), _form(openingTime), _newId(std::move(newId)) {
    // The opening time is handed in and fixed when the dialog is built; waiting before pressing
    // the button does not move it.
    setObjectName(QStringLiteral("startShiftDialog"));
    setWindowTitle(QStringLiteral("Start Staff Shift"));
    QVBoxLayout* layout = dialogColumn(this);
    layout->addWidget(heading("Start Staff Shift"));
    auto* opening = new QLabel(qtext(_form.openingLine()));
    opening->setObjectName(QStringLiteral("openingLine"));
    setBoardStyle(opening, "boardPill", BoardAccent::blue);
    layout->addWidget(opening);
    layout->addWidget(fieldLabel("Staff name"));
    _name = new QLineEdit;
    _name->setObjectName(QStringLiteral("staffName"));
    layout->addWidget(_name);
    layout->addWidget(fieldLabel("Opening cash"));
    _opening = new QLineEdit;
    layout->addWidget(moneyField(_opening, "openingCash", ""));
    QPushButton* start = nullptr;
    layout->addLayout(buttonRow(this, "Start Shift", "startShift", &start));
    connect(start, &QPushButton::clicked, this, [this] {
        // Nothing here is computed while typing, so the fields are read only when the button is
        // pressed.
        _form.staffNameText = textOf(_name);
        _form.openingCashText = textOf(_opening);
        auto started = _form.start(_newId ? _newId() : "");
        if (auto* message = std::get_if<std::string>(&started)) {
            // The field is chosen by comparing the message word for word. If the form's wording
            // for a missing name changes, this text must change with it, or the refusal lands on
            // the opening cash.
            refuse(this, *message == "Enter staff name." ? _name : _opening, *message);
            return;
        }
        _result = std::get<BillingStaffShift>(std::move(started));
        accept();
    });
}

CloseShiftDialog::CloseShiftDialog(BillingStaffShift shift, const Timestamp& closingTime,
                                   double expectedCash, QWidget* parent)
    : QDialog(parent), _form(std::move(shift), closingTime, expectedCash) {
    setObjectName(QStringLiteral("closeShiftDialog"));
    setWindowTitle(qtext(_form.title()));
    QVBoxLayout* layout = dialogColumn(this);
    layout->addWidget(heading(_form.title()));
    auto* expected = new QLabel(qtext(_form.expectedLine()));
    expected->setObjectName(QStringLiteral("expectedLine"));
    setBoardStyle(expected, "boardPill", BoardAccent::blue);
    layout->addWidget(expected);
    const CashCountParts count =
        addCashCount(layout, "Counted closing cash", _form.countedCashText, _form.noteText);
    _counted = count.counted;
    _status = count.status;
    _note = count.note;
    QPushButton* close = nullptr;
    layout->addLayout(buttonRow(this, "Close Shift", "closeShift", &close));
    // Captures only `this`, so the copy held by the connection stays valid after the constructor
    // returns. The same lambda is run once at the end to show the status for the initial text.
    const auto refresh = [this] {
        _form.countedCashText = textOf(_counted);
        showStatus(_status, _form.status());
    };
    connect(_counted, &QLineEdit::textChanged, this, refresh);
    connect(close, &QPushButton::clicked, this, [this] {
        _form.countedCashText = textOf(_counted);
        // The note has no part in the live status and is read only on closing, before the form
        // builds its result.
        _form.noteText = utf8(_note->toPlainText());
        if (const auto refusal = _form.refusal()) {
            refuse(this, _counted, *refusal);
            return;
        }
        _result = _form.result();
        accept();
    });
    refresh();
}

// ---- Export format ------------------------------------------------------------------

ExportFormatDialog::ExportFormatDialog(const std::string& tableTitle, QWidget* parent)
    : CsvOrPdfDialog(heading("Export " + tableTitle),
                     QStringLiteral("Choose a file format. CSV opens in Excel."), parent) {
    setObjectName(QStringLiteral("exportFormatDialog"));
    setWindowTitle(qtext("Export " + tableTitle));
    setMinimumWidth(420);
    // The base class constructor has already created the layout; these lines only give it the
    // margins and spacing that `dialogColumn` gives the other dialogs.
    layout()->setContentsMargins(20, 18, 20, 16);
    layout()->setSpacing(10);
}

// Empty as long as no format has been chosen, so a caller must check before exporting.
std::optional<ReportExportFormat> ExportFormatDialog::result() const {
    if (!format()) {
        return std::nullopt;
    }
    return *format() == Format::pdf ? ReportExportFormat::pdf : ReportExportFormat::csv;
}

}  // namespace lumbrisk
