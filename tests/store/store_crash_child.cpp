// Commits bills through the store service in an endless loop and prints one
// line per acknowledged save: "saved <bill id> <bill number> <revision>".
// With --restore it first restores a store of kRestoredBills bills into the
// new database, between the lines "restoring" and "restored <revision>".
// With --lines it writes the counter's lines back to back instead: a line
// added to the open bill ("line <revision> <lines on the bill>"), the bill
// saved every kLinesPerBill writes ("saved ..." as above).
// The crash test kills it at random moments.

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <qcoro/qcorotask.h>

#include "platform/settings_store.h"
#include "store/persistence/billing_store_service.h"

namespace {

using namespace lumbrisk;

// The crash test repeats this number as its own kRestored and derives the expected revision from
// it, so both must change together. The empty store is revision 1 and the restore revision 2, so
// 8003 bills mean revision 5.
constexpr int kRestoredBills = 8000;
// Write 25 saves the bill, so an empty bill gets 24 lines first. The count restarts with the
// process: a bill found with 10 lines is saved with 34.
constexpr int kLinesPerBill = 25;

// Each call takes a fresh id, by which the crash test looks up acknowledged bills. The amounts
// agree with the single item: 2 x 15 = 30.
BillingBill paidBill(std::int64_t number) {
    BillingBillItem item;
    item.productId = "tea";
    item.productName = "Tea";
    item.quantity = 2;
    item.rate = 15;
    BillingBill bill;
    bill.id = BillingStoreService::newId();
    bill.billNumber = number;
    bill.createdAt = Timestamp::now();
    bill.items = {item};
    bill.subtotal = 30;
    bill.total = 30;
    bill.status = "paid";
    bill.cashPaid = 30;
    bill.paidAt = bill.createdAt;
    return bill;
}

// Call this after the save has been awaited, since the crash test takes the line as proof that the
// bill is stored. It parses the fields in this order.
void printSaved(const BillingBill& bill, std::int64_t revision) {
    std::printf("saved %s %lld %lld\n", bill.id.c_str(), static_cast<long long>(bill.billNumber),
                static_cast<long long>(revision));
    // Output to a pipe is buffered, and SIGKILL would discard a line still in the buffer.
    std::fflush(stdout);
}

QCoro::Task<void> writeLinesForever(BillingStoreService& store) {
    try {
        auto loading = store.load(BillingStoreLoadScope::full);
        BillingStoreSnapshot snapshot = co_await loading;
        BillingDraft draft;
        draft.slotNumber = 1;
        // A killed run may have left an open bill in slot 1. Carrying on with its items keeps the
        // printed line count equal to what the store holds.
        for (const auto& kept : snapshot.drafts) {
            if (kept->slotNumber == 1) {
                draft = *kept;
            }
        }
        for (int write = 1;; ++write) {
            if (write % kLinesPerBill == 0) {
                BillingBill bill = paidBill(snapshot.nextBillNumber);
                bill.items = draft.items;
                snapshot.bills.insert(snapshot.bills.begin(),
                                      std::make_shared<const BillingBill>(bill));
                // The bill is added and the draft dropped in one snapshot, so a single save
                // carries both changes.
                snapshot.drafts = {};
                snapshot.nextBillNumber += 1;
                auto saving = store.save(snapshot);
                snapshot = co_await saving;
                draft.items.clear();
                printSaved(bill, snapshot.persistenceRevision);
                continue;
            }
            draft.items.push_back(paidBill(0).items.front());
            snapshot.drafts = {std::make_shared<const BillingDraft>(draft)};
            auto writing =
                store.saveDraftsAndKotLogs(snapshot.drafts, snapshot.persistenceRevision, {});
            // The next write passes this revision back to the store, so it has to follow each
            // write.
            snapshot.persistenceRevision = co_await writing;
            std::printf("line %lld %zu\n", static_cast<long long>(snapshot.persistenceRevision),
                        draft.items.size());
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "store_crash_child: %s\n", e.what());
        // Nothing awaits this task, so an escaping exception would stay inside it while the event
        // loop ran on. Exiting closes the pipe, which the test sees as an early end.
        std::exit(2);
    }
}

QCoro::Task<void> commitForever(BillingStoreService& store, bool restoreFirst) {
    try {
        auto loading = store.load(BillingStoreLoadScope::full);
        BillingStoreSnapshot snapshot = co_await loading;
        if (restoreFirst) {
            // Big enough to outgrow SQLite's page cache within the transaction.
            BillingStoreSnapshot backup;
            // Counts down so that the newest bill comes first, the order the insertions at the
            // front keep later.
            for (int n = kRestoredBills; n >= 1; --n) {
                backup.bills.push_back(std::make_shared<const BillingBill>(paidBill(n)));
            }
            backup.nextBillNumber = kRestoredBills + 1;
            std::printf("restoring\n");
            // The test waits for this line before it times its kill, so it must be out before the
            // save starts.
            std::fflush(stdout);
            auto restoring = store.save(std::move(backup), true);
            snapshot = co_await restoring;
            std::printf("restored %lld\n", static_cast<long long>(snapshot.persistenceRevision));
            std::fflush(stdout);
        }
        while (true) {
            const BillingBill bill = paidBill(snapshot.nextBillNumber);
            BillingProduct tea;
            tea.id = "tea";
            tea.name = "Tea";
            // Follows the bill number, so the product changes with each save too: bill 7 gives -7.
            tea.counterStock = -static_cast<double>(bill.billNumber);
            snapshot.bills.insert(snapshot.bills.begin(),
                                  std::make_shared<const BillingBill>(bill));
            snapshot.products = {std::make_shared<const BillingProduct>(tea)};
            snapshot.nextBillNumber += 1;
            auto saving = store.save(snapshot);
            snapshot = co_await saving;
            printSaved(bill, snapshot.persistenceRevision);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "store_crash_child: %s\n", e.what());
        std::exit(2);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool restore = argc == 3 && std::string(argv[2]) == "--restore";
    const bool lines = argc == 3 && std::string(argv[2]) == "--lines";
    if (argc != 2 && !restore && !lines) {
        std::fprintf(stderr, "usage: store_crash_child DATABASE [--restore|--lines]\n");
        return 64;
    }
    QCoreApplication app(argc, argv);
    const std::filesystem::path database = argv[1];
    SettingsStore settings(database.parent_path() / "settings.json");
    BillingStoreService store(settings);
    store.selectDatabasePath(database);
    // A QCoro task starts running when called and continues from the event loop after its first
    // suspension, so the store must be set up before this.
    auto run = lines ? writeLinesForever(store) : commitForever(store, restore);
    return app.exec();
}
