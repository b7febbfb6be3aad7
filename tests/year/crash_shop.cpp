#include "year/crash_shop.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <stdexcept>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/clock.h"
#include "core/timestamp.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/controller/billing_dashboard_records.h"
#include "dashboard/controller/dashboard_checkout.h"
#include "dashboard/controller/dashboard_service_ports.h"
#include "platform/settings_store.h"
#include "store/persistence/billing_backup_service.h"
#include "store/persistence/billing_store_service.h"

#include "support/event_loop.h"
#include "support/task_runner.h"
#include "support/unattended_dashboard_ports.h"

namespace lumbrisk::year {
namespace {

// Fixed ids, unlike the generated ones of purchases, let a later run on the same folder find these
// records instead of adding them twice.
constexpr const char* kProductId = "crash-tea";
constexpr const char* kSupplierId = "crash-supplier";
constexpr double kPrice = 20;

// The screen of a shop that never cancels: a message goes to standard error,
// where a failing run shows it; a question nobody scripted answers no.
class QuietUi final : public testing::NoDialogsDashboardUi, public CheckoutUiPort {
public:
    void showOverlayMessage(const std::string& text) override {
        std::fprintf(stderr, "overlay: %s\n", text.c_str());
    }

    // Every sale is paid in cash and saved without a print.
    QCoro::Task<std::optional<PaidPaymentChoice>> choosePaidPayment(PaidPaymentRequest) override {
        std::optional<PaidPaymentChoice> cash = PaidPaymentChoice{"cash", 0};
        co_return cash;
    }
    QCoro::Task<std::optional<PaymentSplit>> splitUpiPayment(UpiSplitRequest) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<CreditBillSelection>> selectCreditBill(CreditBillRequest) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<BillSaveAction>> confirmSaveBill(SaveBillConfirmation) override {
        co_return BillSaveAction::saveOnly;
    }
    QCoro::Task<void> showSavedPaidPrintFailure() override { co_return; }
};

// Each question is answered with an empty optional at once, so a task that asks one does not wait
// for a user.
class NoRecordDialogs final : public DashboardRecordDialogs {
public:
    QCoro::Task<std::optional<BillingPartyDeletionRequest>> askPartyDeletionRequest(
        BillingParty) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<BorrowerCollectionOption>> pickBorrowerForCollection(
        std::vector<BorrowerCollectionOption>) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<BillingCollection>> askCollection(BillingParty, double,
                                                                Timestamp) override {
        co_return std::nullopt;
    }
};

class NoGtcPrinter final : public DashboardGtcPrinter {
public:
    std::optional<std::string> selectedPrinterName() const override { return std::nullopt; }
    QCoro::Task<bool> printGtcSlip(std::string, std::optional<BillingPrintProfile>,
                                   std::vector<BillingGtcStockPrintRow>, std::string,
                                   BillingGtcTransfer, std::optional<std::string>) override {
        co_return false;
    }
};

// One object serves both interfaces, which is why the same events member goes into the dashboard's
// ports and into those of its records.
class NoEvents final : public DashboardUsageEvents, public DashboardUsagePort {
public:
    void track(std::string, std::string, std::optional<std::string>, Json) override {}
    void trackBillingMilestone(const std::string&) override {}
};

// Turns any outcome but stored into an exception. Call it before onAck: the throw then skips the
// acknowledgement, so a commit that was not stored is not reported.
void expectStored(const DashboardCommitResult& result, const char* what) {
    if (result.outcome != DashboardCommitResult::Outcome::stored) {
        throw std::runtime_error(std::string(what) + " not stored: " + result.message);
    }
}

}  // namespace

// Declared in the order they are made: each part is made over the ones above.
struct CrashShop::Parts {
    // Members are initialised in declaration order, whatever the order of this list, so
    // settingsStore must stay declared above the services and ports that take it.
    explicit Parts(const std::filesystem::path& folder)
        : settingsStore(folder / "settings" / "settings.json"),
          storeService(settingsStore),
          backups(settingsStore),
          store(storeService, backups),
          settings(settingsStore),
          printing(settingsStore) {
        // The path has to be chosen before run loads the store.
        storeService.selectDatabasePath(databasePath(folder));
    }

    SettingsStore settingsStore;
    BillingStoreService storeService;
    BillingBackupService backups;
    BillingStoreServicePort store;
    SettingsStorePort settings;
    SettingsPrintingPort printing;
    testing::NoStoreNameCloud cloud;
    NoEvents events;
    QuietUi ui;
    NoRecordDialogs dialogs;
    NoGtcPrinter printer;
    SystemClock clock;
    BillingRunState runState;
    // Null until the first run. It stays below the ports it is given because members are destroyed
    // in reverse order, so it would go before them.
    std::unique_ptr<BillingDashboardController> dashboard;
    BillingDashboardRecords* records = nullptr;  // the dashboard's child
    DashboardCheckout* checkout = nullptr;       // the dashboard's child
    // Seeded once by the constructor; a second run on the same object continues the sequence
    // rather than repeating it.
    std::mt19937_64 random;
};

// Only puts the path together; it creates neither folder nor file.
std::filesystem::path CrashShop::databasePath(const std::filesystem::path& folder) {
    return folder / "databases" / "lumbrisk_billing.db";
}

CrashShop::CrashShop(std::filesystem::path folder, std::uint64_t seed)
    : _parts(std::make_unique<Parts>(folder)) {
    _parts->random.seed(seed);
}

CrashShop::~CrashShop() {
    // The order matters: the dashboard and its children go first, the event loop then gets a turn
    // for what they left queued, and only then is the store closed. The close is run to its end
    // here, while the parts it needs still exist.
    _parts->dashboard.reset();
    testing::spinEventLoop();
    testing::run(_parts->storeService.close());
}

void CrashShop::run(int bills, const OnAck& onAck) {
    // Inside this method the using declaration makes run mean testing::run, which drives a task to
    // its end, and not CrashShop::run.
    Parts& p = *_parts;
    using testing::run;
    if (!p.dashboard) {
        // Made and loaded as the screen does it.
        p.dashboard = std::make_unique<BillingDashboardController>(DashboardPorts{
            p.store, p.settings, p.printing, p.cloud, p.events, p.ui, p.clock, p.runState});
        p.records = new BillingDashboardRecords(
            *p.dashboard, DashboardRecordPorts{p.dialogs, p.printer, p.events});
        CheckoutPrinting noPrinter;
        noPrinter.selectedPrinterName = [] { return std::optional<std::string>(); };
        noPrinter.printPaidBill = [](PaidBillPrintJob) -> QCoro::Task<bool> { co_return false; };
        p.checkout = new DashboardCheckout(*p.dashboard, p.ui, std::move(noPrinter));
        p.dashboard->_loadSlotSettings();
        run(p.dashboard->_loadBillingStore());
        // A failed load is kept in storeLoadError, so it has to be asked for after the task ends.
        if (p.dashboard->storeLoadError()) {
            throw std::runtime_error("store did not load: " + *p.dashboard->storeLoadError());
        }
        // The history may still be loading when the store's task has finished, so it gets its own
        // wait of up to 30 seconds.
        if (!testing::spinUntil([&] { return p.dashboard->historyLoaded(); },
                                std::chrono::seconds(30))) {
            throw std::runtime_error("the history did not load");
        }
    }
    BillingDashboardController& dashboard = *p.dashboard;

    // Looks the product up afresh on each call, so the stock check in the loop does not rely on a
    // pointer from before the last sale. Null while the product does not exist.
    const auto product = [&]() -> std::shared_ptr<const BillingProduct> {
        return p.records->_productById(kProductId);
    };
    bool hasSupplier = false;
    for (const auto& party : dashboard.storeSnapshot().parties) {
        hasSupplier = hasSupplier || party->id == kSupplierId;
    }
    if (!hasSupplier) {
        BillingParty supplier;
        supplier.id = kSupplierId;
        supplier.name = "Crash Supplier";
        supplier.type = "supplier";
        expectStored(run(p.records->_upsertParty(supplier)), "supplier");
        onAck("party", kSupplierId);
    }
    if (!product()) {
        BillingProduct tea;
        tea.id = kProductId;
        tea.name = "Crash Tea";
        tea.salePrice = kPrice;
        tea.purchasePrice = 12;
        expectStored(run(p.records->_upsertProduct(tea)), "product");
        onAck("product", kProductId);
    }

    // A run killed mid-sale may have left open bills: sell from a free slot.
    std::int64_t slot = 1;
    // With drafts in slots 1 and 2 and four slots in all, this stops at 3. The second condition
    // keeps the number within slotCount, so the search ends at the last slot at the latest.
    while (dashboard.drafts().find(slot) && slot < dashboard.slotCount()) {
        ++slot;
    }
    run(dashboard._selectSlot(slot));

    std::uniform_int_distribution<int> quantityOf(1, 3);
    for (int i = 0; i < bills; ++i) {
        const int quantity = quantityOf(p.random);
        // Buys before the sale when the counter cannot cover it: with 2 left and 3 wanted, 40 are
        // bought first; with 3 left and 3 wanted, the sale goes straight on.
        if (product()->counterStock < quantity) {
            BillingPurchaseItem line;
            line.lineId = BillingStoreService::newId();
            line.productId = kProductId;
            line.productName = "Crash Tea";
            line.quantity = 40;
            line.rate = 12;
            BillingPurchase purchase;
            purchase.id = BillingStoreService::newId();
            purchase.date = Timestamp::now();
            purchase.supplierId = kSupplierId;
            purchase.supplierName = "Crash Supplier";
            purchase.stockLocation = "counter";
            purchase.items = {line};
            // Paid in full, so the purchase leaves nothing owing to the supplier.
            purchase.paidAmount = line.total();
            const std::string id = purchase.id;
            expectStored(run(p.records->_savePurchase(purchase)), "purchase");
            onAck("purchase", id);
        }
        BillItemFields fields;
        fields.productId = kProductId;
        fields.productName = "Crash Tea";
        fields.unit = "pcs";
        fields.rate = kPrice;
        run(dashboard._addItemToSelectedSlot(BillItem::create(fields, quantity), "manual"));
        // Read before saving, because the saved bill is expected to take this number and the check
        // below compares against it.
        const std::int64_t number = dashboard.storeSnapshot().nextBillNumber;
        run(p.checkout->_saveSelectedBill("paid"));
        const auto& saved = dashboard.storeSnapshot().bills;
        // The save is judged by its effects: the bill at the front must carry the expected number
        // and the slot's draft must be gone. Testing for empty first keeps front from being called
        // on an empty list.
        if (saved.empty() || saved.front()->billNumber != number ||
            dashboard.drafts().find(dashboard.selectedSlot())) {
            throw std::runtime_error("bill " + std::to_string(number) + " was not saved");
        }
        onAck("bill", saved.front()->id);
    }
}

}  // namespace lumbrisk::year
