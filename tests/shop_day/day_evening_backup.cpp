// The evening: a manual backup, checked against the stored records.
#include "day_evening_steps.h"

namespace lumbrisk::shopday::evening {

// ---- Backup ------------------------------------------------------------------------

// The number under each tile of a backup summary panel, by its label.
std::map<QString, QString> backupMetrics(QWidget* panel) {
    // Keyed by label and therefore sorted, so the order of the tiles on screen does not affect the
    // comparison in backUp.
    std::map<QString, QString> counts;
    for (QWidget* tile : panel->findChildren<QWidget*>(QStringLiteral("backupMetric"))) {
        auto* count = tile->findChild<QLabel*>(QStringLiteral("backupMetricCount"));
        auto* label = tile->findChild<QLabel*>(QStringLiteral("backupMetricLabel"));
        // A tile lacking either label is left out, and only() then reports it as "(missing)".
        if (count && label) {
            counts[label->text()] = count->text();
        }
    }
    if (auto* next = panel->findChild<QLabel*>(QStringLiteral("backupNextBill"))) {
        // The next bill number is a single line and not a tile, so it gets a key of its own,
        // "next", which expectedMetrics uses as well. The value is the whole text, such as "Next
        // bill # 42".
        counts[QStringLiteral("next")] = next->text();
    }
    return counts;
}

QWidget* summaryPanelTitled(QWidget* root, const QString& title) {
    // The panels share one object name, so the exact title tells them apart. Null means no panel
    // has it.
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
    // The keys must match the tile labels letter for letter. Both kinds of return share one tile:
    // 3 sales returns and 2 purchase returns read "5".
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
    // Going through `expected` gives the result the same keys, so tiles it does not name are
    // ignored and a tile that is not shown still appears in the comparison.
    for (const auto& [label, value] : expected) {
        const auto found = shown.find(label);
        picked[label] = found == shown.end() ? QStringLiteral("(missing)") : found->second;
    }
    return picked;
}

std::string describe(const std::map<QString, QString>& metrics) {
    std::string text;
    // Equal maps give equal text because a map is walked in key order, and a failure then prints
    // readable pairs such as "Bills=12 Parties=4".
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
    // `store` must be read before this call, with nothing saved in between, since both the sheet
    // and the written file are checked against it.
    const auto expected = expectedMetrics(store);
    EXPECT_EQ(describe(only(backupMetrics(current), expected)), describe(expected));

    // Set up before the click that brings up the save dialog, so that it is in place when the
    // dialog opens.
    FileDialogAnswer answer(path);
    day.click(QStringLiteral("manualBackupButton"));
    ASSERT_TRUE(answer.wait()) << "the save dialog";
    EXPECT_EQ(answer.title(), QStringLiteral("Save billing backup"));
    QDialog* saved = day.waitForDialog(QStringLiteral("backupSavedDialog"));
    ASSERT_NE(saved, nullptr) << day.snackText().toStdString();
    EXPECT_TRUE(visibleText(saved).contains(QStringLiteral("Your backup was saved to:\n\n") +
                                            QString::fromStdString(path.string())))
        << visibleText(saved).toStdString();
    // The confirmation is closed before the sheet, each with its own wait, so no window is left
    // over for the next step.
    day.click(QStringLiteral("backupSavedDone"));
    EXPECT_TRUE(day.waitGone(QStringLiteral("backupSavedDialog")));
    day.click(QStringLiteral("backupSheetClose"));
    EXPECT_TRUE(day.waitGone(QStringLiteral("backupRestoreSheet")));

    // The file holds the store as it stands.
    const std::optional<Json> document = parseJson(readFile(path));
    // Stops here if the file is unreadable as JSON or not an object, because the lookups below
    // need one.
    ASSERT_TRUE(document && document->is_object()) << "a JSON backup at " << path;
    EXPECT_EQ(document->value("type", ""), "lumbrisk_billing_backup");
    EXPECT_EQ(document->value("source", ""), "manual");
    ASSERT_TRUE(document->contains("data"));
    // A reference into `document`, which must stay alive while it is used. The checks below
    // compare numbers of records, not their contents.
    const Json& data = (*document)["data"];
    EXPECT_EQ(data["bills"].size(), store.bills.size());
    EXPECT_EQ(data["products"].size(), store.products.size());
    EXPECT_EQ(data["parties"].size(), store.parties.size());
    EXPECT_EQ((*document)["summary"]["nextBillNumber"].get<std::int64_t>(), store.nextBillNumber);
}

// The text of a printed job: raw receipt bytes as they are, a page (PDF)
// through pdftotext.
std::string printedText(const std::string& job, const fs::path& scratch) {
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix without scanning the job.
    if (job.rfind("%PDF-", 0) != 0) {
        return job;
    }
    const fs::path pdf = scratch / "printed_page.pdf";
    {
        // The inner block closes the stream, so the whole page is on disk before pdftotext opens
        // it. Binary mode keeps the bytes unchanged, and each call overwrites the previous page.
        std::ofstream out(pdf, std::ios::binary);
        out << job;
    }
    QProcess extract;
    // The "-" sends the text to standard output, which is read below. The program has to be on the
    // PATH.
    extract.start(QStringLiteral("pdftotext"),
                  {QString::fromStdString(pdf.string()), QStringLiteral("-")});
    // The wait also fails if the program never started or ran too long, and the exit code is
    // looked at only after it has finished. The caller then gets an empty text along with a
    // failure that is not fatal.
    if (!extract.waitForFinished(kWaitMs) || extract.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext could not read the printed page";
        return {};
    }
    return extract.readAllStandardOutput().toStdString();
}

}  // namespace lumbrisk::shopday::evening
