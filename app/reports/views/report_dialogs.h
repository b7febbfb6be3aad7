#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "core/clock.h"
#include "reports/controller/reports_page_controller.h"
#include "reports/core/report_action_forms.h"
#include "ui/widgets/csv_or_pdf_dialog.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QComboBox;
class QPushButton;
class QCalendarWidget;

namespace lumbrisk {

// The dialogs of the Reports page. Each keeps a form of reports_core, writes
// the typed texts into it on every change, shows what it computes and holds
// the record once the user confirms. Closing in any other way leaves none.

using NewIdSource = std::function<std::string()>;

class DayCloseDialog : public QDialog {
    Q_OBJECT
public:
    DayCloseDialog(BillingDayCloseSummary summary, std::optional<BillingDayClose> saved,
                   const Clock& clock, NewIdSource newId, QWidget* parent = nullptr);
    const std::optional<BillingDayClose>& result() const { return _result; }

private:
    void _refresh();

    DayCloseForm _form;
    const Clock& _clock;
    NewIdSource _newId;
    QLineEdit* _opening;
    QLineEdit* _counted;
    QPlainTextEdit* _note;
    QLabel* _cashIn;
    QLabel* _cashOut;
    QLabel* _expected;
    QLabel* _status;
    std::optional<BillingDayClose> _result;
};

// The date picker of the dashboard: the days of the request only.
class BillingDatePickerDialog : public QDialog {
    Q_OBJECT
public:
    explicit BillingDatePickerDialog(const ReportsDatePickRequest& request,
                                     QWidget* parent = nullptr);
    // The picked day at local midnight.
    Timestamp picked() const;

private:
    QCalendarWidget* _calendar;
};

class ExpenseDialog : public QDialog {
    Q_OBJECT
public:
    ExpenseDialog(const Timestamp& defaultDate, std::optional<BillingExpense> edited,
                  const Clock& clock, NewIdSource newId, QWidget* parent = nullptr);
    const std::optional<BillingExpense>& result() const { return _result; }
    // A field differs from what the dialog opened with.
    bool hasChanges();

private:
    void _pickDate();
    void _save();
    // The fields' texts and choices into the form.
    void _readFields();

    ExpenseForm _form;
    ExpenseForm _opened;
    const Clock& _clock;
    NewIdSource _newId;
    QPushButton* _date;
    QComboBox* _category;
    QLineEdit* _title;
    QLineEdit* _amount;
    QComboBox* _mode;
    QPlainTextEdit* _note;
    std::optional<BillingExpense> _result;
};

class StartShiftDialog : public QDialog {
    Q_OBJECT
public:
    StartShiftDialog(const Timestamp& openingTime, NewIdSource newId, QWidget* parent = nullptr);
    const std::optional<BillingStaffShift>& result() const { return _result; }

private:
    StartShiftForm _form;
    NewIdSource _newId;
    QLineEdit* _name;
    QLineEdit* _opening;
    std::optional<BillingStaffShift> _result;
};

class CloseShiftDialog : public QDialog {
    Q_OBJECT
public:
    CloseShiftDialog(BillingStaffShift shift, const Timestamp& closingTime, double expectedCash,
                     QWidget* parent = nullptr);
    const std::optional<BillingStaffShift>& result() const { return _result; }

private:
    CloseShiftForm _form;
    QLineEdit* _counted;
    QPlainTextEdit* _note;
    QLabel* _status;
    std::optional<BillingStaffShift> _result;
};

// "Export " + title: Cancel, CSV or PDF.
class ExportFormatDialog : public CsvOrPdfDialog {
    Q_OBJECT
public:
    explicit ExportFormatDialog(const std::string& tableTitle, QWidget* parent = nullptr);
    std::optional<ReportExportFormat> result() const;
};

}  // namespace lumbrisk
