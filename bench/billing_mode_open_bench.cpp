// Opening Billing Mode with 100k products and 100k bills stored, the real
// window under offscreen Qt (the program's services, the dashboard screen
// and its Billing page), beside the same-run baseline of the store's bare
// essential load of the same file:
//   suggestions: from the click (the screen made) until the suggestions for
//     a first letter, typed as soon as the product field takes typing, are
//     shown; target 1.5 s;
//   stalls: the longest gap of a 5 ms heartbeat timer on the UI thread from
//     the click until the suggestions are shown, and from then until the
//     history is in and the screen has settled; target 100 ms each.
// The day's automatic backup is recorded as written already: it is measured
// by the backup benchmarks, not here. Three openings in this process, then
// the first opening of three fresh processes (what a shop gets after every
// start); medians printed at the end. The moments are caught by an event
// filter (a strip shown, a field shown or enabled), so nothing polls the
// widget tree inside the timed span.
// Beside them, the first scan: from the click until a code typed as a
// scanner types it (13 digits and Enter, as soon as the product field takes
// typing) is a line of the open bill, at 300 and at 100k products, each
// beside the essential load of its own store file; at 100k also from the
// page showing its bill (the store in) until the line shows, while the
// history loads behind it (target 150 ms), and the same with every read of the
// database slowed to 1 ms from then on (an old disk), beside one line's own
// write under the same slow reads.
// Then scans one after the other while the history loads, beside the same
// scans once it is in (target: within 1.2x), and the first opening of a
// day, whose history brings the day's automatic backup: its longest stall.
// The stores are written by a child process first, so this one starts as a
// shop's does. Built, not run, by the test script.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "bench_catalogue.h"
#include "bench_support.h"
#include "billing/core/bill_draft.h"
#include "billing/page/views/billing_page.h"
#include "billing/views/entry_status_views.h"
#include "core/ids.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/views/billing_dashboard_screen.h"
#include "platform/settings_store.h"
#include "slow_reads.h"
#include "startup/entry/app_services.h"
#include "store/persistence/billing_backup_service.h"
#include "store/persistence/billing_store_service.h"
#include "ui/widgets/navigator.h"

#include "support/event_loop.h"
#include "support/scoped_home.h"
#include "support/task_runner.h"

namespace lumbrisk {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kRecords = 100000;

// A paid bill of one to four lines of catalogue products.
BillingBill yearBill(std::int64_t number, const Timestamp& at,
                     const std::vector<std::shared_ptr<const BillingProduct>>& products,
                     std::mt19937& random) {
    BillingBill bill;
    bill.id = newId();
    bill.billNumber = number;
    bill.slotNumber = 1;
    bill.createdAt = at;
    double total = 0;
    const auto lines = 1 + random() % 4;
    for (unsigned line = 0; line < lines; ++line) {
        const BillingProduct& product = *products[random() % products.size()];
        BillingBillItem item;
        item.productId = product.id;
        item.productName = product.name;
        item.category = product.category;
        item.quantity = static_cast<double>(1 + random() % 3);
        item.rate = product.salePrice;
        total += item.quantity * item.rate;
        bill.items.push_back(std::move(item));
    }
    bill.subtotal = total;
    bill.total = total;
    bill.status = "paid";
    bill.cashPaid = total;
    return bill;
}

// Measures the longest time the UI thread did not come back to its timers.
class Heartbeat {
public:
    Heartbeat() {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(5);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            _longest = std::max(_longest, now - _last);
            _last = now;
        });
    }
    void start() {
        _last = Clock::now();
        _longest = {};
        _timer.start();
    }
    double longestMs() const {
        // A stall still going on counts too.
        const auto open = Clock::now() - _last;
        return std::chrono::duration<double, std::milli>(std::max(_longest, open)).count();
    }
    // The longest so far; the next phase counts from here.
    double takeLongestMs() {
        const double longest = longestMs();
        _longest = {};
        _last = Clock::now();
        return longest;
    }

private:
    QTimer _timer;
    Clock::time_point _last;
    Clock::duration _longest{};
};

// This program, for the children it starts.
const char* gSelf = nullptr;

// The code of the first product with a barcode among the first `count` of
// the bench catalogue (each product is drawn after the ones before it).
std::string firstScanCode(std::size_t count) {
    for (const auto& product : benchCatalogueProducts(std::min<std::size_t>(count, 1000))) {
        if (!product->barcode.empty()) {
            return product->barcode;
        }
    }
    return {};
}

struct Fixture {
    QTemporaryDir dir;
    std::filesystem::path root = dir.path().toStdString();
    std::optional<testing::ScopedHome> home;
    std::unique_ptr<AppServices> services;

    // A new store of `productCount` products and `billCount` bills in a
    // folder of its own, written by a child process: this process then holds
    // what a shop's holds after a start, not what writing a year of bills
    // leaves behind (its first opening ran two to four times slower on that
    // heap).
    explicit Fixture(std::size_t productCount = kRecords, std::size_t billCount = kRecords) {
        const auto written = childFigures(
            gSelf,
            {"--prepare", root.string(), std::to_string(productCount), std::to_string(billCount)});
        if (written.find("prepared") == written.end()) {
            std::fprintf(stderr, "the store could not be prepared\n");
            std::exit(1);
        }
        scanCode = firstScanCode(productCount);
        productsStored = productCount;
        open();
    }
    // The store another process made in `existing`, as a fresh start finds it.
    explicit Fixture(const std::filesystem::path& existing) : root(existing) { open(); }
    ~Fixture() {
        testing::run(services->context().store.close());
        services.reset();
    }
    // The code of the first product with a barcode, and the products stored.
    std::string scanCode;
    std::size_t productsStored = 0;

private:
    void open() {
        home.emplace(root / "home");
        services = std::make_unique<AppServices>(root / "settings");
        services->context().store.selectDatabasePath(root / "databases" / "lumbrisk_billing.db");
    }
};

// The child that writes a fixture's store in `root`.
int prepareChild(const char* root, std::size_t productCount, std::size_t billCount) {
    const std::filesystem::path folder(root);
    std::filesystem::create_directories(folder / "settings");
    // The coach mark seen, and today's automatic backup recorded.
    std::ofstream(folder / "settings" / SettingsStore::kFileName, std::ios::binary)
        << R"({"billingGuideToggleIntroShown":true,"billingAutoBackupLastDate":")"
        << BillingBackupService::_dateKey(Timestamp::now()) << "\"}";
    Fixture fixture{folder};
    BillingStoreService& store = fixture.services->context().store;
    BillingStoreSnapshot snapshot = testing::run(store.load(BillingStoreLoadScope::full));
    const auto products = benchCatalogueProducts(productCount);
    for (const auto& product : products) {
        snapshot.products.push_back(product);
    }
    std::mt19937 random(7);
    const Timestamp start = Timestamp::local(2025, 3, 1, 9);
    for (std::size_t i = billCount; i >= 1; --i) {
        snapshot.bills.push_back(std::make_shared<const BillingBill>(
            yearBill(static_cast<std::int64_t>(i), start.addSeconds(i * 300), products, random)));
    }
    snapshot.nextBillNumber = static_cast<std::int64_t>(billCount) + 1;
    testing::run(store.save(std::move(snapshot)));
    std::printf("prepared 1\n");
    return 0;
}

Fixture* gFixture = nullptr;
Fixture* gSmallFixture = nullptr;

QLineEdit* typingField(BillingDashboardScreen* screen);

// Watches the whole application for the moments an opening is timed by,
// without polling the widget tree: a suggestion strip shown, and the Billing
// page's product field shown or enabled (looked up only then, after the
// event). Once the field takes typing, `type` types into it, once.
class OpeningWatch : public QObject {
public:
    OpeningWatch(BillingDashboardScreen* const& screen, std::function<void(QLineEdit*)> type)
        : _screen(screen), _type(std::move(type)) {
        qApp->installEventFilter(this);
    }
    ~OpeningWatch() override { qApp->removeEventFilter(this); }
    std::optional<Clock::time_point> stripShownAt;
    bool typed() const { return _typed; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        const auto type = event->type();
        if (type == QEvent::Show && !stripShownAt &&
            qobject_cast<ProductSuggestionStrip*>(object)) {
            stripShownAt = Clock::now();
        } else if ((type == QEvent::Show || type == QEvent::EnabledChange) &&
                   qobject_cast<QLineEdit*>(object) && !_typed && !_checkQueued && _screen) {
            _checkQueued = true;
            QTimer::singleShot(0, _screen, [this] { _typeWhenReady(); });
        }
        return false;
    }

private:
    void _typeWhenReady() {
        _checkQueued = false;
        QLineEdit* field = _typed ? nullptr : typingField(_screen);
        if (field) {
            _typed = true;
            _type(field);
        }
    }

    BillingDashboardScreen* const& _screen;
    std::function<void(QLineEdit*)> _type;
    bool _typed = false;
    bool _checkQueued = false;
};

// A shown window holding a navigator with a page below the one to come.
struct BenchWindow {
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    Navigator* navigator = nullptr;

    BenchWindow() {
        host->resize(1366, 768);
        navigator = new Navigator(host.get());
        navigator->resize(1366, 768);
        navigator->push(new QWidget);
        host->show();
        (void)QTest::qWaitForWindowExposed(host.get());
        testing::spinEventLoop();
    }
};

// The shown Billing page's product field once it takes typing; none before.
// The page rebuilds its content when the window first gives it the desktop
// width, so the field is looked up afresh each time.
QLineEdit* typingField(BillingDashboardScreen* screen) {
    auto* page = screen ? screen->findChild<BillingPage*>(QStringLiteral("billingPage")) : nullptr;
    if (!page || !page->isVisible() || !page->productField()->isVisible() ||
        !page->productField()->isEnabled()) {
        return nullptr;
    }
    return page->productField();
}

struct OpeningFigures {
    bool ok = false;
    double suggestionsMs = 0;
    double stallOpeningMs = 0;
    double stallHistoryMs = 0;
};

// One opening of Billing Mode in the window, from the click until the
// suggestions for a first letter are shown and the history has settled.
OpeningFigures openBillingMode(AppContext& app) {
    BenchWindow window;

    Heartbeat heartbeat;
    heartbeat.start();
    testing::spinFor(std::chrono::milliseconds(30));
    BillingDashboardScreen* screen = nullptr;
    OpeningWatch watch(screen,
                       [](QLineEdit* field) { QTest::keyClicks(field, QStringLiteral("p")); });
    const auto click = Clock::now();
    screen = new BillingDashboardScreen(app);
    window.navigator->push(screen);
    OpeningFigures figures;
    double openingStall = -1;
    const bool done = testing::spinUntil(
        [&] {
            if (watch.typed() && openingStall < 0 && watch.stripShownAt) {
                openingStall = heartbeat.takeLongestMs();
            }
            const auto& c = screen->controller();
            return openingStall >= 0 && c.historyLoaded() && !c.historyLoading() &&
                   !c.autoBackupRunning();
        },
        std::chrono::seconds(60));
    // What the history's arrival starts (indexes, redraws) settles.
    testing::spinFor(std::chrono::milliseconds(1500));
    figures.stallHistoryMs = heartbeat.longestMs();  // since the suggestions
    if (!done) {
        std::fprintf(stderr, "typed %d, suggestions %s, history %s\n", watch.typed() ? 1 : 0,
                     watch.stripShownAt ? "shown" : "not shown",
                     screen->controller().historyLoaded() ? "loaded" : "not loaded");
        return figures;
    }
    figures.ok = true;
    figures.suggestionsMs =
        std::chrono::duration<double, std::milli>(*watch.stripShownAt - click).count();
    figures.stallOpeningMs = openingStall;
    window.host.reset();
    testing::spinEventLoop();
    return figures;
}

void BM_BillingModeOpen_Window(benchmark::State& state) {
    AppContext& app = gFixture->services->context();
    OpeningFigures last;
    for (auto _ : state) {
        last = openBillingMode(app);
        if (!last.ok) {
            state.SkipWithError("Billing Mode did not open with suggestions");
            break;  // no timing calls after an error
        }
        state.SetIterationTime(last.suggestionsMs / 1000.0);
    }
    state.counters["stall_opening_ms"] = last.stallOpeningMs;
    state.counters["stall_history_ms"] = last.stallHistoryMs;
    state.counters["suggestions_ms"] = last.suggestionsMs;
}

// The first opening of a fresh process (what a shop gets after every
// start): fonts, styles and caches met for the first time.
int firstOpeningChild(const char* root) {
    Fixture fixture{std::filesystem::path(root)};
    const OpeningFigures figures = openBillingMode(fixture.services->context());
    if (!figures.ok) {
        return 1;
    }
    std::printf("suggestions %.1f\nstall_opening %.1f\nstall_history %.1f\n", figures.suggestionsMs,
                figures.stallOpeningMs, figures.stallHistoryMs);
    return 0;
}

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Types a code as a scanner does: 13 digits and Enter, no pause.
void typeScan(QLineEdit* field, const std::string& code) {
    for (const char key : code) {
        QTest::keyClick(field, key);
    }
    QTest::keyClick(field, Qt::Key_Return);
}

// The quantity slot 1's open bill holds.
double slotOneQuantity(const BillingDashboardController& controller) {
    const BillDraft* draft = controller.drafts().find(1);
    double quantity = 0;
    if (draft) {
        for (const auto& line : draft->items()) {
            quantity += line->quantity();
        }
    }
    return quantity;
}

// Waits until the history is in and nothing more is loading.
void settleHistory(const BillingDashboardController& controller) {
    (void)testing::spinUntil(
        [&] { return controller.historyLoaded() && !controller.historyLoading(); },
        std::chrono::seconds(600));
}

// The page's catalogue holds the store's products: a scanned code is looked
// up at once (the search over names may still be prepared).
bool looksCodesUp(BillingPage& page) {
    return !page.controller().catalog().products().empty();
}

struct FirstScanFigures {
    double fromClickMs = 0;  // 0: the scan never landed
    double fromPageMs = 0;   // from the page showing its bill (the store in)
    double fromEntryMs = 0;  // from the page looking codes up (its catalogue's codes in)
    bool historyStillLoading = false;
};

// From the click until the first scan, typed key by key as soon as the
// product field takes typing, is a line of slot 1. Reads are slowed by
// `slowReads` from the page showing its bill until the line shows (the
// history's read and the line's write; the opening before it is measured
// above). The line is cleared again afterwards, so every opening starts
// alike.
FirstScanFigures firstScanAfterOpening(AppContext& app, const std::string& code,
                                       std::chrono::microseconds slowReads = {}) {
    BenchWindow window;
    BillingDashboardScreen* screen = nullptr;
    std::optional<Clock::time_point> typedAt;
    OpeningWatch watch(screen, [&](QLineEdit* field) {
        typedAt = Clock::now();
        typeScan(field, code);
    });
    const auto click = Clock::now();
    screen = new BillingDashboardScreen(app);
    window.navigator->push(screen);
    std::optional<Clock::time_point> landed;
    std::optional<Clock::time_point> pageAt;
    std::optional<Clock::time_point> entryAt;
    QPointer<BillingPage> entryPage;
    FirstScanFigures figures;
    const bool done = testing::spinUntil(
        [&] {
            if (!pageAt && screen->controller().storeLoaded()) {
                pageAt = Clock::now();
                bench::SlowReads::setDelay(slowReads);
            }
            if (!entryAt && pageAt) {
                // Looked up once the bill is in, the page's controller read after.
                if (!entryPage) {
                    entryPage = screen->findChild<BillingPage*>(QStringLiteral("billingPage"));
                }
                if (entryPage && looksCodesUp(*entryPage)) {
                    entryAt = Clock::now();
                }
            }
            if (!landed && slotOneQuantity(screen->controller()) > 0) {
                landed = Clock::now();
                figures.historyStillLoading = !screen->controller().historyLoaded();
            }
            return landed.has_value();
        },
        std::chrono::seconds(600));
    bench::SlowReads::setDelay({});
    const auto& controller = screen->controller();
    settleHistory(controller);
    testing::run(screen->controller()._clearDraftSlot(1));
    window.host.reset();
    testing::spinEventLoop();
    if (!done || !typedAt || !pageAt) {
        std::fprintf(stderr, "the first scan did not land (typed %d)\n", watch.typed() ? 1 : 0);
        return figures;
    }
    figures.fromClickMs = msBetween(click, *landed);
    figures.fromPageMs = msBetween(*pageAt, *landed);
    figures.fromEntryMs = entryAt ? msBetween(*entryAt, *landed) : 0;
    return figures;
}

void firstScan(benchmark::State& state, Fixture& fixture,
               std::chrono::microseconds slowReads = {}) {
    AppContext& app = fixture.services->context();
    FirstScanFigures last;
    for (auto _ : state) {
        last = firstScanAfterOpening(app, fixture.scanCode, slowReads);
        if (last.fromClickMs <= 0) {
            state.SkipWithError("the first scan did not land");
            break;
        }
        state.SetIterationTime(last.fromClickMs / 1000.0);
    }
    state.counters["from_click_ms"] = last.fromClickMs;
    state.counters["after_page_ms"] = last.fromPageMs;
    state.counters["after_entry_ms"] = last.fromEntryMs;
    state.counters["before_history"] = last.historyStillLoading ? 1 : 0;
}

// The same-run baseline: the store's bare essential load of the same file.
void essentialLoad(benchmark::State& state, Fixture& fixture) {
    BillingStoreService& store = fixture.services->context().store;
    for (auto _ : state) {
        const auto start = Clock::now();
        const BillingStoreSnapshot loaded =
            testing::run(store.load(BillingStoreLoadScope::essential));
        if (loaded.products.size() != fixture.productsStored) {
            state.SkipWithError("wrong count");
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

void BM_BillingModeOpen_StoreEssentialLoad(benchmark::State& state) {
    essentialLoad(state, *gFixture);
}
void BM_FirstScan_300(benchmark::State& state) {
    firstScan(state, *gSmallFixture);
}
void BM_FirstScan_100k(benchmark::State& state) {
    firstScan(state, *gFixture);
}
void BM_EssentialLoad_300(benchmark::State& state) {
    essentialLoad(state, *gSmallFixture);
}

constexpr std::chrono::microseconds kSlowRead{1000};

void BM_FirstScan_100k_SlowReads(benchmark::State& state) {
    firstScan(state, *gFixture, kSlowRead);
}

// The baseline of the slow disk: one line's own write, the drafts of slot 1
// stored at the next revision with reads slowed alike, nothing else running.
void BM_LineWrite_SlowReads(benchmark::State& state) {
    BillingStoreService& store = gFixture->services->context().store;
    BillingStoreSnapshot stored = testing::run(store.load(BillingStoreLoadScope::essential));
    std::int64_t revision = stored.persistenceRevision;
    BillingDraft draft;
    draft.slotNumber = 1;
    BillingBillItem line;
    line.productId = stored.products.front()->id;
    line.productName = stored.products.front()->name;
    line.quantity = 1;
    line.rate = stored.products.front()->salePrice;
    draft.items.push_back(line);
    const RecordList<BillingDraft> withLine{std::make_shared<const BillingDraft>(draft)};
    for (auto _ : state) {
        bench::SlowReads::setDelay(kSlowRead);
        const auto start = Clock::now();
        revision = testing::run(store.saveDraftsAndKotLogs(withLine, revision, {}));
        const auto end = Clock::now();
        bench::SlowReads::setDelay({});
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        revision = testing::run(store.saveDraftsAndKotLogs({}, revision, {}));
    }
}

// Scans one after the other (the next typed once the last shows) while the
// history loads, and as many once it is in; the median time of each from
// its Enter until its line shows.
struct ScanRun {
    std::vector<double> during;
    std::vector<double> after;
};

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

constexpr int kScansEachWay = 10;

ScanRun scansAroundHistory(AppContext& app, const std::string& code) {
    BenchWindow window;
    BillingDashboardScreen* screen = nullptr;
    QLineEdit* ready = nullptr;
    OpeningWatch watch(screen, [&](QLineEdit* field) { ready = field; });
    screen = new BillingDashboardScreen(app);
    window.navigator->push(screen);
    ScanRun run;
    const auto& controller = screen->controller();
    // One scan, timed from its Enter until slot 1 holds one more.
    const auto scanOnce = [&]() -> std::optional<double> {
        QLineEdit* field = typingField(screen);
        if (!field) {
            return std::nullopt;
        }
        const double before = slotOneQuantity(controller);
        const auto start = Clock::now();
        typeScan(field, code);
        if (!testing::spinUntil([&] { return slotOneQuantity(controller) > before; },
                                std::chrono::seconds(60))) {
            return std::nullopt;
        }
        return msBetween(start, Clock::now());
    };
    // The page looks codes up (its catalogue's codes in), the history still
    // loading: what follows times the store, not the catalogue.
    const auto takesEntries = [&] {
        auto* page = screen->findChild<BillingPage*>(QStringLiteral("billingPage"));
        return page && looksCodesUp(*page);
    };
    (void)testing::spinUntil(
        [&] {
            return ready && controller.storeLoaded() && takesEntries() &&
                   (controller.historyLoading() || controller.historyLoaded());
        },
        std::chrono::seconds(60));
    while (ready && controller.historyLoading() && !controller.historyLoaded() &&
           static_cast<int>(run.during.size()) < kScansEachWay) {
        const std::optional<double> ms = scanOnce();
        if (!ms) {
            break;
        }
        run.during.push_back(*ms);
    }
    settleHistory(controller);
    testing::spinFor(std::chrono::milliseconds(1500));
    while (ready && static_cast<int>(run.after.size()) < kScansEachWay) {
        const std::optional<double> ms = scanOnce();
        if (!ms) {
            break;
        }
        run.after.push_back(*ms);
    }
    testing::run(screen->controller()._clearDraftSlot(1));
    window.host.reset();
    testing::spinEventLoop();
    return run;
}

void BM_ScansAroundHistory_100k(benchmark::State& state) {
    AppContext& app = gFixture->services->context();
    ScanRun last;
    for (auto _ : state) {
        last = scansAroundHistory(app, gFixture->scanCode);
        if (last.during.empty() || last.after.empty()) {
            state.SkipWithError("no scan landed while the history loaded, or after");
            break;
        }
        state.SetIterationTime(median(last.during) / 1000.0);
    }
    const auto worst = [](const std::vector<double>& values) {
        return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
    };
    state.counters["during_ms"] = median(last.during);
    state.counters["after_ms"] = median(last.after);
    state.counters["during_worst_ms"] = worst(last.during);
    state.counters["after_worst_ms"] = worst(last.after);
    state.counters["scans_during"] = static_cast<double>(last.during.size());
}

// The first opening of a day: today's automatic backup not yet written, so
// it is written once the history is in.
void BM_BillingModeOpen_FirstOfDay(benchmark::State& state) {
    AppContext& app = gFixture->services->context();
    OpeningFigures last;
    for (auto _ : state) {
        app.settings.remove("billingAutoBackupLastDate");
        last = openBillingMode(app);
        if (!last.ok) {
            state.SkipWithError("Billing Mode did not open with suggestions");
            break;
        }
        state.SetIterationTime(last.suggestionsMs / 1000.0);
    }
    state.counters["day_stall_opening_ms"] = last.stallOpeningMs;
    state.counters["day_stall_history_ms"] = last.stallHistoryMs;
}

// Keeps each repetition's stalls beside the medians of the times.
class OpenReporter : public MedianReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        MedianReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration) {
                continue;
            }
            auto& kept = counters[run.run_name.function_name].emplace_back();
            for (const auto& [name, counter] : run.counters) {
                kept[name] = counter.value;
            }
            for (auto& [name, values] : stalls) {
                if (const auto found = run.counters.find(name); found != run.counters.end()) {
                    values.push_back(found->second.value);
                }
            }
        }
    }
    std::map<std::string, std::vector<double>> stalls{{"stall_opening_ms", {}},
                                                      {"stall_history_ms", {}},
                                                      {"day_stall_opening_ms", {}},
                                                      {"day_stall_history_ms", {}}};
    // Each repetition's counters by benchmark, for the figures beside the times.
    std::map<std::string, std::vector<std::map<std::string, double>>> counters;
};

}  // namespace
}  // namespace lumbrisk

int main(int argc, char** argv) {
    using namespace lumbrisk;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Before any database opens: a connection keeps the file system it
    // opened with.
    bench::SlowReads::install();
    QApplication app(argc, argv);
    gSelf = argv[0];
    if (argc == 3 && std::string(argv[1]) == "--first-opening") {
        return firstOpeningChild(argv[2]);
    }
    if (argc == 5 && std::string(argv[1]) == "--prepare") {
        return prepareChild(argv[2], std::stoul(argv[3]), std::stoul(argv[4]));
    }
    benchmark::Initialize(&argc, argv);
    std::fprintf(stderr, "Preparing 100k products and 100k bills...\n");
    Fixture fixture;
    gFixture = &fixture;
    Fixture small(300, 0);
    gSmallFixture = &small;
    const auto add = [](const char* name, void (*fn)(benchmark::State&)) {
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(3);
    };
    add("BillingModeOpen/window", BM_BillingModeOpen_Window);
    add("BillingModeOpen/baseline", BM_BillingModeOpen_StoreEssentialLoad);
    add("FirstScan/300", BM_FirstScan_300);
    add("FirstScan/baseline_300", BM_EssentialLoad_300);
    add("FirstScan/100k", BM_FirstScan_100k);
    const auto once = [](const char* name, void (*fn)(benchmark::State&)) {
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(1);
    };
    add("ScansAroundHistory/100k", BM_ScansAroundHistory_100k);
    add("BillingModeOpen/first_of_day", BM_BillingModeOpen_FirstOfDay);
    // Half a minute and more an opening: once.
    once("FirstScan/100k_slow_reads", BM_FirstScan_100k_SlowReads);
    add("FirstScan/baseline_line_write_slow_reads", BM_LineWrite_SlowReads);
    OpenReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double window = reporter.medians["BillingModeOpen/window"];
    const double baseline = reporter.medians["BillingModeOpen/baseline"];
    std::printf("\nMedians of 3 openings, 100k products and 100k bills:\n");
    if (window > 0 && baseline > 0) {
        std::printf(
            "suggestions shown %8.0f ms  essential load %6.0f ms  ratio %.2fx  (target "
            "1500 ms)\n",
            window, baseline, window / baseline);
    }
    const double scan300 = reporter.medians["FirstScan/300"];
    const double load300 = reporter.medians["FirstScan/baseline_300"];
    const double scan100k = reporter.medians["FirstScan/100k"];
    if (scan300 > 0 && load300 > 0) {
        std::printf("first scan in the bill, 300 products %8.0f ms  essential load %6.1f ms\n",
                    scan300, load300);
    }
    if (scan100k > 0 && baseline > 0) {
        std::printf(
            "first scan in the bill, 100k products %7.0f ms  essential load %6.0f ms  "
            "ratio %.2fx\n",
            scan100k, baseline, scan100k / baseline);
    }
    // The median over the repetitions of one counter of a benchmark.
    const auto counterMedian = [&reporter](const std::string& bench, const std::string& name) {
        std::vector<double> values;
        for (const auto& run : reporter.counters[bench]) {
            if (const auto found = run.find(name); found != run.end()) {
                values.push_back(found->second);
            }
        }
        return median(values);
    };
    if (scan100k > 0) {
        std::printf(
            "first scan at 100k, typed as the page appears: on screen %6.0f ms after the page "
            "shows its bill, %6.0f ms after it looks codes up (target 150 ms), before the "
            "history was in: %s\n",
            counterMedian("FirstScan/100k", "after_page_ms"),
            counterMedian("FirstScan/100k", "after_entry_ms"),
            counterMedian("FirstScan/100k", "before_history") > 0 ? "yes" : "no");
    }
    // Run once: no median of the time, the counters of its one run.
    const double slowScan = counterMedian("FirstScan/100k_slow_reads", "from_click_ms");
    const double slowWrite = reporter.medians["FirstScan/baseline_line_write_slow_reads"];
    if (slowScan > 0) {
        const double afterPage = counterMedian("FirstScan/100k_slow_reads", "after_page_ms");
        const double afterEntry = counterMedian("FirstScan/100k_slow_reads", "after_entry_ms");
        std::printf(
            "reads slowed to 1 ms: first scan from the click %8.0f ms, after the page shows its "
            "bill %6.0f ms, after it looks codes up %6.0f ms, one line's own write %6.0f ms  "
            "ratio %.2fx\n",
            slowScan, afterPage, afterEntry, slowWrite,
            slowWrite > 0 ? afterEntry / slowWrite : 0.0);
    }
    const double during = counterMedian("ScansAroundHistory/100k", "during_ms");
    const double after = counterMedian("ScansAroundHistory/100k", "after_ms");
    if (during > 0 && after > 0) {
        std::printf(
            "scan to line while the history loads %6.1f ms, once it is in %6.1f ms  ratio "
            "%.2fx  (target 1.2x; %.0f scans during the load); slowest of each %6.1f ms, "
            "%6.1f ms\n",
            during, after, during / after, counterMedian("ScansAroundHistory/100k", "scans_during"),
            counterMedian("ScansAroundHistory/100k", "during_worst_ms"),
            counterMedian("ScansAroundHistory/100k", "after_worst_ms"));
    }
    const std::map<std::string, const char*> stallNames{
        {"stall_opening_ms", "until suggestions "},
        {"stall_history_ms", "as history arrives"},
        {"day_stall_opening_ms", "first of the day, until suggestions "},
        {"day_stall_history_ms", "first of the day, history and backup"}};
    for (auto& [name, values] : reporter.stalls) {
        if (values.empty()) {
            continue;
        }
        std::sort(values.begin(), values.end());
        std::printf("longest UI stall %s %6.0f ms (median), %.0f ms (worst)  (target 100 ms)\n",
                    stallNames.at(name), values[values.size() / 2], values.back());
    }
    const ChildFigureMedians first =
        childFigureMedians(argv[0], {"--first-opening", fixture.root.string()}, 3);
    if (first.answered > 0) {
        std::printf(
            "first opening of a fresh process (median of %zu processes): suggestions shown "
            "%6.0f ms, longest UI stall until suggestions %4.0f ms, as history arrives %4.0f "
            "ms\n",
            first.answered, first.figure("suggestions"), first.figure("stall_opening"),
            first.figure("stall_history"));
    }
    benchmark::Shutdown();
    return 0;
}
