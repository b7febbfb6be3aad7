// The Billing page at the counter: the page widget over its controller and
// the real dashboard controller, on a 1366 x 768 window under offscreen Qt,
// with 10k products and the store on a SQLite file. Times are the UI
// thread's own CPU time (what a cashier waits for on a quiet machine, and
// steady under load); the wall time is printed beside it.
//  scan: a barcode typed into the product field, then Enter, timed from the
//    Enter until the new line's tile has been painted; with 1, 30 (more than
//    the list shows) and 300 lines on the bill before the scan (the new line
//    is taken off again, untimed). Baseline: the bare dashboard add of the same line (its draft
//    write included) without a page.
//  keystroke: one digit of a barcode typed into the product field until the
//    window has been painted; with 1, 30 and 300 lines. Baseline: the same
//    digit typed into a plain line edit on the same window, without the
//    page.
//  burst: ten barcodes as a scanner sends them (keys 2 ms apart, Enter, the
//    next code at once) while every store write takes 50 ms more; how many
//    lines landed and whether in scan order.
//  question: a product's code and Enter with the quantity 1500 entered, timed
//    from the Enter until "Confirm large quantity" is painted: typed by hand
//    (a key every 120 ms) and scanned (keys at once). Baseline: the same
//    question shown directly, until painted.
// Targets: a scan within 25 ms, and 300 lines within 1.2x of 1 line; past a
// screenful (30 lines), no growth at all.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <qcoro/qcorotimer.h>

#include "async/detach.h"
#include "bench_catalogue.h"
#include "billing/page/views/billing_page.h"
#include "billing/page/views/billing_quantity_confirmation.h"
#include "billing/views/current_bill_panel.h"
#include "core/clock.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/controller/dashboard_service_ports.h"
#include "dashboard/kit/shell_context.h"
#include "platform/settings_store.h"
#include "startup/entry/app_services.h"
#include "store/persistence/billing_store_service.h"
#include "ui/widgets/theme.h"

#include "support/event_loop.h"
#include "support/scoped_home.h"
#include "support/task_runner.h"

namespace lumbrisk {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kProducts = 10000;
// Also the index of the first scanned product: `coded[0]` to `coded[299]` fill the bills, and
// scans start at `coded[300]`.
constexpr std::size_t kLongBill = 300;
// More lines than the list shows at once: beyond it, a line more should
// cost nothing more.
constexpr std::size_t kScreenfulBill = 30;
// Each scan takes the next product without a bounds check, so 300 plus this count must stay within
// `coded`.
constexpr int kScans = 25;
constexpr int kBurst = 10;
// Slots of the bills the figures start from.
constexpr std::int64_t kShortSlot = 1;
constexpr std::int64_t kLongSlot = 2;
constexpr std::int64_t kScreenfulSlot = 4;
// No draft is stored for this slot, so the burst starts on an empty bill; it clears the slot
// again, and the question uses it after that.
constexpr std::int64_t kBurstSlot = 3;

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The real store, each write held back by `writeDelay`; no daily backup
// (the backup benchmarks measure it).
class SlowedStorePort final : public DashboardStorePort {
public:
    // The fixture hands this port to the dashboard, while it fills the store directly, past the
    // delay.
    SlowedStorePort(BillingStoreService& store, BillingBackupService& backups)
        : _inner(store, backups) {}
    QCoro::Task<BillingStoreSnapshot> load(BillingStoreLoadScope scope) override {
        return _inner.load(scope);
    }
    // The snapshot is taken by value, so it lives in the coroutine's own frame during the pause
    // and can be moved into the real save afterwards.
    QCoro::Task<BillingStoreSnapshot> save(BillingStoreSnapshot snapshot) override {
        auto held = hold();
        co_await held;
        auto saving = _inner.save(std::move(snapshot));
        BillingStoreSnapshot saved = co_await saving;
        co_return saved;
    }
    // Held back in the same way as a full save, so both kinds of write slow down during the burst.
    QCoro::Task<std::int64_t> saveDraftsAndKotLogs(RecordList<BillingDraft> drafts,
                                                   std::int64_t revision,
                                                   RecordList<BillingKotCancelLog> logs) override {
        auto held = hold();
        co_await held;
        auto saving = _inner.saveDraftsAndKotLogs(std::move(drafts), revision, std::move(logs));
        const std::int64_t next = co_await saving;
        co_return next;
    }
    QCoro::Task<DayClosesAndShifts> loadDayClosesAndStaffShifts() override {
        return _inner.loadDayClosesAndStaffShifts();
    }
    std::string newId() override { return _inner.newId(); }
    QCoro::Task<void> createDailyAutoBackupIfNeeded(BillingStoreSnapshot) override { co_return; }
    QCoro::Task<std::optional<std::string>> latestAutoBackupPath() override {
        std::optional<std::string> none;
        co_return none;
    }

    // Read when a write begins, so it can be changed between benchmarks; a write already pausing
    // keeps the delay it started with.
    std::chrono::milliseconds writeDelay{0};

private:
    // Sleeps on a timer rather than blocking the thread, so the event loop goes on taking keys and
    // painting meanwhile. With a delay of 0 no timer is started.
    QCoro::Task<void> hold() {
        if (writeDelay.count() > 0) {
            auto sleeping = QCoro::sleepFor(writeDelay);
            co_await sleeping;
        }
    }
    BillingStoreServicePort _inner;
};

class NoCloud final : public DashboardCloudPort {
public:
    QCoro::Task<std::optional<std::string>> storeName() override {
        std::optional<std::string> name = "Corner Shop";
        co_return name;
    }
};

class NoUsage final : public DashboardUsagePort {
public:
    void trackBillingMilestone(const std::string&) override {}
};

// Messages are counted; no dialog is expected.
class QuietUi final : public DashboardUiPort {
public:
    void showOverlayMessage(const std::string&) override { ++messages; }
    void showSnackBar(const std::string&) override { ++messages; }
    // This and the questions below are answered at once as declined, with false or an empty
    // optional, so no coroutine is left waiting for a person.
    QCoro::Task<bool> askAdminPin(AdminPinRequest) override { co_return false; }
    QCoro::Task<std::optional<Timestamp>> pickBillingDate(BillingDatePickerRequest) override {
        std::optional<Timestamp> none;
        co_return none;
    }
    QCoro::Task<std::optional<std::string>> askSlotName(SlotRenameRequest) override {
        std::optional<std::string> none;
        co_return none;
    }
    QCoro::Task<std::optional<std::int64_t>> pickSlotTarget(SlotTargetRequest) override {
        std::optional<std::int64_t> none;
        co_return none;
    }
    QCoro::Task<bool> confirm(ConfirmRequest) override { co_return false; }
    QCoro::Task<std::optional<ItemDiscountAnswer>> editItemDiscount(ItemDiscountRequest) override {
        std::optional<ItemDiscountAnswer> none;
        co_return none;
    }
    QCoro::Task<std::optional<SlotSettingsAnswer>> editSlotSettings(SlotSettingsRequest) override {
        std::optional<SlotSettingsAnswer> none;
        co_return none;
    }
    int messages = 0;
};

// Ends an event loop once a widget that `match` accepts has been painted;
// the loop returns after the whole paint pass.
class PaintWatch : public QObject {
public:
    // Installed on the application, so the filter sees paints of widgets that do not exist yet,
    // such as the tile a scan will create.
    explicit PaintWatch(std::function<bool(QObject*)> match) : _match(std::move(match)) {
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    // Whether the paint came within 10 s.
    bool wait() {
        // The paint may have come between construction and this call; entering the loop then would
        // only run into the time limit.
        if (!_seen) {
            QEventLoop loop;
            _loop = &loop;
            QTimer guard;
            guard.setSingleShot(true);
            QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
            guard.start(10000);
            loop.exec();
            // The loop ends with this block. After a timeout `_seen` is still false, so a late
            // paint would otherwise call quit on a destroyed loop.
            _loop = nullptr;
        }
        return _seen;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The event type is tested first, so `_match` is not run for the many other events. The
        // filter sees the event before the widget paints, and quit only asks the loop to end once
        // control is back in it.
        if (event->type() == QEvent::Paint && !_seen && _match(watched)) {
            _seen = true;
            if (_loop) {
                _loop->quit();
            }
        }
        // The event is passed on, as swallowing it would leave the widget unpainted.
        return false;
    }

private:
    std::function<bool(QObject*)> _match;
    bool _seen = false;
    QEventLoop* _loop = nullptr;
};

// A line of quantity 1, used both for the stored bills and for the baseline's adds, so both carry
// the same fields.
BillItemRef lineOf(const BillingProduct& product) {
    BillItemFields fields;
    fields.productId = product.id;
    fields.productName = product.name;
    fields.category = product.category;
    fields.unit = product.unit;
    fields.rate = product.salePrice;
    return BillItem::create(std::move(fields), 1);
}

std::shared_ptr<const BillingDraft> storedDraftOf(std::int64_t slot,
                                                  const std::vector<BillingProductRef>& products) {
    BillDraft draft(slot);
    for (const auto& product : products) {
        draft.mergeItem(lineOf(*product));
    }
    return std::make_shared<const BillingDraft>(draft.toStoredDraft());
}

// The two lists grow together in record(), one entry each per measured iteration, but their
// medians are taken separately.
struct Samples {
    std::vector<double> cpu;
    std::vector<double> wall;
};

// Takes a copy, so sorting leaves the samples in the order they were measured. For an even count
// it answers the upper of the two middle values: 26 samples give index 13, the fourteenth
// smallest.
double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One shop shared by every benchmark: its files, the dashboard over them, and a window that holds
// a page only while one is open. Benchmarks must leave the bills as they found them, since the
// next one counts on their line numbers.
struct Fixture {
    // Declared first, so that `root` can be built from it and the folder is removed after the
    // other members are gone.
    QTemporaryDir dir;
    std::filesystem::path root = dir.path().toStdString();
    testing::ScopedHome home{root / "home"};
    std::unique_ptr<AppServices> services;
    std::unique_ptr<SlowedStorePort> store;
    std::unique_ptr<SettingsStorePort> settings;
    std::unique_ptr<SettingsPrintingPort> printing;
    NoCloud cloud;
    NoUsage usage;
    QuietUi ui;
    BillingRunState run;
    std::unique_ptr<BillingDashboardController> dashboard;
    std::unique_ptr<ShellContext> context;
    std::unique_ptr<QWidget> host;
    // Turns null by itself when the page is deleted, which is how openPage and closePage know
    // whether there is one.
    QPointer<BillingPage> page;
    // Products with a barcode and a name of their own: the bills' lines
    // first, then the scanned ones.
    std::vector<BillingProductRef> coded;
    RecordList<BillingProduct> catalogue;
    // Keyed by the names figure() builds, or "question/" and a kind; printSummary looks them up by
    // the same names.
    std::map<std::string, Samples> samples;

    Fixture() {
        std::filesystem::create_directories(root / "settings");
        // Written before AppServices is given the folder, so the flag is in place from the first
        // read.
        std::ofstream(root / "settings" / SettingsStore::kFileName, std::ios::binary)
            << R"({"billingGuideToggleIntroShown":true})";
        services = std::make_unique<AppServices>(root / "settings");
        AppContext& app = services->context();
        app.store.selectDatabasePath(root / "databases" / "lumbrisk_billing.db");
        BillingStoreSnapshot snapshot = testing::run(app.store.load(BillingStoreLoadScope::full));
        std::set<std::string> names;
        for (const auto& product : benchCatalogueProducts(kProducts)) {
            snapshot.products.push_back(product);
            catalogue.push_back(product);
            // Names must differ because a scan recognises its new tile by the name on it. The name
            // is inserted last, so a product without a barcode or a loose one does not use up a
            // name that a later product could have.
            if (!product->barcode.empty() && product->stockMode != "loose" &&
                names.insert(product->name).second) {
                coded.push_back(product);
            }
        }
        // Both bills begin with the same products: 30 lines are the first 30 of the 300. Nothing
        // from index 300 on is in a stored bill, so a scan of those adds a line instead of meeting
        // one already there.
        const std::vector<BillingProductRef> longBill(coded.begin(), coded.begin() + kLongBill);
        const std::vector<BillingProductRef> screenful(coded.begin(),
                                                       coded.begin() + kScreenfulBill);
        snapshot.drafts = {storedDraftOf(kShortSlot, {coded[0]}),
                           storedDraftOf(kLongSlot, longBill),
                           storedDraftOf(kScreenfulSlot, screenful)};
        testing::run(app.store.save(std::move(snapshot)));

        store = std::make_unique<SlowedStorePort>(app.store, app.backups);
        settings = std::make_unique<SettingsStorePort>(app.settings);
        printing = std::make_unique<SettingsPrintingPort>(app.settings);
        // The dashboard is given references to the ports, so these must outlive it.
        dashboard = std::make_unique<BillingDashboardController>(
            DashboardPorts{*store, *settings, *printing, cloud, usage, ui, clock(), run});
        dashboard->_loadSlotSettings();
        testing::run(dashboard->_loadBillingStore());
        // Waits until the history has loaded as well, so that this work does not fall into the
        // first figures.
        testing::spinUntil([&] { return !dashboard->historyLoading(); }, std::chrono::seconds(60));

        host = std::make_unique<QWidget>();
        host->resize(1366, 768);
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        host->show();
        (void)QTest::qWaitForWindowExposed(host.get());
        host->activateWindow();
        context = std::make_unique<ShellContext>(ShellContext{.controller = *dashboard,
                                                              .app = app,
                                                              .ui = ui,
                                                              .screen = host.get(),
                                                              .showGuide = {},
                                                              .showGuideIfEnabled = {},
                                                              .showOverlayMessage = {},
                                                              .selectSection = {}});
    }
    // Takes things down from the top: the page before the dashboard it uses, then a turn of the
    // event loop for what they left queued, and only then the store and its services.
    ~Fixture() {
        closePage();
        host.reset();
        dashboard.reset();
        testing::spinEventLoop();
        testing::run(services->context().store.close());
        services.reset();
    }

    void selectSlot(std::int64_t slot) {
        if (dashboard->selectedSlot() != slot) {
            testing::run(dashboard->_selectSlot(slot));
        }
    }

    // An open page is reused. A new one is waited for until its entry is ready, then given 300 ms
    // more to settle, so its start-up stays out of the figures.
    BillingPage& openPage() {
        if (!page) {
            page = new BillingPage(*context, host.get());
            host->layout()->addWidget(page);
            testing::spinUntil([&] { return page->controller().entryReady(); },
                               std::chrono::seconds(60));
            testing::spinFor(std::chrono::milliseconds(300));
        }
        return *page;
    }

    void closePage() {
        if (page) {
            delete page.data();
            testing::spinEventLoop();
        }
    }

    // Takes the line of `product` off the selected bill again.
    void takeOff(const BillingProduct& product) {
        // Looked up anew on each call; a slot without a draft has no line to take off.
        const BillDraft* draft = dashboard->drafts().find(dashboard->selectedSlot());
        if (!draft) {
            return;
        }
        const auto& items = draft->items();
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Changing the quantity by minus itself brings it to zero, so a line of 1 is changed
            // by -1. The search stops there, as the list it walks may have changed.
            if (items[i]->productId() == product.id) {
                testing::run(dashboard->_changeSelectedSlotItemQuantity(
                    static_cast<std::int64_t>(i), -items[i]->quantity()));
                break;
            }
        }
        testing::spinEventLoop(5);
    }

    void record(const std::string& name, double cpu, double wall) {
        samples[name].cpu.push_back(cpu);
        samples[name].wall.push_back(wall);
    }
};

// The benchmark functions are plain function pointers and can carry no state of their own, so main
// sets this before they run.
Fixture* gFixture = nullptr;

// Maps a benchmark's line count to the slot stored with that many lines: 1 to slot 1, 30 to slot
// 4, and anything else, here 300, to slot 2.
std::int64_t slotOf(int lines) {
    return lines == 1                                  ? kShortSlot
           : lines == static_cast<int>(kScreenfulBill) ? kScreenfulSlot
                                                       : kLongSlot;
}

// Builds the key of a figure, such as "scan/page/30". Recording and summary must agree on it,
// since the summary shows an unknown name as 0.
std::string figure(const char* what, const char* kind, int lines) {
    return std::string(what) + "/" + kind + "/" + std::to_string(lines);
}

// A barcode and Enter; timed from the Enter until the line's tile is painted.
void BM_Scan_Page(benchmark::State& state) {
    Fixture& f = *gFixture;
    const int lines = static_cast<int>(state.range(0));
    f.selectSlot(slotOf(lines));
    BillingPage& page = f.openPage();
    std::size_t next = kLongBill;
    for (auto _ : state) {
        // A different product on each pass. As its line is taken off below, each scan meets a bill
        // of the same length.
        const BillingProduct& product = *f.coded[next++];
        QLineEdit* field = page.productField();
        field->setFocus();
        QTest::keyClicks(field, QString::fromStdString(product.barcode));
        // Lets the typed digits be dealt with before the clock starts, so that only the Enter and
        // what follows it are timed.
        testing::spinEventLoop(3);
        const QString name = QString::fromStdString(product.name);
        // Set up before the Enter, so a paint that comes straight away is not missed. Widgets that
        // are not tiles, and tiles with another name, are passed over.
        PaintWatch watch([&name](QObject* object) {
            auto* tile = qobject_cast<BillItemTile*>(object);
            const QLabel* label = tile ? tile->findChild<QLabel*>("lineName") : nullptr;
            return label && label->text() == name;
        });
        const double cpu = threadCpuMs();
        const auto wall = Clock::now();
        QTest::keyClick(field, Qt::Key_Return);
        if (!watch.wait()) {
            state.SkipWithError("the scanned line was not painted");
            break;
        }
        const double cpuMs = threadCpuMs() - cpu;
        const double wallMs = msSince(wall);
        // The benchmark library expects seconds. With manual time this value is the reported
        // figure; the pause below only keeps the clean-up out of the library's CPU column.
        state.SetIterationTime(cpuMs / 1000.0);
        state.PauseTiming();
        f.record(figure("scan", "page", lines), cpuMs, wallMs);
        // The tile may be painted while the add is still being finished, so its end is awaited
        // before the line is taken off.
        testing::spinUntil([&] { return !page.controller().isAddingItem(); },
                           std::chrono::seconds(10));
        f.takeOff(product);
        state.ResumeTiming();
    }
}

// The dashboard's add of the same line alone, its draft write included.
void BM_Scan_Baseline(benchmark::State& state) {
    Fixture& f = *gFixture;
    const int lines = static_cast<int>(state.range(0));
    // Without a page nothing redraws on the change, so the figure holds the dashboard's work
    // alone.
    f.closePage();
    f.selectSlot(slotOf(lines));
    std::size_t next = kLongBill;
    for (auto _ : state) {
        const BillingProduct& product = *f.coded[next++];
        // Built before the clock starts; only the add is timed, until its coroutine has finished.
        BillItemRef line = lineOf(product);
        const double cpu = threadCpuMs();
        const auto wall = Clock::now();
        testing::run(f.dashboard->_addItemToSelectedSlot(std::move(line), "manual"));
        const double cpuMs = threadCpuMs() - cpu;
        const double wallMs = msSince(wall);
        state.SetIterationTime(cpuMs / 1000.0);
        state.PauseTiming();
        f.record(figure("scan", "baseline", lines), cpuMs, wallMs);
        f.takeOff(product);
        state.ResumeTiming();
    }
}

// One digit of a barcode into the product field, until the window is painted.
void BM_Keystroke_Page(benchmark::State& state) {
    Fixture& f = *gFixture;
    const int lines = static_cast<int>(state.range(0));
    f.selectSlot(slotOf(lines));
    BillingPage& page = f.openPage();
    QLineEdit* field = page.productField();
    field->setFocus();
    const std::string code = f.coded[kLongBill]->barcode;
    std::size_t at = 0;
    for (auto _ : state) {
        // A barcode has 13 digits, so the 26 iterations type it exactly twice. The field is
        // emptied between the passes, and again after the loop for the next benchmark.
        if (at == code.size()) {
            state.PauseTiming();
            QTest::keyClick(field, Qt::Key_Escape);
            testing::spinEventLoop(3);
            at = 0;
            state.ResumeTiming();
        }
        PaintWatch watch([field](QObject* object) { return object == field; });
        const double cpu = threadCpuMs();
        const auto wall = Clock::now();
        QTest::keyClick(field, code[at++]);
        if (!watch.wait()) {
            state.SkipWithError("the product field was not painted");
            break;
        }
        // Read straight after the wait, before the recording adds work of its own.
        const double cpuMs = threadCpuMs() - cpu;
        state.SetIterationTime(cpuMs / 1000.0);
        f.record(figure("keystroke", "page", lines), cpuMs, msSince(wall));
    }
    QTest::keyClick(field, Qt::Key_Escape);
    testing::spinEventLoop(3);
}

// The same digits typed into a plain line edit on the same window, without
// the page, each until the field is painted.
void BM_Keystroke_Baseline(benchmark::State& state) {
    Fixture& f = *gFixture;
    // Only names the figure here: the plain field knows no bill, so the baselines for 1, 30 and
    // 300 lines do the same work.
    const int lines = static_cast<int>(state.range(0));
    f.closePage();
    auto* field = new QLineEdit;
    f.host->layout()->addWidget(field);
    field->show();
    field->setFocus();
    testing::spinEventLoop(3);
    const std::string code = f.coded[kLongBill]->barcode;
    std::size_t at = 0;
    for (auto _ : state) {
        if (at == code.size()) {
            field->clear();
            testing::spinEventLoop(3);
            at = 0;
        }
        PaintWatch watch([field](QObject* object) { return object == field; });
        const double cpu = threadCpuMs();
        const auto wall = Clock::now();
        QTest::keyClick(field, code[at++]);
        if (!watch.wait()) {
            state.SkipWithError("the plain field was not painted");
            break;
        }
        const double cpuMs = threadCpuMs() - cpu;
        state.SetIterationTime(cpuMs / 1000.0);
        f.record(figure("keystroke", "baseline", lines), cpuMs, msSince(wall));
    }
    // Taken out again, or it would share the window's layout with the next page.
    delete field;
    testing::spinEventLoop(3);
}

// Ten codes as a scanner sends them, every store write 50 ms slower.
void BM_Burst(benchmark::State& state) {
    Fixture& f = *gFixture;
    f.selectSlot(kBurstSlot);
    BillingPage& page = f.openPage();
    page.productField()->setFocus();
    testing::spinEventLoop(3);
    // Switched on only now, so selecting the slot and opening the page are not slowed.
    f.store->writeDelay = std::chrono::milliseconds(50);
    // Products 400 to 409, beyond the 25 that the scans use.
    std::vector<BillingProductRef> scanned(f.coded.begin() + 400, f.coded.begin() + 400 + kBurst);
    for (auto _ : state) {
        // The keys in order: each code's digits, then Enter.
        std::vector<int> keys;
        // Ten codes of 13 digits with an Enter each make 140 keys, about 280 ms at one key per
        // tick. They are kept as int because Qt::Key_Return does not fit in a char.
        for (const auto& product : scanned) {
            for (const char c : product->barcode) {
                keys.push_back(c);
            }
            keys.push_back(Qt::Key_Return);
        }
        std::size_t sent = 0;
        int unfocused = 0;
        QTimer scanner;
        scanner.setTimerType(Qt::PreciseTimer);
        scanner.setInterval(2);
        QObject::connect(&scanner, &QTimer::timeout, [&] {
            // The tick after the last key stops the timer.
            if (sent == keys.size()) {
                scanner.stop();
                return;
            }
            // Asked anew for each key, since focus can move during the burst and a scanner's keys
            // go wherever it is. Without a focused widget the key goes to the window and is
            // counted.
            QWidget* target = QApplication::focusWidget();
            if (!target) {
                ++unfocused;
                target = f.host.get();
            }
            const int key = keys[sent++];
            if (key == Qt::Key_Return) {
                QTest::keyClick(target, Qt::Key_Return);
            } else {
                QTest::keyClick(target, static_cast<char>(key));
            }
        });
        const auto wall = Clock::now();
        scanner.start();
        // All three conditions are needed: between two codes no add may be running although keys
        // are still to come.
        testing::spinUntil(
            [&] {
                return sent == keys.size() && !page.controller().isAddingItem() &&
                       !f.dashboard->isMutatingDraft();
            },
            std::chrono::seconds(60));
        // Gives work that starts late a chance to land before the lines are read. These 300 ms are
        // part of the printed time.
        testing::spinFor(std::chrono::milliseconds(300));
        const double wallMs = msSince(wall);
        // Wall time here, because the burst is mostly spent waiting for ticks and held-back
        // writes, which CPU time would not show.
        state.SetIterationTime(wallMs / 1000.0);
        // What landed, in the bill's order.
        std::vector<std::string> landed;
        if (const BillDraft* draft = f.dashboard->drafts().find(kBurstSlot)) {
            for (const auto& line : draft->items()) {
                landed.push_back(line->productId());
            }
        }
        std::vector<std::string> expected;
        for (const auto& product : scanned) {
            expected.push_back(product->id);
        }
        int hits = 0;
        for (const auto& id : expected) {
            // A code counts once however many lines carry it, so this says how many codes arrived
            // and not how many lines there are.
            hits += std::count(landed.begin(), landed.end(), id) > 0 ? 1 : 0;
        }
        // Needs the same products, in the same order and number. One extra line makes it false
        // even when all ten codes landed.
        const bool inOrder = landed == expected;
        state.counters["landed"] = hits;
        state.counters["in_order"] = inOrder ? 1 : 0;
        state.counters["lines"] = static_cast<double>(landed.size());
        std::printf(
            "burst: %d of %d codes landed, %zu lines on the bill, %s, %d keys without a "
            "focused field, %.0f ms until settled\n",
            hits, kBurst, landed.size(), inOrder ? "in scan order" : "NOT in scan order", unfocused,
            wallMs);
        if (!inOrder) {
            std::string lines;
            for (const auto& id : landed) {
                const auto at = std::find(expected.begin(), expected.end(), id);
                // Prints each line's place in the scan order from 0, so " 0 2 1" means that the
                // second and third codes changed places.
                lines += at == expected.end() ? std::string(" ?") + id
                                              : " " + std::to_string(at - expected.begin());
            }
            std::printf("burst: the bill's lines by scan number (? = not scanned):%s\n",
                        lines.c_str());
        }
        state.PauseTiming();
        // Empties the bill, so that another pass or the question starts without lines.
        testing::run(f.dashboard->_clearDraftSlot(kBurstSlot));
        state.ResumeTiming();
    }
    // Set back so that the question is measured at the store's usual speed.
    f.store->writeDelay = std::chrono::milliseconds(0);
}

// The question of an entry of 1500, from its Enter until it is painted:
// state.range(0) 1 types the code by hand, 0 scans it, 2 shows the question
// directly (the baseline).
void BM_Question(benchmark::State& state) {
    Fixture& f = *gFixture;
    const int how = static_cast<int>(state.range(0));
    // Indexed by the argument, so the order must match the values 0, 1 and 2.
    const char* kinds[] = {"scanned", "by hand", "baseline"};
    f.selectSlot(kBurstSlot);
    BillingPage& page = f.openPage();
    const std::string code = f.coded[500]->barcode;
    for (auto _ : state) {
        PaintWatch watch(
            [](QObject* object) { return qobject_cast<LargeQuantityDialog*>(object) != nullptr; });
        auto wall = Clock::now();
        if (how == 2) {
            // Detached because the coroutine ends only when the question is answered, and the
            // answer comes further down, once the paint has been seen.
            detach(confirmLargeBillingQuantity(&page, "Milk", 1500));
        } else {
            QLineEdit* field = page.productField();
            // Set in the field and in the controller, as setText does not emit textEdited the way
            // typing does.
            page.quantityField()->setText(QStringLiteral("1500"));
            page.controller().setQuantityText("1500");
            field->setFocus();
            for (const char c : code) {
                QTest::keyClick(field, c);
                // A scan sends its digits without running the event loop in between. By hand, 13
                // digits at 120 ms each take about 1.6 s, so the page can react to each one before
                // the Enter.
                if (how == 1) {
                    testing::spinFor(std::chrono::milliseconds(120));
                }
            }
            // Started again here, so the typing is not counted; the baseline keeps the start taken
            // above.
            wall = Clock::now();
            QTest::keyClick(field, Qt::Key_Return);
        }
        if (!watch.wait()) {
            state.SkipWithError("the question was not painted");
            break;
        }
        const double wallMs = msSince(wall);
        state.SetIterationTime(wallMs / 1000.0);
        state.PauseTiming();
        // No CPU time is measured for the question, so 0 is stored and the summary reads only the
        // wall times.
        f.record(std::string("question/") + kinds[how], 0, wallMs);
        // Answers the question with a no, which also ends the detached baseline coroutine. The
        // next pass then starts with no dialog left open.
        for (auto* dialog : f.host->findChildren<LargeQuantityDialog*>()) {
            dialog->reject();
        }
        testing::spinUntil([&] { return !page.controller().isAddingItem(); },
                           std::chrono::seconds(10));
        page.controller().clearProduct();
        testing::spinEventLoop(3);
        state.ResumeTiming();
    }
}

void printSummary() {
    const auto& s = gFixture->samples;
    // A benchmark that was filtered out or stopped early without samples reads as 0, and the
    // ratios below then print 0.00 instead of dividing by zero.
    const auto cpu = [&](const std::string& name) {
        const auto found = s.find(name);
        return found == s.end() ? 0.0 : median(found->second.cpu);
    };
    const auto wall = [&](const std::string& name) {
        const auto found = s.find(name);
        return found == s.end() ? 0.0 : median(found->second.wall);
    };
    std::printf("\nMedians, UI-thread CPU ms (wall ms), %zu products:\n", kProducts);
    for (const char* what : {"scan", "keystroke"}) {
        for (const int lines : {1, static_cast<int>(kScreenfulBill), static_cast<int>(kLongBill)}) {
            const std::string page = figure(what, "page", lines);
            const std::string base = figure(what, "baseline", lines);
            std::printf("%-9s %3d lines: page %7.2f (%7.2f)  baseline %7.2f (%7.2f)  ratio %.2fx\n",
                        what, lines, cpu(page), wall(page), cpu(base), wall(base),
                        cpu(base) > 0 ? cpu(page) / cpu(base) : 0.0);
        }
        // Growth is read from the page's own CPU medians: 5 ms for 1 line and 6 ms for 300 would
        // print 1.20x, just on the target. A missed target is only printed; the program still ends
        // with 0.
        const double one = cpu(figure(what, "page", 1));
        const double screen = cpu(figure(what, "page", static_cast<int>(kScreenfulBill)));
        const double many = cpu(figure(what, "page", static_cast<int>(kLongBill)));
        std::printf("%-9s 300 lines / 1 line: %.2fx (target 1.2x), 300 / 30 lines: %.2fx%s\n", what,
                    one > 0 ? many / one : 0.0, screen > 0 ? many / screen : 0.0,
                    std::string(what) == "scan" ? "; scan target 25 ms" : "");
    }
    std::printf(
        "question, Enter until painted, wall ms: by hand %.1f, scanned %.1f, shown directly "
        "(baseline) %.1f; by hand / baseline %.2fx\n",
        wall("question/by hand"), wall("question/scanned"), wall("question/baseline"),
        wall("question/baseline") > 0 ? wall("question/by hand") / wall("question/baseline") : 0.0);
}

}  // namespace
}  // namespace lumbrisk

int main(int argc, char** argv) {
    using namespace lumbrisk;
    // Must come before QApplication, which picks its platform when it is constructed. A value
    // already set is kept, so the run can also be watched on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    applyTheme(app, true);
    benchmark::Initialize(&argc, argv);
    std::fprintf(stderr, "Preparing 10k products and the bills...\n");
    // Declared after the application, so its widgets are destroyed while that still exists.
    Fixture fixture;
    gFixture = &fixture;
    const auto add = [](const char* name, void (*fn)(benchmark::State&), int lines,
                        int iterations) {
        // A line count of 0 registers the benchmark without an argument; the burst uses this and
        // reads none.
        auto* bench = benchmark::RegisterBenchmark(name, fn);
        if (lines > 0) {
            bench->Arg(lines);
        }
        // The iteration count is fixed rather than left to the library, because the benchmarks use
        // up products and digits by position.
        bench->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(iterations);
    };
    // Each baseline closes the page, so the page benchmark after it starts with a newly built one
    // at each line count.
    for (const int lines : {1, static_cast<int>(kScreenfulBill), static_cast<int>(kLongBill)}) {
        add("scan/baseline", BM_Scan_Baseline, lines, kScans);
        add("scan/page", BM_Scan_Page, lines, kScans);
        add("keystroke/baseline", BM_Keystroke_Baseline, lines, 26);
        add("keystroke/page", BM_Keystroke_Page, lines, 26);
    }
    add("burst", BM_Burst, 0, 1);
    benchmark::RegisterBenchmark("question", BM_Question)
        ->Arg(2)
        ->Arg(1)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    // Runs while the fixture is alive, as it reads the samples through the global pointer.
    printSummary();
    benchmark::Shutdown();
    return 0;
}
