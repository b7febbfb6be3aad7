#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/clock.h"
#include "printing/service/printer_service.h"
#include "reports/controller/reports_page_controller.h"

class QScrollArea;
class QVBoxLayout;

namespace lumbrisk {

// The page's dialogs and messages as widgets over the page.
class QtReportsUi final : public ReportsUiPort {
public:
    QtReportsUi(QWidget* page, const Clock& clock, std::function<std::string()> newId);

    void showSnackBar(const std::string& text) override;
    QCoro::Task<std::optional<Timestamp>> pickDate(ReportsDatePickRequest request) override;
    QCoro::Task<std::optional<BillingDayClose>> openDayCloseDialog(
        BillingDayCloseSummary summary, std::optional<BillingDayClose> saved) override;
    QCoro::Task<std::optional<BillingExpense>> openExpenseDialog(
        Timestamp defaultDate, std::optional<BillingExpense> edited) override;
    QCoro::Task<std::optional<BillingStaffShift>> openStartShiftDialog(
        Timestamp openingTime) override;
    QCoro::Task<std::optional<BillingStaffShift>> openCloseShiftDialog(
        BillingStaffShift shift, Timestamp closingTime, double expectedCash) override;
    QCoro::Task<bool> confirmDelete(std::string title, std::string message) override;
    QCoro::Task<std::optional<ReportExportFormat>> chooseExportFormat(std::string title) override;
    // A save dialog with the extension as its default suffix; the extension
    // is then added as the controller adds it, and replacing an existing
    // file is asked about for that final path.
    QCoro::Task<std::optional<std::string>> chooseSavePath(ReportsSaveRequest request) override;

private:
    QPointer<QWidget> _page;
    const Clock& _clock;
    std::function<std::string()> _newId;
};

// What the Reports & Expenses page is made with. The referenced objects
// outlive the page.
struct ReportsPageDependencies {
    // The dashboard's guide, permission gate and commits.
    ReportsCommitPort& commits;
    // Prints the tables; unused when `output` is given.
    PrinterService* printer = nullptr;
    const Clock& clock;
    // New record ids (day closes, expenses, shifts).
    std::function<std::string()> newId;
    // Printer and files in place of the print service and the disk (tests).
    ReportsOutputPort* output = nullptr;
};

// The Reports & Expenses page: the date range card, the key figures, the
// focus tabs and the boards of the current focus, in one scrolling column.
// The dashboard hands it its lists with `setInputs` on each of its rebuilds.
class ReportsPage : public QWidget {
    Q_OBJECT
public:
    explicit ReportsPage(ReportsPageDependencies deps, QWidget* parent = nullptr);
    ~ReportsPage() override;

    void setInputs(BillingStoreSnapshot snapshot, const Timestamp& activeDate,
                   std::optional<BillingPrintProfile> profile, bool guideMode);
    ReportsPageController& controller() { return *_controller; }

    // Lays the page out again from the controller now (it also does so after
    // each change, once the current event is handled).
    void rebuildNow();

private:
    void _scheduleRebuild();
    QWidget* _buildContent();

    std::unique_ptr<QtReportsUi> _ui;
    std::unique_ptr<ReportsOutputPort> _ownOutput;
    std::unique_ptr<ReportsPageController> _controller;
    QScrollArea* _scroll = nullptr;
    bool _rebuildPending = false;
};

// The page for the shell's page factory.
ReportsPage* createReportsPage(ReportsPageDependencies deps, QWidget* parent = nullptr);

}  // namespace lumbrisk
