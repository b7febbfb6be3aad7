// Backup files byte by byte: the document each writer puts on disk, written
// a record at a time, must equal the golden file, which holds the whole
// document written at once from its JSON tree (the form backups have always
// had), so backups written by earlier versions and by this one stay
// interchangeable. LUMBRISK_UPDATE_GOLDEN=1 (outside CTest) rewrites the
// files from the tree after a deliberate change of the format.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "store/persistence/billing_backup_service.h"
#include "store_db_test_support.h"
#include "store_test_support.h"
#include "support/golden_update.h"
#include "support/scoped_home.h"

namespace lumbrisk {
namespace {

using testing::runTask;
namespace fs = std::filesystem;

template <typename R>
void addFixture(RecordList<R>& list, const char* name) {
    list.push_back(std::make_shared<const R>(R::fromJson(parsed(fixture(name)))));
}

// One of every record the fixtures hold, each in its own list.
BillingStoreSnapshot recordFixtures() {
    BillingStoreSnapshot s;
    addFixture(s.products, "product.json");
    addFixture(s.bills, "bill.json");
    addFixture(s.bills, "bill_legacy_row.json");
    addFixture(s.drafts, "draft.json");
    addFixture(s.salesReturns, "sales_return.json");
    addFixture(s.purchases, "purchase.json");
    addFixture(s.purchaseReturns, "purchase_return.json");
    addFixture(s.supplierPayments, "supplier_payment.json");
    addFixture(s.dayCloses, "day_close.json");
    addFixture(s.gtcTransfers, "gtc_transfer.json");
    addFixture(s.kotCancelLogs, "kot_cancel_log.json");
    s.nextBillNumber = 31;
    return s;
}

struct GoldenCase {
    const char* golden;  // below tests/fixtures/backups
    const char* source;
    std::function<BillingStoreSnapshot()> snapshot;
    // Writes the backup with the service and gives its file.
    std::function<fs::path(BillingBackupService&, const BillingStoreSnapshot&, const fs::path&)>
        write;
};

TEST(BackupGolden, EveryWriterPutsTheGoldenBytesOnDisk) {
    FixedLocalClock clock;  // generatedAt 2026-01-02T03:04:05.000
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path root = dir.path().toStdString();
    const testing::ScopedHome home(root);
    SettingsStore settings(root / "settings.json");
    BillingBackupService service(settings);

    const GoldenCase cases[] = {
        {"store_snapshot_auto_daily.json", "auto_daily",
         [] { return BillingStoreSnapshot::fromJson(parsed(fixture("store_snapshot.json"))); },
         [](BillingBackupService& s, const BillingStoreSnapshot& snapshot, const fs::path&) {
             return *runTask(s.createDailyAutoBackupIfNeeded(snapshot));
         }},
        {"records_manual.json", "manual", recordFixtures,
         [](BillingBackupService& s, const BillingStoreSnapshot& snapshot, const fs::path& at) {
             return runTask(s.createManualBackup(snapshot, at / "manual.json"));
         }},
        {"empty_restore_safety.json", "restore_safety",
         [] { return BillingStoreSnapshot::empty(); },
         [](BillingBackupService& s, const BillingStoreSnapshot& snapshot, const fs::path&) {
             return runTask(s.createRestoreSafetyBackup(snapshot));
         }},
    };
    const bool update = goldenUpdateRequested();
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.golden);
        const BillingStoreSnapshot snapshot = c.snapshot();
        const Timestamp now = Timestamp::local(2026, 1, 2, 3, 4, 5);
        const std::string whole = writeJson(
            BillingBackupService::buildPayload(snapshot, c.source, now), JsonStyle::Indented);
        const fs::path golden = fs::path(LUMBRISK_FIXTURES_DIR) / "backups" / c.golden;
        if (update) {
            fs::create_directories(golden.parent_path());
            std::ofstream(golden, std::ios::binary) << whole;
            continue;
        }
        const std::string written = testing::fileBytes(c.write(service, snapshot, root));
        const std::string expected = testing::fileBytes(golden);
        ASSERT_FALSE(expected.empty()) << "missing golden file " << golden;
        if (written != expected) {
            std::size_t at = 0;
            while (at < written.size() && at < expected.size() && written[at] == expected[at]) {
                ++at;
            }
            ADD_FAILURE() << "first difference at byte " << at << ": written \""
                          << written.substr(at, 60) << "\", golden \"" << expected.substr(at, 60)
                          << "\"";
        }
        EXPECT_EQ(whole, expected);
        // The text the service encodes in memory is the same document.
        EXPECT_EQ(BillingBackupService::encodePayload(snapshot, c.source, now), expected);
    }
}

}  // namespace
}  // namespace lumbrisk
