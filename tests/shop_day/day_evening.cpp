// The evening: every report of the day read against the stored records and
// exported, a backup restored on a second PC, Token Mode, and a restart that
// finds the day as it was left.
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
#include "dashboard/billing_dashboard_controller.h"
#include "dashboard/billing_dashboard_screen.h"
#include "shop_day/shop_day.h"
#include "shop_day/shop_day_script.h"
#include "startup/app_services.h"
#include "startup/app_start.h"
#include "startup/startup_flow.h"
#include "support/csv_reader.h"
#include "support/task_runner.h"
#include "tokens/token_store_service.h"

// Readable QStrings in failure messages.
static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace lumbrisk::shopday {
namespace {

namespace fs = std::filesystem;

// A PIN that is not the shop's, and the second PC's own PIN.
constexpr const char* kWrongPin = "1357";
constexpr const char* kSecondPcPin = "2468";
const QString kReportsSection = QStringLiteral("Reports & Expenses");

// ---- Text of figures, as every report file writes them -----------------------------

double r2(double value) {
    return std::round(value * 100.0) / 100.0;
}

// Two decimals of a value already rounded to cents (printf is exact there).
std::string money2(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", r2(value) == 0 ? 0.0 : r2(value));
    return text;
}

// Whole rupees, halves away from zero, as the boards show them.
std::string wholeRupees(double value) {
    const double whole = std::round(value);
    char text[64];
    std::snprintf(text, sizeof text, "Rs %.0f", whole == 0 ? 0.0 : whole);
    return text;
}

std::string dateOnlyText(const Timestamp& day) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const DateTimeFields f = day.toLocal().fields();
    char text[32];
    std::snprintf(text, sizeof text, "%02d %s %04d", f.day, kMonths[f.month - 1], f.year);
    return text;
}

std::string slashDate(const Timestamp& day) {
    const DateTimeFields f = day.toLocal().fields();
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%d", f.day, f.month, f.year);
    return text;
}

// ---- CSV as the report files hold it ----------------------------------------------

using testing::CsvRow;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The value of the row whose first cell is `metric` in a two-column table.
std::string metric(const std::vector<CsvRow>& rows, const std::string& name) {
    for (const CsvRow& row : rows) {
        if (row.size() == 2 && row[0] == name) {
            return row[1];
        }
    }
    return "(no row " + name + ")";
}

std::vector<std::string> firstColumn(const std::vector<CsvRow>& rows) {
    std::vector<std::string> column;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        column.push_back(rows[i].empty() ? std::string() : rows[i][0]);
    }
    return column;
}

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

DayFigures figuresOf(const BillingStoreSnapshot& store, const Timestamp& activeDate) {
    DayFigures d;
    d.day = activeDate.toLocal().dateOnly();
    for (const auto& bill : store.bills) {
        if (!inDay(bill->createdAt, d.day)) {
            continue;
        }
        if (bill->status == "paid") {
            d.paid.push_back(bill.get());
        } else if (bill->status == "unpaid") {
            d.credit.push_back(bill.get());
        }
    }
    d.bills = d.paid;
    d.bills.insert(d.bills.end(), d.credit.begin(), d.credit.end());
    for (const auto& r : store.salesReturns) {
        if (inDay(r->date, d.day)) {
            d.returns.push_back(r.get());
        }
    }
    for (const auto& c : store.collections) {
        if (inDay(c->date, d.day)) {
            d.collections.push_back(c.get());
        }
    }
    for (const auto& e : store.expenses) {
        if (inDay(e->date, d.day)) {
            d.expenses.push_back(e.get());
        }
    }
    for (const auto& t : store.gtcTransfers) {
        if (inDay(t->date, d.day)) {
            d.transfers.push_back(t.get());
        }
    }
    for (const auto& s : store.staffShifts) {
        if (inDay(s->openedAt, d.day)) {
            d.shifts.push_back(s.get());
        }
    }

    double billTotals = 0, returnTotals = 0, exchangeTotals = 0;
    const auto addLine = [&d](const std::string& id, const std::string& name,
                              const std::string& unit, double quantity, double rate,
                              std::optional<double> grossAmount,
                              std::optional<double> discountAmount, double sign) {
        // Lines without a product are told apart by name (any case) and unit.
        std::string key = QString::fromStdString(id).trimmed().toStdString();
        if (key.empty()) {
            key = QString::fromStdString(name).trimmed().toLower().toStdString() + "|" + unit;
        }
        const double gross = grossAmount ? *grossAmount : quantity * rate;
        const double amount = discountAmount ? r2(gross - *discountAmount) : gross;
        auto& [qty, sum] = d.sold[key];
        qty += sign * quantity;
        sum += sign * amount;
        d.soldNames.emplace(key, name);
    };
    for (const BillingBill* bill : d.bills) {
        d.billCash += bill->cashPaid;
        d.billUpi += bill->upiPaid;
        d.gross += bill->subtotal;
        d.discounts += bill->discountAmount;
        billTotals += bill->total;
        if (bill->discountAmount > 0) {
            ++d.discountedBills;
        }
        for (const BillingBillItem& line : bill->items) {
            addLine(line.productId, line.productName, line.unit, line.quantity, line.rate,
                    line.allocatedGrossAmount, line.allocatedDiscountAmount, 1);
        }
    }
    for (const BillingBill* bill : d.paid) {
        d.tips += bill->waiterTip;
    }
    for (const BillingSalesReturn* r : d.returns) {
        d.cashRefunds += r->cashRefund;
        d.upiRefunds += r->upiRefund;
        d.returnCashIn += r->cashReceived;
        d.returnUpiIn += r->upiReceived;
        d.gross += r->exchangeSubtotal;
        d.discounts += r->exchangeDiscountAmount;
        returnTotals += r->total;
        exchangeTotals += r->exchangeTotal;
        for (const BillingSalesReturnItem& line : r->items) {
            addLine(line.productId, line.productName, line.unit, line.quantity, line.rate,
                    line.allocatedGrossAmount, line.allocatedDiscountAmount, -1);
        }
        for (const BillingBillItem& line : r->exchangeItems) {
            addLine(line.productId, line.productName, line.unit, line.quantity, line.rate,
                    line.allocatedGrossAmount, line.allocatedDiscountAmount, 1);
        }
    }
    for (const BillingCollection* c : d.collections) {
        d.collected += c->amount;
        (c->paymentMode == "cash" ? d.cashCollections : d.upiCollections) +=
            c->paymentMode == "cash" || c->paymentMode == "upi" ? c->amount : 0;
    }
    for (const BillingExpense* e : d.expenses) {
        d.expenseTotal += e->amount;
    }
    d.netSales = r2(billTotals + r2(exchangeTotals - returnTotals));
    return d;
}

// ---- Small acts on the windows ----------------------------------------------------

// Answers the next file dialog (the reports' own one, opened over the page,
// or the platform's one that blocks inside the click) with `path`: armed
// before the click that opens it.
class FileDialogAnswer {
public:
    explicit FileDialogAnswer(const fs::path& path) : _path(QString::fromStdString(path.string())) {
        _timer.setInterval(30);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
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
QPushButton* headerButton(ShopDay& day, const QString& title, const QString& button) {
    for (QWidget* header : day.findAll<QWidget>(QStringLiteral("reportSectionHeader"))) {
        auto* label = header->findChild<QLabel*>(QStringLiteral("headerTitle"));
        if (label && label->text() == title) {
            return header->findChild<QPushButton*>(button);
        }
    }
    return nullptr;
}

bool chooseFocus(ShopDay& day, const QString& tab) {
    for (auto* button : day.findAll<QPushButton>(QStringLiteral("reportFocusButton"))) {
        if (button->text().endsWith(tab)) {
            day.click(button);
            // The page lays itself out again after the click.
            return QTest::qWaitFor(
                [&] {
                    for (auto* b : day.findAll<QPushButton>(QStringLiteral("reportFocusButton"))) {
                        if (b->text().endsWith(tab) && b->property("selected").toBool()) {
                            return true;
                        }
                    }
                    return false;
                },
                kWaitMs);
        }
    }
    ADD_FAILURE() << "no focus tab " << tab.toStdString();
    return false;
}

// Exports the board's table through its Export button in `format` ("csv"
// or "pdf") to `path`; gives the file's bytes (empty on failure).
std::string exportTable(ShopDay& day, const QString& header, const QString& title,
                        const QString& format, const fs::path& path) {
    QPushButton* exportButton = headerButton(day, header, QStringLiteral("exportButton"));
    if (!exportButton) {
        ADD_FAILURE() << "no Export for " << title.toStdString();
        return {};
    }
    day.click(exportButton);
    QDialog* formats = day.waitForDialog(QStringLiteral("exportFormatDialog"));
    if (!formats) {
        ADD_FAILURE() << "no format dialog for " << title.toStdString();
        return {};
    }
    EXPECT_TRUE(visibleText(formats).contains(QStringLiteral("Export ") + title))
        << visibleText(formats).toStdString();
    EXPECT_TRUE(
        visibleText(formats).contains(QStringLiteral("Choose a file format. CSV opens in Excel.")));
    FileDialogAnswer answer(path);
    day.click(format == QStringLiteral("csv") ? QStringLiteral("csvButton")
                                              : QStringLiteral("pdfButton"));
    if (!answer.wait()) {
        ADD_FAILURE() << "no save dialog for " << title.toStdString();
        return {};
    }
    EXPECT_EQ(answer.title(), QStringLiteral("Save ") + title);
    const QString saved =
        title + QStringLiteral(" saved to ") + QString::fromStdString(path.string());
    EXPECT_EQ(day.waitForSnack(saved), saved);
    return readFile(path);
}

void finishGuides(ShopDay& day, int showsWithinMs = 0);
std::string onScreen(ShopDay& day);
TokenStoreSnapshot tokenStore(ShopDay& day);
const TokenEntry* tokenWithId(const TokenStoreSnapshot& store, const std::string& id);
std::vector<std::string> newTokenIds(const TokenStoreSnapshot& now,
                                     const TokenStoreSnapshot& before);
std::string printedText(const std::string& job, const fs::path& scratch);

// ---- The reports ------------------------------------------------------------------

struct ReportCase {
    const char* tab;
    const char* title;  // the board's header
    const char* key;
    std::vector<std::string> headers;
    std::function<void(const std::vector<CsvRow>&, const DayFigures&)> check;
    // When the day's records give the table no rows (nothing to export).
    std::function<bool(const DayFigures&)> empty = nullptr;
    // The table's own title (its messages and files) where the header differs.
    const char* table = nullptr;
};

void checkReports(ShopDay& day, const fs::path& exports) {
    ASSERT_TRUE(day.openSection(kReportsSection)) << "Reports section";
    ASSERT_NE(day.waitFor(QStringLiteral("reportsPage")), nullptr);

    // Whatever the afternoon did, the figures come from what the store holds.
    const BillingStoreSnapshot store = day.readStore();
    const DayFigures d = figuresOf(store, day.controller().activeBillingDate());
    EXPECT_FALSE(d.bills.empty()) << "the morning's bills are in the store";

    // The key figures over the tabs.
    QWidget* kpi = day.waitFor(QStringLiteral("kpiPanel"));
    ASSERT_NE(kpi, nullptr);
    const QString shown = visibleText(kpi);
    const auto shows = [&shown](const std::string& part) {
        return shown.contains(QString::fromStdString(part));
    };
    EXPECT_TRUE(shows(dateOnlyText(d.day) + " active date")) << shown.toStdString();
    EXPECT_TRUE(shows(wholeRupees(d.netSales))) << shown.toStdString();
    EXPECT_TRUE(shows(std::to_string(d.bills.size()) + " saved bills")) << shown.toStdString();
    EXPECT_TRUE(shows(std::to_string(d.credit.size()) + " credit bills")) << shown.toStdString();
    EXPECT_TRUE(shows(wholeRupees(d.totalCashReceived() + d.totalUpiReceived())))
        << shown.toStdString();

    const std::string days = dateOnlyText(d.day);
    const std::vector<ReportCase> reports = {
        {"Overview",
         "Day Close",
         "day_close",
         {"Metric", "Value"},
         [&](const auto& rows, const DayFigures& f) {
             EXPECT_EQ(
                 firstColumn(rows),
                 (std::vector<std::string>{"Opening cash", "Cash sales", "Cash collections",
                                           "Cash out", "Expected closing cash", "UPI in", "UPI out",
                                           "Net UPI movement", "Total sales", "Expenses"}));
             EXPECT_EQ(metric(rows, "Expenses"), money2(f.expenseTotal));
             EXPECT_EQ(metric(rows, "Cash collections"), money2(f.cashCollections));
         }},
        {"Overview",
         "Payment Mix",
         "payment_mix",
         {"Metric", "Value"},
         [&](const auto& rows, const DayFigures& f) {
             EXPECT_EQ(metric(rows, "Bill cash"), money2(f.billCash));
             EXPECT_EQ(metric(rows, "Bill UPI"), money2(f.billUpi));
             EXPECT_EQ(metric(rows, "Cash refunds"), money2(f.cashRefunds));
             EXPECT_EQ(metric(rows, "UPI refunds"), money2(f.upiRefunds));
             EXPECT_EQ(metric(rows, "Cash collections"), money2(f.cashCollections));
             EXPECT_EQ(metric(rows, "UPI collections"), money2(f.upiCollections));
             EXPECT_EQ(metric(rows, "Total cash received"), money2(f.totalCashReceived()));
             EXPECT_EQ(metric(rows, "Total UPI received"), money2(f.totalUpiReceived()));
             EXPECT_EQ(metric(rows, "Total received"),
                       money2(f.totalCashReceived() + f.totalUpiReceived()));
         }},
        {"Overview",
         "Credit Control",
         "credit_control",
         {"Metric", "Value"},
         [&](const auto& rows, const DayFigures& f) {
             EXPECT_EQ(metric(rows, "Pending bills"), std::to_string(f.credit.size()));
             EXPECT_EQ(metric(rows, "Collected"), money2(f.collected));
             EXPECT_EQ(metric(rows, "Collections"), std::to_string(f.collections.size()));
         }},
        {"Overview",
         "Discount Report",
         "discount_report",
         {"Metric", "Value"},
         [&](const auto& rows, const DayFigures& f) {
             EXPECT_EQ(metric(rows, "Gross sales"), money2(f.gross));
             EXPECT_EQ(metric(rows, "Discounts"), money2(f.discounts));
             EXPECT_EQ(metric(rows, "Net sales"), money2(f.netSales));
             EXPECT_EQ(metric(rows, "Discounted bills"), std::to_string(f.discountedBills));
         }},
        {"Accounts",
         "Accounting Snapshot",
         "accounting_snapshot",
         {"Account", "Type", "Debit", "Credit", "Balance"},
         [&](const auto& rows, const DayFigures&) {
             ASSERT_GE(rows.size(), 2u);
             const CsvRow& total = rows.back();
             ASSERT_EQ(total.size(), 5u);
             EXPECT_EQ(total[0], "TOTAL");
             EXPECT_EQ(total[1], "Balanced");
             EXPECT_EQ(total[2], total[3]) << "debits equal credits";
             EXPECT_EQ(total[4], "0.00");
         }},
        {"Accounts",
         "Expenses",
         "expenses",
         {"Date", "Category", "Title", "Mode", "Amount", "Note"},
         [&](const auto& rows, const DayFigures& f) {
             ASSERT_EQ(rows.size(), f.expenses.size() + 1);
             for (std::size_t i = 0; i < f.expenses.size(); ++i) {
                 const BillingExpense& e = *f.expenses[i];
                 EXPECT_EQ(rows[i + 1], (CsvRow{days, e.category, e.title, e.paymentMode,
                                                money2(e.amount), e.note}));
             }
         },
         [](const DayFigures& f) { return f.expenses.empty(); }},
        {"Accounts",
         "Tax Summary",
         "tax_summary",
         {"Section", "Tax/HSN", "Taxable value", "Tax", "Cess", "Items"},
         [&](const auto& rows, const DayFigures&) {
             ASSERT_GE(rows.size(), 4u);
             EXPECT_EQ(rows[1][1], "Output tax");
             EXPECT_EQ(rows[2][1], "Input credit");
             EXPECT_EQ(rows[3][1], "Net payable");
         }},
        {"Accounts",
         "Profit & Stock Value",
         "profit_stock_value",
         {"Section", "Name", "Quantity/Value", "Revenue", "Cost", "Profit"},
         [&](const auto& rows, const DayFigures& f) {
             ASSERT_GE(rows.size(), 8u);
             EXPECT_EQ(rows[4][1], "Expenses");
             EXPECT_EQ(rows[4][2], money2(f.expenseTotal));
             EXPECT_EQ(rows[1][1], "Revenue");
             EXPECT_EQ(rows[6][1], "Counter value");
             EXPECT_EQ(rows[7][1], "Godown value");
         },
         nullptr,
         "Profit and Stock Value"},
        {"Staff",
         "Staff Shift",
         "staff_shift",
         {"Staff", "Opened", "Closed", "Opening cash", "Closing cash"},
         [&](const auto& rows, const DayFigures& f) {
             ASSERT_EQ(rows.size(), f.shifts.size() + 1);
             std::multiset<std::string> expected, got;
             for (const BillingStaffShift* s : f.shifts) {
                 expected.insert(s->staffName + "|" + money2(s->openingCash) + "|" +
                                 (s->closingCash ? money2(*s->closingCash) : std::string()));
             }
             for (std::size_t i = 1; i < rows.size(); ++i) {
                 got.insert(rows[i][0] + "|" + rows[i][3] + "|" + rows[i][4]);
             }
             EXPECT_EQ(got, expected);
         },
         [](const DayFigures& f) { return f.shifts.empty(); }},
        {"Staff",
         "Staff Sales",
         "staff_sales",
         {"Staff", "Bills", "Paid", "Credit", "Gross", "Returns", "Net"},
         [&](const auto& rows, const DayFigures& f) {
             // Every staff member who sold today has a row.
             std::set<std::string> staff;
             for (const BillingBill* bill : f.bills) {
                 if (!bill->staffName.empty()) {
                     staff.insert(bill->staffName);
                 }
             }
             const std::vector<std::string> names = firstColumn(rows);
             for (const std::string& name : staff) {
                 EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
             }
             // Every bill of the day once, and the day's net sales between them.
             std::size_t bills = 0;
             double net = 0;
             for (std::size_t i = 1; i < rows.size(); ++i) {
                 ASSERT_EQ(rows[i].size(), 7u);
                 bills += std::stoul(rows[i][1]);
                 net += std::stod(rows[i][6]);
             }
             EXPECT_EQ(bills, f.bills.size());
             EXPECT_EQ(money2(net), money2(f.netSales));
         },
         [](const DayFigures& f) { return f.bills.empty() && f.returns.empty(); }},
        {"Staff",
         "Shift Cash Drawer",
         "shift_cash_drawer",
         {"Staff", "Opening", "Cash in", "Cash out", "Expected", "Counted", "Difference"},
         [&](const auto& rows, const DayFigures& f) {
             ASSERT_EQ(rows.size(), f.shifts.size() + 1);
             for (std::size_t i = 1; i < rows.size(); ++i) {
                 ASSERT_EQ(rows[i].size(), 7u);
                 if (!rows[i][5].empty()) {
                     // Difference = counted − expected.
                     EXPECT_EQ(rows[i][6], money2(std::stod(rows[i][5]) - std::stod(rows[i][4])));
                 }
             }
         },
         [](const DayFigures& f) { return f.shifts.empty(); }},
        {"Activity",
         "Business Pulse",
         "business_pulse",
         {"Metric", "Value"},
         [&](const auto& rows, const DayFigures& f) {
             EXPECT_EQ(metric(rows, "Net sales"), money2(f.netSales));
             EXPECT_EQ(metric(rows, "Bills"), std::to_string(f.bills.size()));
             EXPECT_EQ(metric(rows, "Pending bills"), std::to_string(f.credit.size()));
             EXPECT_EQ(metric(rows, "Collections"), money2(f.collected));
             EXPECT_EQ(metric(rows, "Tips"), money2(f.tips));
             EXPECT_EQ(metric(rows, "Discounts"), money2(f.discounts));
         }},
        {"Activity",
         "Sold Items",
         "sold_items",
         {"Rank", "Product", "Category", "Quantity", "Unit", "Bills", "Amount"},
         [&](const auto& rows, const DayFigures& f) {
             ASSERT_EQ(rows.size(), f.sold.size() + 1);
             std::map<std::string, std::string> expected, got;
             for (const auto& [key, figures] : f.sold) {
                 expected[f.soldNames.at(key)] =
                     money2(figures.first) + " " + money2(figures.second);
             }
             for (std::size_t i = 1; i < rows.size(); ++i) {
                 EXPECT_EQ(rows[i][0], std::to_string(i)) << "ranks run from 1";
                 got[rows[i][1]] = rows[i][3] + " " + rows[i][6];
                 if (i > 1) {
                     EXPECT_GE(std::stod(rows[i - 1][3]), std::stod(rows[i][3]))
                         << "largest quantity first";
                 }
             }
             EXPECT_EQ(got, expected);
         },
         [](const DayFigures& f) { return f.sold.empty(); }},
        {"Activity",
         "GTC Movement",
         "gtc_movement",
         {"Date", "Transfer", "Product", "Quantity", "Unit"},
         [&](const auto& rows, const DayFigures& f) {
             std::vector<CsvRow> expected = {rows.front()};
             for (const BillingGtcTransfer* t : f.transfers) {
                 for (const BillingGtcItem& line : t->items) {
                     expected.push_back(
                         {days, t->id, line.productName, money2(line.quantity), line.unit});
                 }
             }
             EXPECT_EQ(rows, expected);
         },
         [](const DayFigures& f) {
             return std::all_of(f.transfers.begin(), f.transfers.end(),
                                [](const BillingGtcTransfer* t) { return t->items.empty(); });
         }},
    };

    QString tab;
    for (const ReportCase& report : reports) {
        SCOPED_TRACE(report.title);
        if (tab != QLatin1String(report.tab)) {
            tab = QString::fromLatin1(report.tab);
            ASSERT_TRUE(chooseFocus(day, tab));
        }
        const QString header = QString::fromLatin1(report.title);
        const QString title = QString::fromLatin1(report.table ? report.table : report.title);
        ASSERT_NE(headerButton(day, header, QStringLiteral("exportButton")), nullptr)
            << "the " << report.tab << " tab shows " << report.title;
        if (report.empty && report.empty(d)) {
            // Nothing to export: said so, and no file is offered.
            day.click(headerButton(day, header, QStringLiteral("exportButton")));
            const QString none =
                QStringLiteral("No ") + title.toLower() + QStringLiteral(" data to export.");
            EXPECT_EQ(day.waitForSnack(none), none);
            EXPECT_EQ(day.find(QStringLiteral("exportFormatDialog")), nullptr);
            continue;
        }
        const fs::path path = exports / (std::string(report.key) + ".csv");
        const std::string bytes = exportTable(day, header, title, QStringLiteral("csv"), path);
        ASSERT_FALSE(bytes.empty());
        EXPECT_NE(bytes.back(), '\n') << "no line end after the last row";
        EXPECT_EQ(bytes.find('\r'), std::string::npos);
        const std::vector<CsvRow> rows = testing::readCsv(bytes);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front(), report.headers);
        report.check(rows, d);
    }

    // One table as PDF: the title and the range in its page text.
    ASSERT_TRUE(chooseFocus(day, QStringLiteral("Overview")));
    const fs::path pdfPath = exports / "payment_mix.pdf";
    const std::string pdf =
        exportTable(day, QStringLiteral("Payment Mix"), QStringLiteral("Payment Mix"),
                    QStringLiteral("pdf"), pdfPath);
    ASSERT_GE(pdf.size(), 5u);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
    EXPECT_NE(pdf.find("(Payment Mix)"), std::string::npos);
    EXPECT_NE(pdf.find(days + " active date"), std::string::npos);
    EXPECT_NE(pdf.find(money2(d.billCash)), std::string::npos);
}

// What every visible window shows, for failure messages.
std::string onScreen(ShopDay& day) {
    std::string text;
    for (QWidget* root : day.roots()) {
        text +=
            "[" + root->objectName().toStdString() + "]\n" + visibleText(root).toStdString() + "\n";
    }
    return text;
}

// What Token Mode did today, for the restart to find again.
struct TokenDay {
    std::string voidedId;  // the billing token the cashier said did not print
    std::string teaId, comboId, mtCode;
    TokenStoreSnapshot stored;
};

// ---- A billing token that did not print --------------------------------------------

// The table that takes the evening's last order.
constexpr std::int64_t kEveningSlot = 5;

// A dosa ordered at a table; its token is sent, but the cashier answers that
// it did not print: the token is kept as VOIDED and the line stays pending.
void voidABillingToken(ShopDay& day, TokenDay& out) {
    const TokenStoreSnapshot before = tokenStore(day);
    ASSERT_TRUE(day.openSection(QStringLiteral("Billing")));
    ASSERT_TRUE(day.selectSlot(kEveningSlot));
    ASSERT_TRUE(day.enterLine(QString::fromLatin1(script::kDosa), 1));
    const std::size_t jobs = day.printedJobs().size();
    ASSERT_TRUE(day.clickCheckout(QStringLiteral("KOT")));
    ASSERT_TRUE(day.answerDialog(
        QStringLiteral("kotTokenSheet"),
        [&](QDialog& sheet) {
            auto* list = sheet.findChild<QListWidget*>(QStringLiteral("printActionList"));
            ASSERT_NE(list, nullptr);
            for (int i = 0; i < list->count(); ++i) {
                if (list->item(i)->text().contains(QStringLiteral("  Token\n"))) {
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                      list->visualItemRect(list->item(i)).center());
                    return;
                }
            }
            ADD_FAILURE() << "the print sheet has no Token";
        },
        {}));
    ASSERT_TRUE(day.answerDialog(
        QStringLiteral("confirmDialog"),
        [](QDialog& dialog) {
            EXPECT_TRUE(visibleText(&dialog).contains(
                QStringLiteral("Did the billing token print successfully?")));
        },
        QStringLiteral("cancelButton")));
    const QString voided =
        QStringLiteral("Token saved as VOIDED. Pending items can be printed again.");
    EXPECT_EQ(day.waitForSnack(QStringLiteral("VOIDED")), voided);
    const std::vector<std::string> printed = day.printedJobs(jobs + 1);
    ASSERT_GT(printed.size(), jobs) << "the token went to the printer";
    EXPECT_NE(printedText(printed[jobs], day.rootDir()).find("MASALA DOSA x 1"), std::string::npos)
        << printed[jobs];

    const TokenStoreSnapshot now = tokenStore(day);
    const std::vector<std::string> added = newTokenIds(now, before);
    ASSERT_EQ(added.size(), 1u) << "the voided token is kept";
    out.voidedId = added.front();
    const TokenEntry* token = tokenWithId(now, out.voidedId);
    EXPECT_TRUE(token->voided());
    EXPECT_EQ(token->mode(), "From Billing");
    ASSERT_EQ(token->items().size(), 1u);
    EXPECT_EQ(token->items()[0].liquor, script::kDosa);
}

// ---- Backup ------------------------------------------------------------------------

// The number under each tile of a backup summary panel, by its label.
std::map<QString, QString> backupMetrics(QWidget* panel) {
    std::map<QString, QString> counts;
    for (QWidget* tile : panel->findChildren<QWidget*>(QStringLiteral("backupMetric"))) {
        auto* count = tile->findChild<QLabel*>(QStringLiteral("backupMetricCount"));
        auto* label = tile->findChild<QLabel*>(QStringLiteral("backupMetricLabel"));
        if (count && label) {
            counts[label->text()] = count->text();
        }
    }
    if (auto* next = panel->findChild<QLabel*>(QStringLiteral("backupNextBill"))) {
        counts[QStringLiteral("next")] = next->text();
    }
    return counts;
}

QWidget* summaryPanelTitled(QWidget* root, const QString& title) {
    for (QWidget* panel : root->findChildren<QWidget*>(QStringLiteral("backupSummaryPanel"))) {
        auto* heading = panel->findChild<QLabel*>(QStringLiteral("backupSummaryTitle"));
        if (heading && heading->text() == title) {
            return panel;
        }
    }
    return nullptr;
}

std::map<QString, QString> expectedMetrics(const BillingStoreSnapshot& s) {
    const auto n = [](std::size_t count) { return QString::number(count); };
    std::size_t drafts = 0;
    for (const auto& draft : s.drafts) {
        drafts += draft->items.empty() ? 0 : 1;
    }
    return {{QStringLiteral("Products"), n(s.products.size())},
            {QStringLiteral("Parties"), n(s.parties.size())},
            {QStringLiteral("Bills"), n(s.bills.size())},
            {QStringLiteral("Purchases"), n(s.purchases.size())},
            {QStringLiteral("Returns"), n(s.salesReturns.size() + s.purchaseReturns.size())},
            {QStringLiteral("Collections"), n(s.collections.size())},
            {QStringLiteral("Expenses"), n(s.expenses.size())},
            {QStringLiteral("Shifts"), n(s.staffShifts.size())},
            {QStringLiteral("next"), QStringLiteral("Next bill # ") + n(s.nextBillNumber)}};
}

// The metrics of `shown` that `expected` names, for comparing.
std::map<QString, QString> only(const std::map<QString, QString>& shown,
                                const std::map<QString, QString>& expected) {
    std::map<QString, QString> picked;
    for (const auto& [label, value] : expected) {
        const auto found = shown.find(label);
        picked[label] = found == shown.end() ? QStringLiteral("(missing)") : found->second;
    }
    return picked;
}

std::string describe(const std::map<QString, QString>& metrics) {
    std::string text;
    for (const auto& [label, value] : metrics) {
        text += label.toStdString() + "=" + value.toStdString() + " ";
    }
    return text;
}

// Saves a manual backup from the Backup And Restore sheet to `path`.
void backUp(ShopDay& day, const fs::path& path, const BillingStoreSnapshot& store) {
    ASSERT_NE(day.dashboard(), nullptr);
    day.key(day.dashboard(), Qt::Key_B, Qt::ControlModifier);
    QDialog* sheet = day.waitForDialog(QStringLiteral("backupRestoreSheet"));
    ASSERT_NE(sheet, nullptr) << "Ctrl+B opens the backup sheet; on screen:\n" << onScreen(day);
    EXPECT_TRUE(visibleText(sheet).contains(QStringLiteral("Backup And Restore")));
    QWidget* current = summaryPanelTitled(sheet, QStringLiteral("Current Billing Data"));
    ASSERT_NE(current, nullptr);
    const auto expected = expectedMetrics(store);
    EXPECT_EQ(describe(only(backupMetrics(current), expected)), describe(expected));

    FileDialogAnswer answer(path);
    day.click(QStringLiteral("manualBackupButton"));
    ASSERT_TRUE(answer.wait()) << "the save dialog";
    EXPECT_EQ(answer.title(), QStringLiteral("Save billing backup"));
    QDialog* saved = day.waitForDialog(QStringLiteral("backupSavedDialog"));
    ASSERT_NE(saved, nullptr) << day.snackText().toStdString();
    EXPECT_TRUE(visibleText(saved).contains(QStringLiteral("Your backup was saved to:\n\n") +
                                            QString::fromStdString(path.string())))
        << visibleText(saved).toStdString();
    day.click(QStringLiteral("backupSavedDone"));
    EXPECT_TRUE(day.waitGone(QStringLiteral("backupSavedDialog")));
    day.click(QStringLiteral("backupSheetClose"));
    EXPECT_TRUE(day.waitGone(QStringLiteral("backupRestoreSheet")));

    // The file holds the store as it stands.
    const std::optional<Json> document = parseJson(readFile(path));
    ASSERT_TRUE(document && document->is_object()) << "a JSON backup at " << path;
    EXPECT_EQ(document->value("type", ""), "lumbrisk_billing_backup");
    EXPECT_EQ(document->value("source", ""), "manual");
    ASSERT_TRUE(document->contains("data"));
    const Json& data = (*document)["data"];
    EXPECT_EQ(data["bills"].size(), store.bills.size());
    EXPECT_EQ(data["products"].size(), store.products.size());
    EXPECT_EQ(data["parties"].size(), store.parties.size());
    EXPECT_EQ((*document)["summary"]["nextBillNumber"].get<std::int64_t>(), store.nextBillNumber);
}

// The text of a printed job: raw receipt bytes as they are, a page (PDF)
// through pdftotext.
std::string printedText(const std::string& job, const fs::path& scratch) {
    if (job.rfind("%PDF-", 0) != 0) {
        return job;
    }
    const fs::path pdf = scratch / "printed_page.pdf";
    {
        std::ofstream out(pdf, std::ios::binary);
        out << job;
    }
    QProcess extract;
    extract.start(QStringLiteral("pdftotext"),
                  {QString::fromStdString(pdf.string()), QStringLiteral("-")});
    if (!extract.waitForFinished(kWaitMs) || extract.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext could not read the printed page";
        return {};
    }
    return extract.readAllStandardOutput().toStdString();
}

// ---- Token Mode ---------------------------------------------------------------------

// Clicks through a guide overlay when one is up (first runs show them),
// waiting up to `showsWithinMs` for one that is still on its way.
void finishGuides(ShopDay& day, int showsWithinMs) {
    if (showsWithinMs > 0) {
        (void)QTest::qWaitFor([&] { return day.find(QStringLiteral("guideOverlay")) != nullptr; },
                              showsWithinMs);
    }
    for (int step = 0; step < 20 && day.find(QStringLiteral("guideOverlay")); ++step) {
        if (!day.click(QStringLiteral("guideNext"))) {
            break;
        }
        QTest::qWait(20);
    }
}

// Clicks `name` once it is shown and enabled (a screen may still be busy
// with what came before).
bool clickWhenReady(ShopDay& day, const QString& name) {
    (void)QTest::qWaitFor(
        [&] {
            QWidget* widget = day.find(name);
            return widget && widget->isEnabled();
        },
        kWaitMs);
    return day.click(name);
}

// The token card holding the token `id`, once the history shows it.
QWidget* tokenCard(ShopDay& day, const std::string& id) {
    const QString wanted = QStringLiteral("Token ID: ") + QString::fromStdString(id);
    QWidget* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget* card : day.findAll<QWidget>(QStringLiteral("tokenCard"))) {
                auto* label = card->findChild<QLabel*>(QStringLiteral("tokenIdLabel"));
                if (label && label->text() == wanted) {
                    found = card;
                    return true;
                }
            }
            return false;
        },
        kWaitMs);
    return found;
}

// A label's text as it reads on screen (rich text without its tags).
QString plain(QLabel* label) {
    if (!label) {
        return QStringLiteral("(none)");
    }
    QString text = label->text();
    return text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
}

TokenStoreSnapshot tokenStore(ShopDay& day) {
    return testing::run(day.app().tokenStore.load());
}

const TokenEntry* tokenWithId(const TokenStoreSnapshot& store, const std::string& id) {
    for (const auto& entry : store.history) {
        if (entry->tokenId() == id) {
            return entry.get();
        }
    }
    return nullptr;
}

// Types a line on the token home (or the modify screen): name, quantity
// by the plus button, line price. A screen that fills its fields once it
// shows may still overwrite them: the line is typed again until it stays.
void typeLine(ShopDay& day, const QString& name, int quantity, const QString& price) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        day.typeInto(QStringLiteral("productNameField"), name);
        for (int i = 1; i < quantity; ++i) {
            day.click(QStringLiteral("increaseQuantity"));
        }
        day.typeInto(QStringLiteral("priceField"), price);
        QTest::qWait(150);
        auto* typedName = day.find<QLineEdit>(QStringLiteral("productNameField"));
        auto* typedPrice = day.find<QLineEdit>(QStringLiteral("priceField"));
        if (typedName && typedName->text() == name && typedPrice && typedPrice->text() == price) {
            return;
        }
        // Back to one before the next try.
        for (int i = 1; i < quantity; ++i) {
            day.click(QStringLiteral("decreaseQuantity"));
        }
    }
    auto* typedName = day.find<QLineEdit>(QStringLiteral("productNameField"));
    auto* typedPrice = day.find<QLineEdit>(QStringLiteral("priceField"));
    ADD_FAILURE() << "the line " << name.toStdString() << " did not stay in the fields: "
                  << (typedName ? typedName->text().toStdString() : "(no name field)") << " / "
                  << (typedPrice ? typedPrice->text().toStdString() : "(no price field)") << "\n"
                  << onScreen(day);
}

// Answers the new-product question that follows a token, yes or no.
void answerNewProduct(ShopDay& day, const QString& text, bool save) {
    QDialog* ask = day.waitForDialog(QStringLiteral("confirmDialog"));
    ASSERT_NE(ask, nullptr) << "asked about " << text.toStdString();
    EXPECT_TRUE(visibleText(ask).contains(QStringLiteral("Save New Product?")));
    EXPECT_TRUE(visibleText(ask).contains(text)) << visibleText(ask).toStdString();
    day.click(save ? QStringLiteral("confirmButton") : QStringLiteral("cancelButton"));
    EXPECT_TRUE(day.waitGone(QStringLiteral("confirmDialog")));
}

// The ids of the tokens in the store that are not in `before`.
std::vector<std::string> newTokenIds(const TokenStoreSnapshot& now,
                                     const TokenStoreSnapshot& before) {
    std::vector<std::string> ids;
    for (const auto& entry : now.history) {
        if (!tokenWithId(before, entry->tokenId())) {
            ids.push_back(entry->tokenId());
        }
    }
    return ids;
}

// Opens Token Mode from the mode selection screen with the app PIN.
void openTokenMode(ShopDay& day, bool tryWrongPinFirst) {
    ASSERT_NE(day.waitFor(QStringLiteral("startupScreen")), nullptr);
    finishGuides(day);
    ASSERT_TRUE(clickWhenReady(day, QStringLiteral("tokenModeCard")));
    ASSERT_NE(day.waitFor(QStringLiteral("tokenModeSelectionScreen")), nullptr);
    // First visits bring a guide a moment after the screen shows; it takes
    // the keys until it is closed.
    finishGuides(day, 1500);
    ASSERT_TRUE(clickWhenReady(day, QStringLiteral("tokenOffButton")));
    QDialog* pin = day.waitForDialog(QStringLiteral("pinVerificationDialog"));
    ASSERT_NE(pin, nullptr) << "Token Mode asks for the app PIN";
    EXPECT_TRUE(visibleText(pin).contains(QStringLiteral("Please verify your PIN to proceed")));
    if (tryWrongPinFirst) {
        day.typeInto(QStringLiteral("pinField"), QString::fromLatin1(kWrongPin));
        day.click(QStringLiteral("pinVerify"));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                auto* error = day.find<QLabel>(QStringLiteral("pinError"));
                return error &&
                       error->text() == QStringLiteral("Incorrect PIN (4 attempts remaining)");
            },
            kWaitMs))
            << visibleText(pin).toStdString();
        EXPECT_EQ(day.find(QStringLiteral("tokenHomePage")), nullptr);
    }
    day.typeInto(QStringLiteral("pinField"), QString::fromLatin1(script::kPin));
    day.click(QStringLiteral("pinVerify"));
    ASSERT_NE(day.waitFor(QStringLiteral("tokenHomePage")), nullptr)
        << visibleText(pin).toStdString();
    finishGuides(day, 2500);
}

// Leaves Token Mode back to the mode selection screen.
void leaveTokenMode(ShopDay& day) {
    for (int i = 0; i < 5 && !day.find(QStringLiteral("startupScreen")); ++i) {
        QWidget* page = nullptr;
        for (const char* name : {"modifyTokenScreen", "tokenHistoryScreen", "tokenHomePage",
                                 "tokenModeSelectionScreen"}) {
            if ((page = day.find(QString::fromLatin1(name)))) {
                break;
            }
        }
        if (!page) {
            break;
        }
        auto* back = page->findChild<QWidget*>(QStringLiteral("backButton"));
        if (!back) {
            break;
        }
        day.click(back);
        QTest::qWait(100);
    }
    EXPECT_NE(day.waitFor(QStringLiteral("startupScreen")), nullptr);
}

QString scopeCountText(const TokenStoreSnapshot& store, const std::string& key, double* amount) {
    int count = 0;
    double total = 0;
    for (const auto& entry : store.history) {
        if (dateKey(entry->time()) == key && !entry->voided()) {
            ++count;
            total += entry->activeTotal();
        }
    }
    *amount = total;
    return QStringLiteral("Tokens: ") + QString::number(count);
}

void runTokenMode(ShopDay& day, TokenDay& out) {
    const TokenStoreSnapshot before = tokenStore(day);
    openTokenMode(day, false);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }

    // One line: two teas for 40.
    typeLine(day, QStringLiteral("Masala Tea"), 2, QStringLiteral("40"));
    EXPECT_EQ(plain(day.find<QLabel>(QStringLiteral("quantityLabel"))), QStringLiteral("Qty: 2"));
    clickWhenReady(day, QStringLiteral("generateToken"));
    EXPECT_EQ(day.waitForSnack(QStringLiteral("Token generated")),
              QStringLiteral("Token generated"));
    answerNewProduct(day, QStringLiteral("Do you want to save \"Masala Tea\" with price Rs 20?"),
                     true);
    TokenStoreSnapshot now = tokenStore(day);
    std::vector<std::string> added = newTokenIds(now, before);
    ASSERT_EQ(added.size(), 1u) << "one token stored";
    out.teaId = added.front();
    const TokenEntry* tea = tokenWithId(now, out.teaId);
    EXPECT_EQ(tea->items(), (std::vector<TokenItem>{{"Masala Tea", 2, 40, false}}));
    EXPECT_EQ(tea->mode(), "Token OFF");
    EXPECT_FALSE(tea->voided());
    EXPECT_EQ(day.find<QLineEdit>(QStringLiteral("productNameField"))->text(), QString());
    EXPECT_EQ(day.find<QLineEdit>(QStringLiteral("priceField"))->text(), QString());

    // Two lines: a samosa typed by hand, the tea picked from the price list
    // the first token filled (once the first token's work is over).
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto* generate = day.find<QPushButton>(QStringLiteral("generateToken"));
            return generate && generate->isEnabled() &&
                   generate->text() == QStringLiteral("Generate Token");
        },
        kWaitMs));
    typeLine(day, QStringLiteral("Samosa"), 1, QStringLiteral("15"));
    clickWhenReady(day, QStringLiteral("addToToken"));
    EXPECT_EQ(day.waitForSnack(QStringLiteral("Item Added to Token")),
              QStringLiteral("Item Added to Token"));
    day.typeInto(QStringLiteral("productNameField"), QStringLiteral("masala"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return day.find(QStringLiteral("productSuggestions")) != nullptr; }, kWaitMs))
        << "the price list suggests the tea; on screen:\n"
        << onScreen(day);
    day.key(day.find(QStringLiteral("productNameField")), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return day.find<QLineEdit>(QStringLiteral("productNameField"))->text() ==
                       QStringLiteral("Masala Tea") &&
                   day.find<QLineEdit>(QStringLiteral("priceField"))->text() ==
                       QStringLiteral("20");
        },
        kWaitMs))
        << "picking the tea fills its price";
    clickWhenReady(day, QStringLiteral("addToToken"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            auto* total = day.find<QLabel>(QStringLiteral("multiItemTotal"));
            return total && plain(total) == QStringLiteral("Rs 35.00");
        },
        kWaitMs));
    clickWhenReady(day, QStringLiteral("generateToken"));
    EXPECT_EQ(day.waitForSnack(QStringLiteral("Token generated")),
              QStringLiteral("Token generated"));
    answerNewProduct(day, QStringLiteral("Do you want to save \"Samosa\" with price Rs 15?"),
                     false);
    const TokenStoreSnapshot afterTea = now;
    now = tokenStore(day);
    added = newTokenIds(now, afterTea);
    ASSERT_EQ(added.size(), 1u);
    out.comboId = added.front();
    EXPECT_EQ(tokenWithId(now, out.comboId)->items(),
              (std::vector<TokenItem>{{"Samosa", 1, 15, false}, {"Masala Tea", 1, 20, false}}));
    EXPECT_EQ(day.find(QStringLiteral("multiItemBox")), nullptr) << "the buffer is empty";

    // The history of today: every token of the day, the billing ones too.
    day.click(QStringLiteral("tokenHistoryButton"));
    ASSERT_NE(day.waitFor(QStringLiteral("tokenHistoryScreen")), nullptr);
    const std::string today = dateKey(Timestamp::now());
    double amount = 0;
    const QString count = scopeCountText(now, today, &amount);
    EXPECT_EQ(plain(day.find<QLabel>(QStringLiteral("scopeTokens"))), count);
    EXPECT_EQ(plain(day.find<QLabel>(QStringLiteral("scopeTotal"))),
              QStringLiteral("Total: Rs ") + QString::fromStdString(money2(amount)));

    // The voided billing token: shown struck, counted nowhere, never reprinted.
    if (!out.voidedId.empty()) {
        QWidget* voidedCard = tokenCard(day, out.voidedId);
        ASSERT_NE(voidedCard, nullptr);
        EXPECT_NE(voidedCard->findChild<QLabel*>(QStringLiteral("voidedBadge")), nullptr);
        EXPECT_FALSE(
            voidedCard->findChild<QPushButton*>(QStringLiteral("reprintToken"))->isEnabled());
        EXPECT_FALSE(
            voidedCard->findChild<QPushButton*>(QStringLiteral("modifyToken"))->isEnabled());
        EXPECT_TRUE(voidedCard->findChildren<QWidget*>(QStringLiteral("cancelProduct")).isEmpty());
    }

    // Modify the tea token: a biscuit added after the save.
    QWidget* card = tokenCard(day, out.teaId);
    ASSERT_NE(card, nullptr);
    day.click(card->findChild<QPushButton*>(QStringLiteral("modifyToken")));
    ASSERT_NE(day.waitFor(QStringLiteral("modifyTokenScreen")), nullptr);
    EXPECT_EQ(plain(day.find<QLabel>(QStringLiteral("originalToken"))),
              QStringLiteral("Original Token: ") + QString::fromStdString(out.teaId));
    EXPECT_EQ(plain(day.find<QLabel>(QStringLiteral("currentTotal"))),
              QStringLiteral("Current total: Rs 40.00"));
    typeLine(day, QStringLiteral("Biscuit"), 1, QStringLiteral("10"));
    day.click(QStringLiteral("addToModification"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            auto* items = day.find<QLabel>(QStringLiteral("itemsTotal"));
            return items && plain(items) == QStringLiteral("Items total: Rs 10.00");
        },
        kWaitMs));
    EXPECT_EQ(plain(day.find<QLabel>(QStringLiteral("updatedTotal"))),
              QStringLiteral("Updated token total: Rs 50.00"));
    day.click(QStringLiteral("saveModification"));
    const QString updated = day.waitForSnack(QStringLiteral("Token updated with MT Code "));
    ASSERT_TRUE(updated.startsWith(QStringLiteral("Token updated with MT Code ")))
        << updated.toStdString();
    out.mtCode = updated.mid(27).toStdString();
    answerNewProduct(day, QStringLiteral("Do you want to save \"Biscuit\" with price Rs 10?"),
                     false);
    ASSERT_NE(day.waitFor(QStringLiteral("tokenHistoryScreen")), nullptr);
    card = tokenCard(day, out.teaId);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(visibleText(card).contains(QStringLiteral("MT Code: ") +
                                           QString::fromStdString(out.mtCode)));
    EXPECT_EQ(plain(card->findChild<QLabel*>(QStringLiteral("tokenTotal"))),
              QStringLiteral("Rs 50.00"));
    now = tokenStore(day);
    tea = tokenWithId(now, out.teaId);
    ASSERT_EQ(tea->modifications().size(), 1u);
    EXPECT_EQ(tea->modifications().front().mtCode, out.mtCode);
    EXPECT_EQ(tea->modifications().front().items,
              (std::vector<TokenItem>{{"Biscuit", 1, 10, false}}));
    EXPECT_EQ(tea->items().size(), 1u) << "the issued lines stay as they were";

    // Void the samosa of the two-line token.
    card = tokenCard(day, out.comboId);
    ASSERT_NE(card, nullptr);
    const auto cancels = card->findChildren<QWidget*>(QStringLiteral("cancelProduct"));
    ASSERT_EQ(cancels.size(), 2u);
    day.click(cancels.front());
    QDialog* confirm = day.waitForDialog(QStringLiteral("confirmDialog"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(visibleText(confirm).contains(QStringLiteral("Confirm Cancel")));
    EXPECT_TRUE(
        visibleText(confirm).contains(QStringLiteral("Cancel 'Samosa' product from this token?")));
    day.click(QStringLiteral("confirmButton"));
    EXPECT_TRUE(day.waitGone(QStringLiteral("confirmDialog")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QWidget* combo = tokenCard(day, out.comboId);
            auto* total = combo ? combo->findChild<QLabel*>(QStringLiteral("tokenTotal")) : nullptr;
            return total && plain(total) == QStringLiteral("Rs 20.00");
        },
        kWaitMs));
    now = tokenStore(day);
    const TokenEntry* combo = tokenWithId(now, out.comboId);
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->items()[0].canceled);
    EXPECT_FALSE(combo->items()[1].canceled);
    EXPECT_DOUBLE_EQ(combo->activeTotal(), 20);

    // A duplicate of the modified tea token reaches the printer.
    const std::size_t jobsBefore = day.printedJobs().size();
    card = tokenCard(day, out.teaId);
    day.click(card->findChild<QPushButton*>(QStringLiteral("reprintToken")));
    EXPECT_EQ(day.waitForSnack(QStringLiteral("Duplicate token printed")),
              QStringLiteral("Duplicate token printed"));
    const std::vector<std::string> jobs = day.printedJobs(jobsBefore + 1);
    ASSERT_GT(jobs.size(), jobsBefore) << "the duplicate printed";
    // Without a receipt profile the queue gets a page: its text is read back.
    const std::string duplicate = printedText(jobs.back(), day.rootDir());
    EXPECT_NE(duplicate.find("DUPLICATE TOKEN"), std::string::npos) << duplicate;
    EXPECT_NE(duplicate.find("TOKEN ID: " + out.teaId), std::string::npos) << duplicate;
    EXPECT_NE(duplicate.find("MT CODE: " + out.mtCode), std::string::npos) << duplicate;
    EXPECT_NE(duplicate.find("Masala Tea"), std::string::npos) << duplicate;
    EXPECT_NE(duplicate.find("Biscuit"), std::string::npos) << duplicate;

    // Close today's cycle.
    now = tokenStore(day);
    double dayAmount = 0;
    const QString dayCount = scopeCountText(now, today, &dayAmount);
    const QString label = QString::fromStdString(slashDate(Timestamp::now()));
    ASSERT_NE(day.waitFor(QStringLiteral("closeThisCycle")), nullptr) << onScreen(day);
    ASSERT_TRUE(day.click(QStringLiteral("closeThisCycle")));
    confirm = day.waitForDialog(QStringLiteral("confirmDialog"));
    ASSERT_NE(confirm, nullptr);
    const QString asked = visibleText(confirm);
    EXPECT_TRUE(asked.contains(QStringLiteral("Close Date Cycle")));
    EXPECT_TRUE(asked.contains(QStringLiteral("This will close the cycle for ") + label +
                               QStringLiteral(" only.")))
        << asked.toStdString();
    EXPECT_TRUE(asked.contains(dayCount)) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("Total amount: Rs ") +
                               QString::fromStdString(money2(dayAmount))))
        << asked.toStdString();
    day.click(QStringLiteral("confirmButton"));
    EXPECT_EQ(day.waitForSnack(QStringLiteral("cycle closed.")),
              label + QStringLiteral(" cycle closed."));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return day.find(QStringLiteral("closeThisCycle")) == nullptr; }, kWaitMs));
    card = tokenCard(day, out.teaId);
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->findChild<QPushButton*>(QStringLiteral("modifyToken"))->isEnabled())
        << "a closed cycle locks its tokens";
    EXPECT_TRUE(card->findChildren<QWidget*>(QStringLiteral("cancelProduct")).isEmpty());
    out.stored = tokenStore(day);
    EXPECT_TRUE(out.stored.closedDateKeys.count(today));

    leaveTokenMode(day);
}

// ---- A second PC that restores the backup -------------------------------------------

// The same store signed in on another PC: its own LOCALAPPDATA and APPDATA,
// its own host window. The first PC's program is stopped meanwhile, so the
// shop day's finders (which look at every visible window) reach this one.
class SecondPc {
public:
    explicit SecondPc(const fs::path& root) : _root(root) {
        for (const char* name : {"LOCALAPPDATA", "APPDATA"}) {
            _savedEnv.emplace_back(name, qgetenv(name));
        }
        fs::create_directories(root);
        qputenv("LOCALAPPDATA", (root / "local").string().c_str());
        qputenv("APPDATA", (root / "roaming").string().c_str());
        NetworkService::resetForTesting();
        continueThisCopyOnce() = false;
        host.setObjectName(QStringLiteral("secondPcHost"));
        host.resize(1280, 900);
        host.show();
        _services = QCoro::waitFor(runStartup(&host));
    }
    ~SecondPc() {
        for (QWidget* child : host.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            delete child;
        }
        QTest::qWait(50);
        for (const auto& [name, value] : _savedEnv) {
            qputenv(name, value);
        }
    }
    BillingDashboardScreen* dashboard() {
        return host.findChild<BillingDashboardScreen*>(QStringLiteral("billingModeScreen"));
    }

    QWidget host;

private:
    fs::path _root;
    std::vector<std::pair<const char*, QByteArray>> _savedEnv;
    AppServices* _services = nullptr;  // lives with the host
};

// The lists of a store as JSON, the revision left out: what two PCs must
// hold alike.
Json listsOf(const BillingStoreSnapshot& store) {
    Json lists = store.toJson();
    lists.erase("persistenceRevision");
    return lists;
}

// Signs in on a fresh PC, restores the backup there and finds the same
// figures as the shop's own PC showed.
void restoreOnSecondPc(ShopDay& day, const fs::path& backup, const BillingStoreSnapshot& store,
                       const QString& kpiText) {
    SecondPc pc(day.rootDir() / "second-pc");
    ASSERT_NE(day.waitFor(QStringLiteral("storeSetupScreen")), nullptr);
    day.click(QStringLiteral("loginTab"));
    day.typeInto(QStringLiteral("login-email"), day.email());
    day.typeInto(QStringLiteral("login-password"), QString::fromLatin1(script::kPassword));
    day.key(day.find(QStringLiteral("login-password")), Qt::Key_Return);
    ASSERT_NE(day.waitFor(QStringLiteral("pinSetupScreen")), nullptr)
        << "signed in to " << day.email().toStdString();
    day.typeInto(QStringLiteral("setupPinField"), QString::fromLatin1(kSecondPcPin));
    day.typeInto(QStringLiteral("setupConfirmPinField"), QString::fromLatin1(kSecondPcPin));
    day.click(QStringLiteral("setPinButton"));
    ASSERT_NE(day.waitFor(QStringLiteral("startupScreen")), nullptr);
    finishGuides(day);
    ASSERT_TRUE(clickWhenReady(day, QStringLiteral("billingModeCard")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return pc.dashboard() && pc.dashboard()->isVisible(); }, kWaitMs));
    // A first visit to Billing Mode on this PC brings its guide.
    finishGuides(day, 5000);
    BillingDashboardScreen* dashboard = pc.dashboard();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dashboard->controller().historyLoaded(); }, kWaitMs))
        << "the new PC's store loads";

    day.key(dashboard, Qt::Key_B, Qt::ControlModifier);
    QDialog* sheet = day.waitForDialog(QStringLiteral("backupRestoreSheet"));
    ASSERT_NE(sheet, nullptr) << onScreen(day);
    QWidget* empty = summaryPanelTitled(sheet, QStringLiteral("Current Billing Data"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(backupMetrics(empty)[QStringLiteral("Bills")], QStringLiteral("0"));

    FileDialogAnswer answer(backup);
    day.click(QStringLiteral("restoreBackupButton"));
    ASSERT_TRUE(answer.wait()) << "the open dialog";
    QDialog* preview = day.waitForDialog(QStringLiteral("backupRestorePreview"));
    ASSERT_NE(preview, nullptr) << day.snackText().toStdString();
    const QString fileName = QString::fromStdString(backup.filename().string());
    EXPECT_TRUE(visibleText(preview).contains(QStringLiteral("Restore Backup?")));
    EXPECT_TRUE(visibleText(preview).contains(fileName));
    QWidget* incoming = summaryPanelTitled(preview, QStringLiteral("Backup Preview"));
    ASSERT_NE(incoming, nullptr);
    const auto expected = expectedMetrics(store);
    EXPECT_EQ(describe(only(backupMetrics(incoming), expected)), describe(expected));
    day.click(QStringLiteral("restoreConfirm"));
    const QString restored = QStringLiteral("Restored ") + fileName + QStringLiteral(".");
    EXPECT_EQ(day.waitForSnack(restored), restored);

    // The same records, and the same figures on the Reports page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dashboard->controller().historyLoaded(); }, kWaitMs));
    EXPECT_EQ(listsOf(dashboard->controller().storeSnapshot()), listsOf(store));
    day.key(dashboard, Qt::Key_8, Qt::ControlModifier);
    QWidget* kpi = day.waitFor(QStringLiteral("kpiPanel"));
    ASSERT_NE(kpi, nullptr) << "Ctrl+8 opens the Reports";
    EXPECT_EQ(visibleText(kpi), kpiText);
}

// ---- The restart ---------------------------------------------------------------------

void findTheDayAgain(ShopDay& day, const BillingStoreSnapshot& store, const TokenDay& tokens,
                     const QString& kpiText) {
    // Token Mode behind the PIN: a wrong one first.
    openTokenMode(day, true);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    day.click(QStringLiteral("tokenHistoryButton"));
    ASSERT_NE(day.waitFor(QStringLiteral("tokenHistoryScreen")), nullptr);
    for (const std::string& id : {tokens.voidedId, tokens.teaId, tokens.comboId}) {
        EXPECT_NE(tokenCard(day, id), nullptr) << "token " << id;
    }
    QWidget* tea = tokenCard(day, tokens.teaId);
    ASSERT_NE(tea, nullptr);
    EXPECT_TRUE(visibleText(tea).contains(QStringLiteral("MT Code: ") +
                                          QString::fromStdString(tokens.mtCode)));
    EXPECT_EQ(day.find(QStringLiteral("closeThisCycle")), nullptr) << "today stays closed";
    const TokenStoreSnapshot stored = tokenStore(day);
    ASSERT_EQ(stored.history.size(), tokens.stored.history.size());
    for (std::size_t i = 0; i < stored.history.size(); ++i) {
        EXPECT_TRUE(*stored.history[i] == *tokens.stored.history[i]) << "token " << i;
    }
    EXPECT_EQ(stored.closedDateKeys, tokens.stored.closedDateKeys);
    leaveTokenMode(day);

    // Billing Mode with every record as it was.
    ASSERT_TRUE(clickWhenReady(day, QStringLiteral("billingModeCard")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return day.dashboard() != nullptr; }, kWaitMs));
    finishGuides(day);
    ASSERT_TRUE(QTest::qWaitFor([&] { return day.controller().historyLoaded(); }, kWaitMs));
    EXPECT_EQ(listsOf(day.snapshot()), listsOf(store));
    EXPECT_EQ(listsOf(day.readStore()), listsOf(store));
    ASSERT_TRUE(day.openSection(kReportsSection));
    QWidget* kpi = day.waitFor(QStringLiteral("kpiPanel"));
    ASSERT_NE(kpi, nullptr);
    EXPECT_EQ(visibleText(kpi), kpiText);
}
}  // namespace

void runEvening(ShopDay& day) {
    const fs::path exports = day.homeDir() / "exports";
    fs::create_directories(exports);
    // The first visit's guide over Billing Mode takes the keys until closed.
    finishGuides(day);
    TokenDay tokens;
    voidABillingToken(day, tokens);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    checkReports(day, exports);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    QWidget* kpi = day.find(QStringLiteral("kpiPanel"));
    ASSERT_NE(kpi, nullptr);
    const QString kpiText = visibleText(kpi);

    // The evening's store: nothing below changes it.
    const BillingStoreSnapshot store = day.readStore();
    const fs::path backup = exports / "evening_backup.json";
    backUp(day, backup, store);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }

    // Out of Billing Mode into Token Mode.
    ASSERT_TRUE(day.click(QStringLiteral("dashboardBack")));
    ASSERT_TRUE(day.confirm(QStringLiteral("Close billing mode?")));
    ASSERT_NE(day.waitFor(QStringLiteral("startupScreen")), nullptr);
    runTokenMode(day, tokens);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }

    // The shop's PC is off while the backup is restored on another one.
    day.stop();
    restoreOnSecondPc(day, backup, store, kpiText);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }

    // The shop's PC again, on its own folders.
    day.start();
    findTheDayAgain(day, store, tokens, kpiText);
}

}  // namespace lumbrisk::shopday
