// The evening's shared texts, figures and acts on windows.
#include "day_evening_steps.h"

namespace lumbrisk::shopday::evening {

// Rounds to two decimals with halves away from zero: 0.125 becomes 0.13 and -0.125 becomes -0.13.
double r2(double value) {
    return std::round(value * 100.0) / 100.0;
}

std::string money2(double value) {
    char text[64];
    // Rounding comes first so that printf's own treatment of halves has no say. The test for zero
    // catches negative zero: -0.004 rounds to -0.0, which would otherwise print as "-0.00".
    std::snprintf(text, sizeof text, "%.2f", r2(value) == 0 ? 0.0 : r2(value));
    return text;
}

std::string wholeRupees(double value) {
    const double whole = std::round(value);
    char text[64];
    // Halves go away from zero and thousands get no separator, so 1249.5 gives "Rs 1250". A small
    // negative such as -0.3 prints as "Rs 0", not "Rs -0".
    std::snprintf(text, sizeof text, "Rs %.0f", whole == 0 ? 0.0 : whole);
    return text;
}

std::string dateOnlyText(const Timestamp& day) {
    // Fixed English names keep the text the same under any system locale. The month field counts
    // from 1, hence the minus one below; 7 March 2024 gives "07 Mar 2024".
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

std::string readFile(const fs::path& path) {
    // Binary mode keeps carriage returns that text mode on Windows would swallow, and checkReports
    // looks for them. A file that cannot be opened gives empty text.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The first two-cell row with this name wins. A missing row comes back as a text that names it, so
// the caller's comparison fails with a readable message and nothing is thrown.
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
    // Skips the header. A row without cells still adds an empty entry, so entry i always belongs
    // to row i + 1.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        column.push_back(rows[i].empty() ? std::string() : rows[i][0]);
    }
    return column;
}

// Works the day's figures out from the stored records alone, without asking the screens. The
// result points into the store's records, so the store has to outlive it.
DayFigures figuresOf(const BillingStoreSnapshot& store, const Timestamp& activeDate) {
    DayFigures d;
    d.day = activeDate.toLocal().dateOnly();
    for (const auto& bill : store.bills) {
        if (!inDay(bill->createdAt, d.day)) {
            continue;
        }
        // A bill with any other status is in neither list, and so in none of the totals, counts or
        // sold items below.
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
        // A shift belongs to the day it was opened, even if it was closed on a later one.
        if (inDay(s->openedAt, d.day)) {
            d.shifts.push_back(s.get());
        }
    }

    double billTotals = 0, returnTotals = 0, exchangeTotals = 0;
    // Adds one line to the sold items; the sign is 1 for goods going out and -1 for goods coming
    // back.
    const auto addLine = [&d](const std::string& id, const std::string& name,
                              const std::string& unit, double quantity, double rate,
                              std::optional<double> grossAmount,
                              std::optional<double> discountAmount, double sign) {
        // Lines without a product are told apart by name (any case) and unit.
        std::string key = QString::fromStdString(id).trimmed().toStdString();
        // An id of blanks counts as none. " Tea " and "TEA" in unit "cup" then share the key
        // "tea|cup", while another unit keeps its own entry.
        if (key.empty()) {
            key = QString::fromStdString(name).trimmed().toLower().toStdString() + "|" + unit;
        }
        // A stored share of the bill wins over quantity times rate. Without one, 3 at 20 is 60,
        // and a discount share of 5 brings the amount to 55.
        const double gross = grossAmount ? *grossAmount : quantity * rate;
        const double amount = discountAmount ? r2(gross - *discountAmount) : gross;
        // A new key starts with both figures at zero.
        auto& [qty, sum] = d.sold[key];
        qty += sign * quantity;
        sum += sign * amount;
        // emplace keeps the first name seen for a key, so a later spelling does not replace it.
        // Each key in the sold map has a name here, which lets checkReports use at().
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
    // Tips are taken from paid bills only, while the sums above include unpaid ones.
    for (const BillingBill* bill : d.paid) {
        d.tips += bill->waiterTip;
    }
    for (const BillingSalesReturn* r : d.returns) {
        d.cashRefunds += r->cashRefund;
        d.upiRefunds += r->upiRefund;
        d.returnCashIn += r->cashReceived;
        d.returnUpiIn += r->upiReceived;
        // Goods given in exchange raise gross sales and discounts like a new sale. The returned
        // goods lower neither, and an exchange discount does not add to the count of discounted
        // bills.
        d.gross += r->exchangeSubtotal;
        d.discounts += r->exchangeDiscountAmount;
        returnTotals += r->total;
        exchangeTotals += r->exchangeTotal;
        for (const BillingSalesReturnItem& line : r->items) {
            // Sold 5, returned 2 and 1 given in exchange leaves 4. A product returned in full
            // keeps its entry at zero.
            addLine(line.productId, line.productName, line.unit, line.quantity, line.rate,
                    line.allocatedGrossAmount, line.allocatedDiscountAmount, -1);
        }
        for (const BillingBillItem& line : r->exchangeItems) {
            addLine(line.productId, line.productName, line.unit, line.quantity, line.rate,
                    line.allocatedGrossAmount, line.allocatedDiscountAmount, 1);
        }
    }
    for (const BillingCollection* c : d.collections) {
        // The full amount counts as collected whatever the mode. Of the two split totals, cash
        // goes to the first and UPI to the second, and another mode adds zero.
        d.collected += c->amount;
        (c->paymentMode == "cash" ? d.cashCollections : d.upiCollections) +=
            c->paymentMode == "cash" || c->paymentMode == "upi" ? c->amount : 0;
    }
    for (const BillingExpense* e : d.expenses) {
        d.expenseTotal += e->amount;
    }
    // Bills of 1000 with returns of 200 and exchanges of 150 give 1000 + (150 - 200) = 950.
    d.netSales = r2(billTotals + r2(exchangeTotals - returnTotals));
    return d;
}

// The title must match exactly. Null can mean that no header has the title or that its header
// lacks the button.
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
        // Only the end of the text is compared, so anything in front of the label is ignored.
        if (button->text().endsWith(tab)) {
            day.click(button);
            // The page lays itself out again after the click.
            return QTest::qWaitFor(
                [&] {
                    // The buttons are looked up afresh on every try, because the one clicked may
                    // have been replaced by the new layout.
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

// Takes one table from its Export button to the saved bytes. A missing button or dialog is
// recorded as a failure and gives empty text, so callers must test for that before reading the
// bytes.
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
    // Set up before the click, so that it is in place when the save dialog opens.
    FileDialogAnswer answer(path);
    // Anything other than "csv" picks the PDF button.
    day.click(format == QStringLiteral("csv") ? QStringLiteral("csvButton")
                                              : QStringLiteral("pdfButton"));
    if (!answer.wait()) {
        ADD_FAILURE() << "no save dialog for " << title.toStdString();
        return {};
    }
    EXPECT_EQ(answer.title(), QStringLiteral("Save ") + title);
    const QString saved =
        title + QStringLiteral(" saved to ") + QString::fromStdString(path.string());
    // The file is read only after this wait for the saved message, so that the program has had
    // time to write it.
    EXPECT_EQ(day.waitForSnack(saved), saved);
    return readFile(path);
}

// Meant for failure messages: the text of each root window under its object name in brackets.
std::string onScreen(ShopDay& day) {
    std::string text;
    for (QWidget* root : day.roots()) {
        text +=
            "[" + root->objectName().toStdString() + "]\n" + visibleText(root).toStdString() + "\n";
    }
    return text;
}

}  // namespace lumbrisk::shopday::evening
