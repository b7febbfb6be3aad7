// What one redraw of Billing Mode costs after a change, each figure beside a
// same-run baseline:
//   (a) the slot boards after a line was added to one slot's draft: the
//       desktop board of 60 slots with 60 open bills, beside the same change
//       with 2 open bills and beside a board of 2 slots; the compact strip
//       (every slot in one row) the same way;
//   (b) the alert count of the app bar with 100k products and 20 open bills,
//       read on a redraw with nothing changed, first in a fresh Billing Mode,
//       after a line was added to an open bill and after a saved bill
//       changed products' stock, beside a bare walk of the catalogue counting
//       the products under their counter minimum.
// Runs five times each, interleaved; the ratios of the medians are printed
// at the end. Built, not run, by the test script.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_catalogue.h"
#include "bench_support.h"
#include "billing/core/bill_draft.h"
#include "billing/core/slot_board_model.h"
#include "billing/views/slot_boards.h"
#include "core/clock.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/controller/dashboard_checkout.h"
#include "dashboard/controller/dashboard_service_ports.h"
#include "platform/settings_store.h"

#include "support/task_runner.h"
#include "support/unattended_dashboard_ports.h"

namespace lumbrisk {
namespace {

// ---- (a) slot boards

BillItemRef benchLine(int n) {
    // For n = 1 this gives id "p-1", rate 41 and second argument 2; for n = 3, rate 43 and second
    // argument 1. Ids differ for each n, so merging these lines into a draft keeps them apart.
    BillItemFields fields;
    fields.productId = "p-" + std::to_string(n);
    fields.productName = "Dish " + std::to_string(n);
    fields.unit = "plate";
    fields.rate = 40 + n;
    return BillItem::create(std::move(fields), 1 + n % 3);
}

// `slotCount` slots, the first `open` holding three lines each; slot 1 holds a
// fourth line `withAdded`.
SlotBoardValues boardValues(int slotCount, int open, bool withAdded) {
    // The lines are created once and reused for each set of values, so drafts on different boards
    // refer to the same items.
    static const std::vector<BillItemRef> lines{benchLine(1), benchLine(2), benchLine(3)};
    static const BillItemRef added = benchLine(4);
    SlotBoardValues v;
    v.slotCount = slotCount;
    v.selectedSlot = 1;
    v.preset = "restaurant";
    v.dateText = "05 Mar 2025";
    // Slots above `open` get no entry in drafts at all: with 60 slots and 2 open, slots 3 to 60
    // are simply absent. `open` should not exceed `slotCount`.
    for (int slot = 1; slot <= open; ++slot) {
        BillDraft draft(slot);
        for (const BillItemRef& line : lines) {
            draft.mergeItem(line);
        }
        // This line is the sole difference between the two drafts sets, so switching between them
        // is a change in one slot.
        if (slot == 1 && withAdded) {
            draft.mergeItem(added);
        }
        v.drafts.set(slot, std::move(draft));
    }
    // Derived from the finished drafts, so it has to follow the loop; counting earlier would miss
    // the slots still to be added.
    v.counts = SlotBoardModel::counts(v.drafts);
    return v;
}

// Switches one shown board back and forth between two prepared states and times the update, with
// layout and paint, for each switch. The board type is a parameter, so both boards go through
// identical steps.
template <typename Board>
void runBoardChange(benchmark::State& state, int slotCount, int open, QSize size) {
    Board board(SlotBoardCallbacks{});
    // Both states are built before the loop, so creating drafts and counts is not part of the
    // redraw time.
    const SlotBoardValues before = boardValues(slotCount, open, false);
    const SlotBoardValues after = boardValues(slotCount, open, true);
    board.resize(size);
    board.setValues(before);
    board.show();
    // The first layout and paint of the whole board happen here, before timing; the loop then sees
    // only updates to a board already on screen.
    QApplication::processEvents();
    bool added = false;
    for (auto _ : state) {
        // Odd passes add the fourth line and even passes take it away. Setting the same values
        // twice in a row could leave the board nothing to redraw.
        added = !added;
        board.setValues(added ? after : before);
        // Laid out and painted, as the next frame shows it.
        QApplication::processEvents();
    }
}

void BM_a_Desktop_Open60(benchmark::State& s) {
    // All 60 slots hold a bill; this is the measured side of both desktop ratios.
    runBoardChange<DesktopSlotBoard>(s, 60, 60, {900, 700});
}
void BM_a_Desktop_Open2(benchmark::State& s) {
    // Same board size with 58 empty slots, so a difference from the full board comes from the
    // number of open bills.
    runBoardChange<DesktopSlotBoard>(s, 60, 2, {900, 700});
}
void BM_a_Desktop_Slots2(benchmark::State& s) {
    // Same window with just two slots, so a difference from the full board shows what the other 58
    // slots cost.
    runBoardChange<DesktopSlotBoard>(s, 2, 2, {900, 700});
}
void BM_a_Compact_Open60(benchmark::State& s) {
    // A wide, low window for the single row of slots; the open-2 variant uses the same size, so
    // only the bills differ.
    runBoardChange<CompactSlotBoard>(s, 60, 60, {1000, 150});
}
void BM_a_Compact_Open2(benchmark::State& s) {
    runBoardChange<CompactSlotBoard>(s, 60, 2, {1000, 150});
}

// ---- (b) alert count

constexpr std::size_t kProducts = 100000;
// With three lines per bill, the alert count has 60 open lines to consider when the fixture is
// ready.
constexpr int kOpenBills = 20;

class NoUsage final : public DashboardUsagePort {
public:
    void trackBillingMilestone(const std::string&) override {}
};

// Each question is answered at once with no choice, so building and using a checkout here can
// never wait for a person.
class NoCheckoutDialogs final : public CheckoutUiPort {
public:
    QCoro::Task<std::optional<PaidPaymentChoice>> choosePaidPayment(PaidPaymentRequest) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<PaymentSplit>> splitUpiPayment(UpiSplitRequest) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<CreditBillSelection>> selectCreditBill(CreditBillRequest) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<BillSaveAction>> confirmSaveBill(SaveBillConfirmation) override {
        co_return std::nullopt;
    }
    QCoro::Task<void> showSavedPaidPrintFailure() override { co_return; }
};

// The store in memory: every write is taken and raises the revision.
class MemoryStore final : public DashboardStorePort {
public:
    // Public so that the fixture can fill it directly before the dashboard loads from it.
    BillingStoreSnapshot stored;
    // The scope is ignored: an essential load hands back the whole snapshot too. The caller gets a
    // copy, so later writes to the store do not change what it holds.
    QCoro::Task<BillingStoreSnapshot> load(BillingStoreLoadScope) override {
        BillingStoreSnapshot copy = stored;
        co_return copy;
    }
    QCoro::Task<BillingStoreSnapshot> save(BillingStoreSnapshot snapshot) override {
        // The new revision counts on from the stored one and not from the number in the incoming
        // snapshot: with 7 stored, the result carries 8 whatever was passed in.
        snapshot.persistenceRevision = stored.persistenceRevision + 1;
        stored = snapshot;
        co_return snapshot;
    }
    // The expected revision is not compared, so a write is taken whatever revision the caller
    // holds. Only the drafts are replaced; the other stored records stay as they are.
    QCoro::Task<std::int64_t> saveDraftsAndKotLogs(RecordList<BillingDraft> drafts, std::int64_t,
                                                   RecordList<BillingKotCancelLog>) override {
        stored.drafts = std::move(drafts);
        const std::int64_t revision = ++stored.persistenceRevision;
        co_return revision;
    }
    QCoro::Task<DayClosesAndShifts> loadDayClosesAndStaffShifts() override {
        DayClosesAndShifts copy{stored.dayCloses, stored.staffShifts};
        co_return copy;
    }
    // Counts up from the start value, so ids are distinct within one run of the program; the first
    // is "1800000000000001".
    std::string newId() override { return std::to_string(++_ids); }
    QCoro::Task<void> createDailyAutoBackupIfNeeded(BillingStoreSnapshot) override { co_return; }
    QCoro::Task<std::optional<std::string>> latestAutoBackupPath() override {
        co_return std::nullopt;
    }

private:
    std::int64_t _ids = 1800000000000000;
};

// The ports are declared before the dashboard that is built from them, so they are ready when it
// is created and are destroyed after it.
struct AlertFixture {
    QTemporaryDir dir;
    SettingsStore settings{std::filesystem::path(dir.path().toStdString()) / "settings.json"};
    SettingsStorePort settingsPort{settings};
    SettingsPrintingPort printing{settings};
    MemoryStore store;
    testing::NoStoreNameCloud cloud;
    NoUsage usage;
    testing::NoDialogsDashboardUi ui;
    SystemClock clock;
    BillingRunState run;
    NoCheckoutDialogs dialogs;
    std::unique_ptr<BillingDashboardController> dashboard;
    DashboardCheckout* checkout = nullptr;
    // The starting records, indexed by position. The benchmarks pick products from here by number;
    // later stock changes go into the dashboard's list and not into this one.
    std::vector<std::shared_ptr<const BillingProduct>> catalogue;

    AlertFixture() {
        catalogue = benchCatalogueProducts(kProducts);
        for (std::size_t i = 0; i < catalogue.size(); ++i) {
            // Catalogue records are shared as const, so each is copied, adjusted and put back in
            // place of the original.
            auto product = std::make_shared<BillingProduct>(*catalogue[i]);
            // Some products watched at the counter, some in the godown.
            if (i % 40 == 0) {
                // Multiples of 40 give 2500 of the 100000 products a counter minimum.
                product->counterMinimumStock = 60;
            }
            if (i % 90 == 0) {
                // Multiples of 90 give 1112 products a godown minimum. Positions divisible by 360
                // get both, 278 in all, so the two groups overlap.
                product->godownMinimumStock = 5;
            }
            catalogue[i] = product;
            store.stored.products.push_back(product);
        }
        for (int slot = 1; slot <= kOpenBills; ++slot) {
            BillDraft draft(slot);
            for (int k = 0; k < 3; ++k) {
                // Spreads the lines over the catalogue: slot 1 takes products 997, 1010 and 1023,
                // slot 20 takes 19940, 19953 and 19966. The highest index stays far below the
                // catalogue size.
                draft.addItem(lineOf(*catalogue[static_cast<std::size_t>(slot * 997 + k * 13)]),
                              "manual");
            }
            store.stored.drafts.push_back(
                std::make_shared<const BillingDraft>(draft.toStoredDraft()));
        }
        dashboard = std::make_unique<BillingDashboardController>(
            DashboardPorts{store, settingsPort, printing, cloud, usage, ui, clock, run});
        dashboard->_loadSlotSettings();
        // The store must be full by now, because the dashboard receives its products and drafts
        // through this load.
        testing::run(dashboard->_loadBillingStore());
        // The history load ends before any benchmark starts, so it cannot change the dashboard in
        // the middle of a measurement.
        while (dashboard->historyLoading()) {
            QEventLoop loop;
            QTimer::singleShot(2, &loop, &QEventLoop::quit);
            loop.exec();
        }
        checkout = new DashboardCheckout(*dashboard, dialogs, CheckoutPrinting{});
    }

    // Makes a bill line from the product's own id, name, unit and sale price, so open lines refer
    // to products that are in the catalogue.
    static BillItemRef lineOf(const BillingProduct& product) {
        BillItemFields fields;
        fields.productId = product.id;
        fields.productName = product.name;
        fields.unit = product.unit;
        fields.rate = product.salePrice;
        return BillItem::create(std::move(fields), 1);
    }
};

// Set in main before the benchmarks run, which have no other way to reach the fixture.
AlertFixture* gAlerts = nullptr;

void BM_b_AlertCount_Redraw(benchmark::State& state) {
    std::size_t count = 0;
    for (auto _ : state) {
        // Reads the long-lived checkout without touching the dashboard. The two change benchmarks
        // end each pass with a count on this same checkout, so a run after one of them starts with
        // that change already counted.
        count = gAlerts->checkout->_billingAlertCount();
        benchmark::DoNotOptimize(count);
    }
}

// The first count of a fresh Billing Mode, with the open bills restored.
void BM_b_AlertCount_First(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // A new checkout over the same dashboard has not counted before, while products and open
        // bills are already loaded. Building it happens with the clock stopped.
        auto fresh = std::make_unique<DashboardCheckout>(*gAlerts->dashboard, gAlerts->dialogs,
                                                         CheckoutPrinting{});
        state.ResumeTiming();
        benchmark::DoNotOptimize(fresh->_billingAlertCount());
        state.PauseTiming();
        // Destroyed before timing resumes, so its teardown is not charged to the count.
        fresh.reset();
        state.ResumeTiming();
    }
}

void BM_b_AlertCount_AfterLineAdded(benchmark::State& state) {
    BillingDashboardController& dashboard = *gAlerts->dashboard;
    // Adds go to the selected slot, so slot 1 is chosen once, before the timed loop.
    testing::run(dashboard._selectSlot(1));
    std::size_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Steps through the catalogue by 7: products 0, 7, 14 and so on, with the remainder
        // keeping the index in range. The counter starts again at 0 in each run.
        const BillItemRef line = AlertFixture::lineOf(*gAlerts->catalogue[n++ * 7 % kProducts]);
        // The add itself runs with the clock stopped; only the count that follows is measured.
        testing::run(dashboard._addItemToSelectedSlot(line, "manual"));
        state.ResumeTiming();
        benchmark::DoNotOptimize(gAlerts->checkout->_billingAlertCount());
    }
}

void BM_b_AlertCount_AfterStockChanged(benchmark::State& state) {
    BillingDashboardController& dashboard = *gAlerts->dashboard;
    std::size_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A saved bill takes stock of three products.
        BillingStoreSnapshot::Changes changes;
        // A separate list to edit; the dashboard keeps its own until the save below installs this
        // one.
        RecordList<BillingProduct> products = dashboard.storeSnapshot().products;
        for (int k = 0; k < 3; ++k) {
            // The counter runs on over the three products and over the passes: 0, 4099, 8198, then
            // 12297. After 25 steps it wraps, 102475 becoming 2475. 4099 shares no factor with
            // 100000, so no product repeats within a run.
            const std::size_t at = (n++ * 4099) % kProducts;
            // The old record may still be held elsewhere, so the stock is lowered in a copy and
            // the list entry is pointed at that.
            auto sold = std::make_shared<BillingProduct>(*products[at]);
            sold->counterStock -= 1;
            products[at] = std::move(sold);
        }
        changes.products = std::move(products);
        // Only the products differ from the current snapshot. The save ends in MemoryStore, so no
        // disk write is involved, and it finishes before the clock restarts.
        testing::run(
            dashboard._saveBillingStore(dashboard.storeSnapshot().copyWith(std::move(changes))));
        state.ResumeTiming();
        benchmark::DoNotOptimize(gAlerts->checkout->_billingAlertCount());
    }
}

// The plain count over the catalogue, without the open bills.
void BM_b_AlertCount_BareWalk(benchmark::State& state) {
    const RecordList<BillingProduct>& products = gAlerts->dashboard->storeSnapshot().products;
    for (auto _ : state) {
        std::size_t count = 0;
        for (const std::shared_ptr<const BillingProduct>& product : products) {
            // A minimum of 0 means the product is not watched. The comparison is strict: with a
            // minimum of 60, a stock of 59 counts and a stock of 60 does not.
            count += product->counterMinimumStock > 0 &&
                             product->counterStock < product->counterMinimumStock
                         ? 1
                         : 0;
        }
        // Marks the result as used, so the optimizer cannot drop the walk.
        benchmark::DoNotOptimize(count);
    }
}

}  // namespace
}  // namespace lumbrisk

int main(int argc, char** argv) {
    using namespace lumbrisk;
    // Qt reads this while the application object is constructed, so it has to be set first. The
    // boards then paint into memory and need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A full QApplication, because the slot boards are widgets.
    QApplication app(argc, argv);
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    // Goes in front of the caller's arguments, so a value given on the command line for the same
    // flag is read later and takes effect.
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    std::fprintf(stderr, "Preparing 100k products and %d open bills...\n", kOpenBills);
    // Created after the application, since its constructor already runs event loops and timers.
    AlertFixture alerts;
    gAlerts = &alerts;

    const auto add = [](const char* name, void (*fn)(benchmark::State&), int iterations) {
        asMedian(benchmark::RegisterBenchmark(name, fn), iterations);
    };
    // One board change is short, so many are timed per run; an even number gives as many added
    // lines as removed ones.
    add("a_DesktopBoard/open60", BM_a_Desktop_Open60, 2000);
    add("a_DesktopBoard/open2", BM_a_Desktop_Open2, 2000);
    add("a_DesktopBoard/slots2", BM_a_Desktop_Slots2, 2000);
    add("a_CompactStrip/open60", BM_a_Compact_Open60, 2000);
    add("a_CompactStrip/open2", BM_a_Compact_Open2, 2000);
    add("b_AlertCount/redraw", BM_b_AlertCount_Redraw, 20);
    // Fewer passes than the other counts, as each one builds and destroys a whole checkout around
    // the timed call.
    add("b_AlertCount/first", BM_b_AlertCount_First, 5);
    add("b_AlertCount/lineAdded", BM_b_AlertCount_AfterLineAdded, 20);
    add("b_AlertCount/stockChanged", BM_b_AlertCount_AfterStockChanged, 20);
    add("b_AlertCount/bareWalk", BM_b_AlertCount_BareWalk, 20);

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nMedians of 5 runs (ms):\n");
    // Both names have to match registered ones exactly. A pair with a missing or zero median
    // prints nothing, which also avoids dividing by zero.
    const auto ratio = [&](const char* measured, const char* baseline) {
        const double m = reporter.medianOf(measured);
        const double b = reporter.medianOf(baseline);
        if (m > 0 && b > 0) {
            std::printf("%-26s %9.4f  %-26s %9.4f  ratio %.2fx\n", measured, m, baseline, b, m / b);
        }
    };
    // A ratio near 1 means that a change in one slot costs about the same however many bills are
    // open.
    ratio("a_DesktopBoard/open60", "a_DesktopBoard/open2");
    ratio("a_DesktopBoard/open60", "a_DesktopBoard/slots2");
    ratio("a_CompactStrip/open60", "a_CompactStrip/open2");
    // The four count ratios share one baseline, so they can be compared with each other directly.
    ratio("b_AlertCount/redraw", "b_AlertCount/bareWalk");
    ratio("b_AlertCount/first", "b_AlertCount/bareWalk");
    ratio("b_AlertCount/lineAdded", "b_AlertCount/bareWalk");
    ratio("b_AlertCount/stockChanged", "b_AlertCount/bareWalk");
    benchmark::Shutdown();
    alerts.dashboard.reset();
    return 0;
}
