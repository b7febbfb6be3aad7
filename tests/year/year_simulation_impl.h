#pragma once

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <random>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

#include <qcoro/qcorotask.h>

#include "billing/core/payment_dialog_rules.h"
#include "billing/core/sales_adjustment_models.h"
#include "billing/page/core/billing_entry_rules.h"
#include "core/clock.h"
#include "core/money.h"
#include "core/number_text.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/controller/billing_dashboard_records.h"
#include "dashboard/controller/dashboard_checkout.h"
#include "dashboard/controller/dashboard_record_ports.h"
#include "dashboard/controller/dashboard_sales_adjustments.h"
#include "dashboard/controller/dashboard_service_ports.h"
#include "dashboard/core/purchase_table_entry.h"
#include "dashboard/core/slot_layout.h"
#include "parties/core/party_forms.h"
#include "platform/settings_store.h"
#include "reports/core/report_action_forms.h"
#include "rules/billing_day_close_service.h"
#include "rules/purchase_settlement_service.h"
#include "store/persistence/billing_backup_service.h"
#include "store/persistence/billing_store_service.h"
#include "support/store_port_without_backups.h"
#include "support/task_runner.h"

#include "year/year_shop_ports.h"
#include "year/year_simulation.h"

// The year in play: its catalogue, its state and its steps.
namespace lumbrisk::year {

// One product of the catalogue the year is played with.
struct CatalogueEntry {
    std::string name;
    std::string category;
    double price = 0;
    double cost = 0;
    double taxRate = 0;
    bool taxIncluded = true;
    double counter = 0;
    double godown = 0;
};

inline const std::vector<CatalogueEntry>& packCatalogue() {
    static const std::vector<CatalogueEntry> entries = {
        {"Basmati Rice 1kg", "Grocery", 120, 95, 5, true, 400, 2000},
        {"Toor Dal 1kg", "Grocery", 160, 130, 5, true, 400, 2000},
        {"Sunflower Oil 1L", "Grocery", 185, 150, 5, false, 300, 1500},
        {"Sugar 1kg", "Grocery", 48, 40, 0, true, 500, 2500},
        {"Tea Powder 250g", "Beverages", 140, 110, 5, true, 300, 1500},
        {"Coffee 100g", "Beverages", 210, 170, 18, true, 200, 1000},
        {"Biscuits Pack", "Snacks", 30, 22, 18, true, 800, 3000},
        {"Namkeen 200g", "Snacks", 55, 40, 12, false, 500, 2500},
        {"Bath Soap", "Personal Care", 42, 30, 18, true, 600, 2500},
        {"Toothpaste 150g", "Personal Care", 95, 72, 18, true, 400, 1500},
        {"Detergent 1kg", "Household", 110, 85, 18, false, 300, 1500},
        {"Milk 1L", "Dairy", 60, 52, 0, true, 600, 2500},
    };
    return entries;
}

// A pack sold whole and poured by the peg, and a recipe item made of two
// stocked products.
inline constexpr const char* kPackName = "Whisky 750ml";
inline constexpr const char* kPegName = "Whisky Peg 30ml";
inline constexpr const char* kChaiName = "Masala Chai";

struct PlannedLine {
    std::string productId;
    std::int64_t quantity = 1;
};

struct YearSimulation::Impl {
    Impl(YearConfig c, std::filesystem::path folder)
        : config(c),
          folder(std::move(folder)),
          random(c.seed),
          clock(Timestamp::local(c.startYear, c.startMonth, c.startDay, 9, 0, 0).micros(),
                1'000'000'000),
          scopedClock(clock),
          settingsStore(std::make_unique<SettingsStore>(this->folder / "settings" /
                                                        SettingsStore::kFileName)),
          storeService(std::make_unique<BillingStoreService>(*settingsStore)),
          backups(std::make_unique<BillingBackupService>(*settingsStore)),
          store(*storeService, *backups),
          settings(*settingsStore),
          printing(*settingsStore) {
        counter.newId = [this] { return store.newId(); };
        storeService->selectDatabasePath(databasePath());
    }

    ~Impl() {
        dashboard.reset();
        spin();
        try {
            settle(storeService->close());
        } catch (...) {
            // Closing only releases the handle; every commit already stands.
        }
    }

    std::filesystem::path databasePath() const {
        return folder / "databases" / "lumbrisk_billing.db";
    }

    static void spin(int rounds = 5) {
        for (int i = 0; i < rounds; ++i) {
            QEventLoop loop;
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }

    Timestamp dayAt(int day, int hour, int minute = 0) const {
        const DateTimeFields first =
            Timestamp::local(config.startYear, config.startMonth, config.startDay).fields();
        return Timestamp::local(first.year, first.month, first.day + day, hour, minute);
    }

    double uniform() { return std::uniform_real_distribution<double>(0, 1)(random); }
    std::size_t pick(std::size_t size) {
        return std::uniform_int_distribution<std::size_t>(0, size - 1)(random);
    }
    std::int64_t between(std::int64_t low, std::int64_t high) {
        return std::uniform_int_distribution<std::int64_t>(low, high)(random);
    }

    const BillingStoreSnapshot& snapshot() const { return dashboard->storeSnapshot(); }

    std::shared_ptr<const BillingProduct> product(const std::string& id) const {
        for (const auto& p : snapshot().products) {
            if (p && p->id == id) {
                return p;
            }
        }
        throw std::logic_error("The catalogue lost product " + id + ".");
    }

    [[noreturn]] void fail(const std::string& step) const {
        std::string text = "Day " + std::to_string(currentDay + 1) + ", " + step + ": not stored";
        if (!counter.lastMessage.empty()) {
            text += " (the screen said \"" + counter.lastMessage + "\")";
        }
        for (const auto& dialog : counter.unexpected) {
            text += "; unexpected " + dialog;
        }
        throw std::runtime_error(text);
    }

    void acknowledge(std::string kind, std::string id) {
        counts.draftWrites = store.draftWrites;  // so far, for whoever watches
        if (onAck) {
            onAck(YearAck{std::move(kind), std::move(id)});
        }
    }

    // ---- The store before the year, and the days (year_simulation.cpp)

    void seedStore();
    void openDashboard();
    void closeDay();
    void moveToDay(int day);
    void playDay(int day);
    void play();

    // The records a list gained in front since the last close. The year
    // never dates a record before the day it is made on, so these hold every
    // record of the day.
    template <typename R>
    static std::vector<const R*> sinceLastClose(const RecordList<R>& list, std::size_t& closed) {
        std::vector<const R*> added;
        for (std::size_t i = 0; i + closed < list.size(); ++i) {
            added.push_back(list[i].get());
        }
        closed = list.size();
        return added;
    }

    enum class Step {
        bill,
        sale_return,
        exchange,
        purchase,
        transfer,
        collection,
        payment,
        purchase_return
    };

    // ---- The counter (year_simulation_sales.cpp)

    void selectSlot(std::int64_t slot);
    void addLine(const BillingProduct& p, std::int64_t quantity, EntrySlotMode mode, double rate);
    void sellBill();
    // A bill sold earlier this year, drawn from the most recent ones.
    std::shared_ptr<const BillingBill> recentBill(bool paidOnly);
    void returnGoods(bool exchange);
    void collect();

    // ---- Supply (year_simulation_supply.cpp)

    std::vector<BillingParty> suppliers() const;
    // Stocked products, those with the least stock (`where`) first.
    std::vector<std::shared_ptr<const BillingProduct>> leastStocked(
        const std::function<double(const BillingProduct&)>& where) const;
    // Stock the shop keeps of a product: a week or so of sales in all, a
    // day or two at the counter.
    double stockTarget() const { return 8.0 * config.billsPerDay; }
    double counterTarget() const { return 1.0 * config.billsPerDay; }
    void buyStock();
    void moveToCounter();
    void paySupplier();
    void returnToSupplier();

    YearConfig config;
    std::filesystem::path folder;
    std::mt19937_64 random;
    ManualClock clock;
    ScopedClock scopedClock;
    std::unique_ptr<SettingsStore> settingsStore;
    std::unique_ptr<BillingStoreService> storeService;
    std::unique_ptr<BillingBackupService> backups;
    testing::StorePortWithoutBackups store;
    SettingsStorePort settings;
    SettingsPrintingPort printing;
    NoCloud cloud;
    NoUsage usage;
    ScriptedCounter counter;
    BillingRunState runState;
    std::unique_ptr<BillingDashboardController> dashboard;
    // The dashboard's children.
    DashboardCheckout* checkout = nullptr;
    BillingDashboardRecords* records = nullptr;
    DashboardSalesAdjustments* adjustments = nullptr;

    std::vector<std::string> packIds;           // stocked products, the bar's pack last
    std::vector<std::string> sellableIds;       // packs, the peg and the chai
    std::map<std::string, double> invoiceRate;  // stocked product id -> supplier's rate
    std::map<std::string, OpeningStock> opening;
    YearCounts counts;
    int currentDay = 0;
    int returnsPlayed = 0;
    std::array<std::size_t, 7> closedSizes{};  // list sizes at the last day close
    std::function<void(const YearAck&)> onAck;
};

}  // namespace lumbrisk::year
