/*
 * Draws the purchase details card with its row of dates, and turns user edits into changes of one
 * `PurchaseDetails` value. An edit writes its own field of `_details` and calls `_changed`, which
 * redraws the widgets through `_refresh` and then tells the owner. The owner's data comes in
 * through `setContext` and `setDetails`, which redraw without calling back, so an owner may answer
 * a change by handing the details back. The date row reports a pick to the panel through
 * callbacks, and the new date returns to it through `setDates`.
 */
#include "billing/purchase/purchase_details_panel.h"

#include <algorithm>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "async/detach.h"
#include "core/log.h"
#include "core/not_an_amount.h"
#include "core/number_text.h"
#include "rules/dashboard_helpers.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/control_text.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/field_refusal.h"
#include "ui/widgets/glyph_icon.h"
#include "ui/widgets/key_road.h"
#include "ui/widgets/ringed_calendar.h"

namespace lumbrisk {

namespace {

// Takes the local calendar day and drops the time. In a zone at UTC+5:30, 20:00 UTC on 1 March is
// 01:30 on 2 March, so the calendar shows 2 March.
QDate toQDate(const Timestamp& value) {
    const DateTimeFields f = value.toLocal().fields();
    return QDate(f.year, f.month, f.day);
}

// Builds the timestamp from the day alone, in local time, so that `toQDate` leads back to the same
// day.
Timestamp fromQDate(const QDate& date) {
    return Timestamp::local(date.year(), date.month(), date.day());
}

// The stored value travels on the button as its `value` property, apart from the label:
// `checkValue` and the click handlers read it back, so a label can change without changing what is
// stored. The group does not own the button; the layout it is added to gives it a parent.
QPushButton* choiceButton(const QString& objectName, const QString& label, QButtonGroup* group,
                          const QString& value) {
    auto* button = new QPushButton(controlText(label));
    button->setObjectName(objectName);
    button->setCheckable(true);
    button->setProperty("value", value);
    group->addButton(button);
    return button;
}

// Relies on the group being exclusive, as Qt makes it by default: checking one button unchecks the
// others. A value that no button carries leaves the checked button as it was. `setChecked` raises
// no `buttonClicked`, so drawing a choice is not taken for an edit.
void checkValue(QButtonGroup* group, const std::string& value) {
    for (QAbstractButton* button : group->buttons()) {
        if (button->property("value").toString() == qtext(value)) {
            button->setChecked(true);
        }
    }
}

}  // namespace

// ---- PurchaseDateFields

PurchaseDateFields::PurchaseDateFields(QWidget* parent) : QWidget(parent) {
    _business = new QLabel;
    _business->setObjectName("purchaseBusinessDate");
    _invoiceButton = new QPushButton;
    _invoiceButton->setObjectName("purchaseInvoiceDateButton");
    _invoiceButton->setFlat(true);
    _invoiceButton->setIcon(glyphIcon(QString::fromUtf8("\U0001F5D3")));
    _dueButton = new QPushButton;
    _dueButton->setObjectName("purchaseDueDateButton");
    _dueButton->setFlat(true);
    _dueButton->setIcon(glyphIcon(QString::fromUtf8("\u23F1")));
    _clearDue = new QToolButton;
    _clearDue->setObjectName("purchaseDueDateClear");
    _clearDue->setText(QString::fromUtf8("\u2715"));
    _clearDue->setToolTip("Clear due date");

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(_invoiceButton);
    row->addWidget(_dueButton);
    row->addWidget(_clearDue);
    row->addStretch();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_business);
    column->addLayout(row);

    // Both buttons reach the calendar through `_picker`, so one replacement serves the invoice
    // date and the due date.
    _picker = [this](Timestamp initial, Timestamp first, Timestamp last) {
        return _calendarPicker(this, initial, first, last);
    };
    // `pick` runs detached, with no caller to receive its exception, so a failure ends in the log.
    // The second handler takes what does not derive from `std::exception`.
    const auto report = [](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            logLine(std::string("Purchase dates: picker failed: ") + e.what());
        } catch (...) {
            logLine("Purchase dates: picker failed");
        }
    };
    connect(_invoiceButton, &QPushButton::clicked, this,
            [this, report] { detach(pick(false), report); });
    connect(_dueButton, &QPushButton::clicked, this,
            [this, report] { detach(pick(true), report); });
    // Clearing only reports. The label and this button change when the owner calls `setDates`
    // without a due date.
    connect(_clearDue, &QToolButton::clicked, this, [this] {
        if (_onDueDateChanged) {
            _onDueDateChanged(std::nullopt);
        }
    });
    // Gives the labels their text and hides the clear button before the owner's first `setDates`.
    setDates(Timestamp::now(), Timestamp::now(), std::nullopt);
}

// The business date is only shown; the other two are also kept, as the starting points for `pick`.
void PurchaseDateFields::setDates(Timestamp businessDate, Timestamp invoiceDate,
                                  std::optional<Timestamp> dueDate) {
    _invoiceDate = invoiceDate;
    _dueDate = dueDate;
    _business->setText(
        qtext("Receipt / business date: " + PurchaseTableEntry::_purchaseDateText(businessDate)));
    _invoiceButton->setText(
        qtext("Invoice: " + PurchaseTableEntry::_purchaseDateText(invoiceDate)));
    _dueButton->setText(dueDate ? qtext("Due: " + PurchaseTableEntry::_purchaseDateText(*dueDate))
                                : QString("Set due date (optional)"));
    _clearDue->setVisible(dueDate.has_value());
}

QCoro::Task<void> PurchaseDateFields::pick(bool dueDate) {
    // The widget can be destroyed while the picker is open, so after the wait `self` is tested
    // before a member is touched.
    QPointer<PurchaseDateFields> self(this);
    // A due date not set yet starts from the invoice date: with an invoice of 5 March and no due
    // date, the picker opens at 5 March.
    const Timestamp initial = dueDate && _dueDate ? *_dueDate : _invoiceDate;
    const auto [first, last] = PurchaseTableEntry::_datePickerRange(initial);
    // Calls a copy that lives in this coroutine's frame. `setDatePicker` may replace `_picker`
    // during the wait, or the widget may go with it, and a picker written as a coroutine lambda
    // still reads its captures from the function object.
    DatePicker picker = _picker;
    auto picking = picker(initial, first, last);
    const std::optional<Timestamp> picked = co_await picking;
    if (!picked || !self) {
        co_return;
    }
    if (dueDate) {
        if (_onDueDateChanged) {
            _onDueDateChanged(*picked);
        }
    } else if (_onInvoiceDatePicked) {
        _onInvoiceDatePicked(*picked);
    }
}

// Answers nothing when the dialog is cancelled or destroyed. The dialog is a child of `parent` and
// can go with it during the wait, so the guarded pointer is tested before the calendar, which the
// dialog owns, is read.
QCoro::Task<std::optional<Timestamp>> PurchaseDateFields::_calendarPicker(QWidget* parent,
                                                                          Timestamp initial,
                                                                          Timestamp first,
                                                                          Timestamp last) {
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setObjectName("purchaseDatePicker");
    auto* calendar = new RingedCalendar;
    // The range comes first, and `initial` has to lie within it to be selected.
    calendar->setDateRange(toQDate(first), toQDate(last));
    calendar->setSelectedDate(toQDate(initial));
    // Digits typed on the calendar pick no date (a scan would set one).
    calendar->setDateEditEnabled(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* column = new QVBoxLayout(dialog);
    column->addWidget(calendar);
    column->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.data(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.data(), &QDialog::reject);
    // A double click or Enter on a day accepts at once, without the OK button.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog.data(), &QDialog::accept);
    showInWindow(dialog);
    auto finishing = dialogFinished(dialog.data());
    const std::optional<int> code = co_await finishing;
    std::optional<Timestamp> picked;
    if (dialog) {
        // The wait can end without a code, so `code` is tested before its value is read.
        if (code && *code == QDialog::Accepted) {
            picked = fromQDate(calendar->selectedDate());
        }
        // Deletion waits for the event loop, since this coroutine may be resumed from inside one
        // of the dialog's own signals.
        dialog->deleteLater();
    }
    co_return picked;
}

// ---- PurchaseDetailsPanel

PurchaseDetailsPanel::PurchaseDetailsPanel(QWidget* parent) : QFrame(parent) {
    setObjectName("purchaseDetailsPanel");
    setProperty("role", "card");

    auto* title = new QLabel("Purchase details");
    title->setObjectName("purchaseDetailsTitle");
    title->setProperty("role", "title");
    _subtitle = new QLabel;
    _subtitle->setObjectName("purchaseDetailsSubtitle");
    _subtitle->setProperty("role", "muted");
    auto* history = new QPushButton("History");
    history->setObjectName("purchaseHistoryButton");
    history->setIcon(glyphIcon(QString::fromUtf8("\u231B")));
    _toggle = new QToolButton;
    _toggle->setObjectName("purchaseDetailsToggle");
    _toggle->setCheckable(true);
    _toggle->setChecked(true);
    _toggle->setArrowType(Qt::UpArrow);

    auto* headings = new QVBoxLayout;
    headings->addWidget(title);
    headings->addWidget(_subtitle);
    auto* header = new QHBoxLayout;
    header->addLayout(headings, 1);
    header->addWidget(history);
    header->addWidget(_toggle);

    auto* fields = new QWidget;
    auto* grid = new QVBoxLayout(fields);
    grid->setContentsMargins(0, 0, 0, 0);

    _supplier = new QComboBox;
    _supplier->setObjectName("purchaseSupplier");
    _supplier->setPlaceholderText("Supplier");
    // Sizes the box by a minimum length instead of its contents, so a long supplier name does not
    // widen the card.
    _supplier->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _invoice = new QLineEdit;
    _invoice->setObjectName("purchaseInvoice");
    // A supplier's invoice may carry its number as a barcode.
    _invoice->setProperty(kTakesScans, true);
    _invoice->setPlaceholderText("Invoice no.");
    auto* supplierRow = new QHBoxLayout;
    auto* supplierLabel = new QLabel("Supplier");
    auto* supplierColumn = new QVBoxLayout;
    supplierColumn->addWidget(supplierLabel);
    supplierColumn->addWidget(_supplier);
    supplierRow->addLayout(supplierColumn, 3);
    supplierRow->addWidget(_invoice, 2, Qt::AlignBottom);
    grid->addLayout(supplierRow);

    _dates = new PurchaseDateFields;
    grid->addWidget(_dates);

    _locations = new QButtonGroup(this);
    auto* locationRow = new QHBoxLayout;
    locationRow->addWidget(choiceButton("purchaseLocationGodown", "Godown", _locations, "godown"));
    locationRow->addWidget(
        choiceButton("purchaseLocationCounter", "Counter", _locations, "counter"));
    grid->addLayout(locationRow);

    _payments = new QButtonGroup(this);
    auto* paymentRow = new QHBoxLayout;
    paymentRow->addWidget(choiceButton("purchasePaymentCash", "Cash", _payments, "cash"));
    paymentRow->addWidget(choiceButton("purchasePaymentUpi", "UPI", _payments, "upi"));
    paymentRow->addWidget(choiceButton("purchasePaymentCredit", "Credit", _payments, "credit"));
    grid->addLayout(paymentRow);

    _paidNowLabel = new QLabel;
    _paidNowLabel->setObjectName("purchasePaidNowLabel");
    _paidNow = new QLineEdit;
    _paidNow->setObjectName("purchasePaidNow");
    _paidNow->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* paidRow = new QHBoxLayout;
    paidRow->addWidget(new QLabel("Rs "));
    paidRow->addWidget(_paidNow, 1);
    // The label and the amount share this box so that they hide together: `_refresh` reaches it as
    // the label's parent widget. A label moved elsewhere would make `_refresh` hide its new parent
    // instead.
    auto* paidBox = new QWidget;
    paidBox->setObjectName("purchasePaidNowBox");
    auto* paidColumn = new QVBoxLayout(paidBox);
    paidColumn->setContentsMargins(0, 0, 0, 0);
    paidColumn->addWidget(_paidNowLabel);
    paidColumn->addLayout(paidRow);
    grid->addWidget(paidBox);

    _note = new QLineEdit;
    _note->setObjectName("purchaseNote");
    _note->setPlaceholderText("Purchase note optional");
    grid->addWidget(_note);

    // `_refresh` caps the height of this area, and the fields scroll inside it when they need
    // more.
    _body = new QScrollArea;
    _body->setObjectName("purchaseDetailsBody");
    _body->setWidget(fields);
    _body->setWidgetResizable(true);
    _body->setFrameShape(QFrame::NoFrame);

    auto* column = new QVBoxLayout(this);
    column->addLayout(header);
    column->addWidget(_body);

    connect(history, &QPushButton::clicked, this, [this] {
        if (_onHistory) {
            _onHistory();
        }
    });
    // `toggled` also answers `setChecked`, which is how `focusRefused` opens the card from code.
    connect(_toggle, &QToolButton::toggled, this, [this](bool open) {
        _body->setVisible(open);
        _toggle->setArrowType(open ? Qt::UpArrow : Qt::DownArrow);
    });
    // `activated` is raised by the user's choice and not by `setCurrentIndex`, so a redraw does
    // not come back here as an edit. The id is stored rather than the index, which would point at
    // another supplier once the list changes.
    connect(_supplier, &QComboBox::activated, this, [this](int index) {
        const QString id = _supplier->itemData(index).toString();
        _details.supplierId = utf8(id);
        _changed();
    });
    // `textEdited` is raised by typing and not by `setText`, so `_refresh` can write to this
    // field, the note and the paid amount without reporting an edit.
    connect(_invoice, &QLineEdit::textEdited, this, [this](const QString& text) {
        _details.invoiceText = utf8(text);
        _changed();
    });
    connect(_note, &QLineEdit::textEdited, this, [this](const QString& text) {
        _details.noteText = utf8(text);
        _changed();
    });
    connect(_paidNow, &QLineEdit::textEdited, this, [this](const QString& text) {
        _details.paidNowText = utf8(text);
        _changed();
    });
    connect(_locations, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* button) {
        _details.stockLocation = utf8(button->property("value").toString());
        _changed();
    });
    connect(_payments, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* button) {
        _details.paymentMode = utf8(button->property("value").toString());
        _changed();
    });
    // The date row does not change its own label after a pick; the date stored here reaches it
    // through `_refresh`.
    _dates->setOnInvoiceDatePicked([this](Timestamp date) {
        _details.invoiceDate = date;
        _changed();
    });
    _dates->setOnDueDateChanged([this](std::optional<Timestamp> date) {
        _details.dueDate = date;
        _changed();
    });
    // Draws the empty panel and sets `_drawn`, so from here on `setDetails` goes by equality
    // alone.
    setContext(Timestamp::now(), {}, 0);
}

void PurchaseDetailsPanel::setContext(Timestamp businessDate, std::vector<BillingParty> suppliers,
                                      double total) {
    _businessDate = businessDate;
    // The flag is set only for a list that differs and stays set until `_refresh` has refilled the
    // box. An equal list handed in again costs a comparison and no refill.
    if (suppliers != _suppliers) {
        _suppliers = std::move(suppliers);
        _suppliersChanged = true;
    }
    _total = total;
    _refresh();
}

// Only looks the supplier up: when nothing is found, `_details.supplierId` still keeps its id, so
// the choice shows again once the list holds that supplier.
std::optional<BillingParty> PurchaseDetailsPanel::purchaseSupplier() const {
    return PurchaseTableEntry::_purchaseSupplier(_details.supplierId, _suppliers);
}

void PurchaseDetailsPanel::setDetails(const PurchaseDetails& details) {
    // Handed again on every redraw of the page: the same details draw the
    // same panel.
    if (details == _details && _drawn) {
        return;
    }
    _details = details;
    _refresh();
}

// Takes the same path as a click on a payment button, so the owner is told as well.
void PurchaseDetailsPanel::setPaymentMode(const std::string& mode) {
    _details.paymentMode = mode;
    _changed();
}

void PurchaseDetailsPanel::setStockLocation(const std::string& location) {
    _details.stockLocation = location;
    _changed();
}

// The date comes from the caller and is set last, over whatever `_tableFields` left there.
PurchaseTableFields PurchaseDetailsPanel::fields(std::string purchaseId, Timestamp date) const {
    PurchaseTableFields fields =
        PurchaseTableEntry::_tableFields(_details, std::move(purchaseId), _suppliers);
    fields.date = date;
    return fields;
}

// Goes through `_changed` so that the owner takes the cleared details too. Otherwise its next
// `setDetails` would bring the saved purchase's values back.
void PurchaseDetailsPanel::resetAfterSave() {
    _details = PurchaseTableEntry::_detailsAfterSave(_details);
    _changed();
}

QString PurchaseDetailsPanel::subtitle() const {
    return _subtitle->text();
}

// Two fields have a widget here to focus; for another one the card stays as it is, open or closed.
void PurchaseDetailsPanel::focusRefused(PurchaseTableEntry::Field field) {
    QWidget* target = nullptr;
    if (field == PurchaseTableEntry::Field::paidNow) {
        target = _paidNow;
    } else if (field == PurchaseTableEntry::Field::supplier) {
        target = _supplier;
    } else {
        return;
    }
    // A closed card opens to show the field.
    _toggle->setChecked(true);
    // Comes after the opening, because a hidden widget cannot take the focus.
    focusRefusedField(target);
}

// Redraws before it reports, so the owner finds the subtitle and the amounts already in step with
// `details()`. If the callback hands the same details back, `setDetails` returns early and the
// exchange ends there.
void PurchaseDetailsPanel::_changed() {
    _refresh();
    if (_onChanged) {
        _onChanged();
    }
}

// Writes `_details`, the suppliers, the total and the business date into the widgets. It must not
// raise the signals that stand for user edits, since `_changed` calls it and those signals call
// `_changed`.
void PurchaseDetailsPanel::_refresh() {
    const std::optional<BillingParty> supplier = purchaseSupplier();
    const std::string dueText =
        PurchaseTableEntry::_dueText(_details.paymentMode, _details.paidNowText, _total);
    _subtitle->setText(
        qtext(PurchaseTableEntry::_detailsSubtitle(supplier, _details.paymentMode, dueText)));
    for (auto [field, text] :
         {std::pair{_invoice, &_details.invoiceText}, std::pair{_paidNow, &_details.paidNowText},
          std::pair{_note, &_details.noteText}}) {
        // Setting a text moves the caret to the end, so a field that already matches is left
        // alone. Typing 5 after the 1 of 120 gives 1520 with the caret still behind the 5.
        if (utf8(field->text()) != *text) {
            field->setText(qtext(*text));
        }
    }

    // Clearing, filling and selecting raise index signals; blocked, they cannot pass for a choice
    // made by the user.
    _supplier->blockSignals(true);
    // Refilled only when the suppliers changed: the page redraws on every
    // keystroke.
    if (_suppliersChanged) {
        _suppliersChanged = false;
        _supplier->clear();
        for (const BillingParty& party : _suppliers) {
            _supplier->addItem(qtext(party.name), qtext(party.id));
        }
    }
    // Index -1 selects nothing, and the box shows its placeholder.
    _supplier->setCurrentIndex(supplier ? _supplier->findData(qtext(supplier->id)) : -1);
    _supplier->blockSignals(false);

    // Without an invoice date the row shows the business day, but `_details.invoiceDate` stays
    // unset: drawing the fallback does not make it a choice.
    _dates->setDates(_businessDate,
                     _details.invoiceDate.value_or(BillingDashboardKit::_dateOnly(_businessDate)),
                     _details.dueDate);
    checkValue(_locations, _details.stockLocation);
    checkValue(_payments, _details.paymentMode);
    const bool credit = _details.paymentMode == "credit";
    // The amount typed for credit stays in `_details` while the box is hidden and shows again when
    // credit is chosen once more.
    _paidNowLabel->parentWidget()->setVisible(credit);
    const double due =
        PurchaseTableEntry::_dueAmount(_details.paymentMode, _details.paidNowText, _total);
    // When the due text is `kNotAnAmount`, the label shows that text in place of a sum. Otherwise
    // the due amount gets two decimals, so 750 reads as 750.00.
    _paidNowLabel->setText(qtext(dueText == kNotAnAmount
                                     ? "Paid now \u2014 " + dueText
                                     : "Paid now \u2014 due Rs " + fixed(due, 2)));

    // At most 28 % of the screen's height, kept between 100 and 230.
    const QScreen* shown = screen();
    const int screenHeight = shown ? shown->availableGeometry().height() : 720;
    // Multiplies before dividing, because 28 / 100 alone is 0 in whole numbers. A height of 768
    // gives 215, and 720, used when there is no screen, gives 201; 1080 gives 302 and is cut to
    // 230, and 300 gives 84 and is raised to 100.
    _body->setMaximumHeight(std::clamp(screenHeight * 28 / 100, 100, 230));
    _drawn = true;
}

}  // namespace lumbrisk
