#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "account/network_service.h"
#include "core/json.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/views/billing_dashboard_screen.h"
#include "shop_day/shop_day.h"
#include "shop_day/shop_day_script.h"
#include "startup/entry/app_services.h"
#include "startup/entry/app_start.h"
#include "startup/views/startup_flow.h"
#include "support/csv_reader.h"
#include "support/shown_layers.h"
#include "support/task_runner.h"
#include "tokens/storage/token_store_service.h"

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// What the evening's steps share: the texts and figures the reports must
// show, small acts on the windows, and the steps themselves.
namespace lumbrisk::shopday::evening {

namespace fs = std::filesystem;

// A PIN that is not the shop's, and the second PC's own PIN.
inline constexpr const char* kWrongPin = "1357";

inline constexpr const char* kSecondPcPin = "2468";

inline const QString kReportsSection = QStringLiteral("Reports & Expenses");

// ---- Text of figures, as every report file writes them -----------------------------

double r2(double value);

// Two decimals of a value already rounded to cents (printf is exact there).
std::string money2(double value);

// Whole rupees, halves away from zero, as the boards show them.
std::string wholeRupees(double value);

std::string dateOnlyText(const Timestamp& day);

std::string slashDate(const Timestamp& day);

// ---- CSV as the report files hold it ----------------------------------------------

using testing::CsvRow;

std::string readFile(const fs::path& path);

// The value of the row whose first cell is `metric` in a two-column table.
std::string metric(const std::vector<CsvRow>& rows, const std::string& name);

std::vector<std::string> firstColumn(const std::vector<CsvRow>& rows);

// ---- What the day's records say the reports must show -----------------------------

// The records of one business day, read from the store, and the figures a
// shopkeeper would add up from them by hand.
struct DayFigures {
    Timestamp day;  // local midnight
    std::vector<const BillingBill*> paid, credit, bills;
    std::vector<const BillingSalesReturn*> returns;
    std::vector<const BillingCollection*> collections;
    std::vector<const BillingExpense*> expenses;
    std::vector<const BillingGtcTransfer*> transfers;
    std::vector<const BillingStaffShift*> shifts;

    double billCash = 0, billUpi = 0, cashRefunds = 0, upiRefunds = 0;
    double returnCashIn = 0, returnUpiIn = 0;
    double cashCollections = 0, upiCollections = 0, collected = 0;
    double gross = 0, discounts = 0, netSales = 0, tips = 0, expenseTotal = 0;
    int discountedBills = 0;
    // Sold items: product key -> net quantity and amount.
    std::map<std::string, std::pair<double, double>> sold;
    std::map<std::string, std::string> soldNames;

    double totalCashReceived() const {
        return r2(r2(returnCashIn - cashRefunds) + billCash) + cashCollections;
    }
    double totalUpiReceived() const {
        return r2(r2(returnUpiIn - upiRefunds) + billUpi) + upiCollections;
    }
};

template <typename R>
bool inDay(const R& time, const Timestamp& day) {
    return time >= day && time < day.addCalendarDays(1);
}

DayFigures figuresOf(const BillingStoreSnapshot& store, const Timestamp& activeDate);

// ---- Small acts on the windows ----------------------------------------------------

// Answers the next file dialog (the reports' own one, opened over the page,
// or the platform's one that blocks inside the click) with `path`: armed
// before the click that opens it.
class FileDialogAnswer {
public:
    explicit FileDialogAnswer(const fs::path& path) : _path(QString::fromStdString(path.string())) {
        _timer.setInterval(30);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            for (QWidget* window : lumbrisk::testing::shownLayers()) {
                auto* dialog = qobject_cast<QFileDialog*>(window);
                if (dialog && dialog->isVisible()) {
                    _title = dialog->windowTitle();
                    // As a user types the whole path over the suggested name.
                    if (auto* name =
                            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                        name->setText(_path);
                    } else {
                        dialog->selectFile(_path);
                    }
                    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
                    _timer.stop();
                    _answered = true;
                    return;
                }
            }
        });
        _timer.start();
    }
    bool wait(int ms = kWaitMs) {
        return QTest::qWaitFor([this] { return _answered; }, ms);
    }
    const QString& title() const { return _title; }

private:
    QString _path;
    QString _title;
    QTimer _timer;
    bool _answered = false;
};

// The Export (or Print) button of the board headed `title`.
QPushButton* headerButton(ShopDay& day, const QString& title, const QString& button);

bool chooseFocus(ShopDay& day, const QString& tab);

// Exports the board's table through its Export button in `format` ("csv"
// or "pdf") to `path`; gives the file's bytes (empty on failure).
std::string exportTable(ShopDay& day, const QString& header, const QString& title,
                        const QString& format, const fs::path& path);

void finishGuides(ShopDay& day, int showsWithinMs = 0);

TokenStoreSnapshot tokenStore(ShopDay& day);

const TokenEntry* tokenWithId(const TokenStoreSnapshot& store, const std::string& id);

std::vector<std::string> newTokenIds(const TokenStoreSnapshot& now,
                                     const TokenStoreSnapshot& before);

std::string printedText(const std::string& job, const fs::path& scratch);

// What every visible window shows, for failure messages.
std::string onScreen(ShopDay& day);

// What Token Mode did today, for the restart to find again.
struct TokenDay {
    std::string voidedId;  // the billing token the cashier said did not print
    std::string teaId, comboId, mtCode;
    TokenStoreSnapshot stored;
};

// ---- The evening's steps: day_evening_reports.cpp, day_evening_tokens.cpp,
// day_evening_backup.cpp and day_evening_restore.cpp.

void checkReports(ShopDay& day, const fs::path& exports);

// A dosa ordered at a table; its token is sent, but the cashier answers that
// it did not print: the token is kept as VOIDED and the line stays pending.
void voidABillingToken(ShopDay& day, TokenDay& out);

// Clicks `name` once it is shown and enabled (a screen may still be busy
// with what came before).
bool clickWhenReady(ShopDay& day, const QString& name);

// The token card holding the token `id`, once the history shows it.
QWidget* tokenCard(ShopDay& day, const std::string& id);

// Opens Token Mode from the mode selection screen with the app PIN.
void openTokenMode(ShopDay& day, bool tryWrongPinFirst);

// Leaves Token Mode back to the mode selection screen.
void leaveTokenMode(ShopDay& day);

void runTokenMode(ShopDay& day, TokenDay& out);

// ---- Backup ------------------------------------------------------------------------

// The number under each tile of a backup summary panel, by its label.
std::map<QString, QString> backupMetrics(QWidget* panel);

QWidget* summaryPanelTitled(QWidget* root, const QString& title);

std::map<QString, QString> expectedMetrics(const BillingStoreSnapshot& s);

// The metrics of `shown` that `expected` names, for comparing.
std::map<QString, QString> only(const std::map<QString, QString>& shown,
                                const std::map<QString, QString>& expected);

std::string describe(const std::map<QString, QString>& metrics);

// Saves a manual backup from the Backup And Restore sheet to `path`.
void backUp(ShopDay& day, const fs::path& path, const BillingStoreSnapshot& store);

// Signs in on a fresh PC, restores the backup there and finds the same
// figures as the shop's own PC showed.
void restoreOnSecondPc(ShopDay& day, const fs::path& backup, const BillingStoreSnapshot& store,
                       const QString& kpiText);

// ---- The restart ---------------------------------------------------------------------

void findTheDayAgain(ShopDay& day, const BillingStoreSnapshot& store, const TokenDay& tokens,
                     const QString& kpiText);

}  // namespace lumbrisk::shopday::evening
