// Restores a small backup over the store at DATABASE as Billing Mode does and
// prints "restored" once the store holds it; the kill test preloads a library
// that kills it at one file step (tests/support/kill_at_step.c).
//
//   recovery: the store cannot be loaded (the recovery page's restore): the
//             database is kept aside and the backup written to a new file.
//   sheet:    the store loads (the backup sheet's restore): a safety copy of
//             it is written first, then the backup over it.
//   recovery-without-links: recovery on a file system that refuses hard
//             links (FAT, exFAT): the store is kept aside by renames.

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <string>

#include <qcoro/qcorotask.h>

#include "async/detach.h"
#include "platform/settings_store.h"
#include "platform/unreadable_file.h"
#include "store/persistence/billing_backup_service.h"
#include "store/persistence/billing_store_service.h"

#include "billing_store_service_test_records.h"

namespace {

using namespace lumbrisk;
using namespace lumbrisk::testing;

BillingStoreSnapshot backup() {
    BillingStoreSnapshot s;
    for (int i = 1; i <= 5; ++i) {
        s.products.push_back(
            share(product("b" + std::to_string(i), "Backup " + std::to_string(i))));
    }
    s.bills = {share(bill("restored1", 1, at(3))), share(bill("restored2", 2, at(3, 11)))};
    s.nextBillNumber = 3;
    s.hasFullHistory = true;
    return s;
}

QCoro::Task<void> restore(BillingStoreService& store, SettingsStore& settings, bool sheet) {
    int code = 0;
    try {
        if (sheet) {
            auto loading = store.load(BillingStoreLoadScope::full);
            BillingStoreSnapshot current = co_await loading;
            BillingBackupService backups(settings);
            auto keeping = backups.createRestoreSafetyBackup(std::move(current));
            co_await keeping;
        } else {
            try {
                auto loading = store.load(BillingStoreLoadScope::essential);
                co_await loading;
                std::printf("loaded\n");  // not the damaged store the test made
            } catch (const BillingStoreLoadException&) {
            }
        }
        auto writing = store.saveForRestore(backup(), !sheet);
        co_await writing;
        std::printf("restored\n");
    } catch (const std::exception& e) {
        std::printf("failed %s\n", e.what());
        code = 2;
    }
    std::fflush(stdout);
    QCoreApplication::exit(code);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: restore_kill_child recovery|sheet|recovery-without-links DATABASE "
                     "SETTINGS_FILE\n");
        return 64;
    }
    QCoreApplication app(argc, argv);
    const bool sheet = std::string(argv[1]) == "sheet";
    refuseHardLinksForTesting(std::string(argv[1]) == "recovery-without-links");
    SettingsStore settings{std::filesystem::path(argv[3])};
    BillingStoreService store(settings);
    store.selectDatabasePath(argv[2]);
    QTimer::singleShot(0, &app, [&] { detach(restore(store, settings, sheet)); });
    return app.exec();
}
