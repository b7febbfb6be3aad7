// Commits bills through the store service in an endless loop and prints one
// line per acknowledged save: "saved <bill id> <bill number> <revision>".
// The crash test kills it at random moments.

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <qcoro/qcorotask.h>

#include "platform/settings_store.h"
#include "store/billing_store_service.h"

namespace {

using namespace lumbrisk;

QCoro::Task<void> commitForever(BillingStoreService& store) {
    try {
        auto loading = store.load(BillingStoreLoadScope::full);
        BillingStoreSnapshot snapshot = co_await loading;
        while (true) {
            BillingBillItem item;
            item.productId = "tea";
            item.productName = "Tea";
            item.quantity = 2;
            item.rate = 15;
            BillingBill bill;
            bill.id = BillingStoreService::newId();
            bill.billNumber = snapshot.nextBillNumber;
            bill.createdAt = Timestamp::now();
            bill.items = {item};
            bill.subtotal = 30;
            bill.total = 30;
            bill.status = "paid";
            bill.cashPaid = 30;
            bill.paidAt = bill.createdAt;
            BillingProduct tea;
            tea.id = "tea";
            tea.name = "Tea";
            tea.counterStock = -static_cast<double>(bill.billNumber);
            snapshot.bills.insert(snapshot.bills.begin(),
                                  std::make_shared<const BillingBill>(bill));
            snapshot.products = {std::make_shared<const BillingProduct>(tea)};
            snapshot.nextBillNumber += 1;
            auto saving = store.save(snapshot);
            snapshot = co_await saving;
            std::printf("saved %s %lld %lld\n", bill.id.c_str(),
                        static_cast<long long>(bill.billNumber),
                        static_cast<long long>(snapshot.persistenceRevision));
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "store_crash_child: %s\n", e.what());
        std::exit(2);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: store_crash_child DATABASE\n");
        return 64;
    }
    QCoreApplication app(argc, argv);
    const std::filesystem::path database = argv[1];
    SettingsStore settings(database.parent_path() / "settings.json");
    BillingStoreService store(settings);
    store.selectDatabasePath(database);
    auto run = commitForever(store);
    return app.exec();
}
