// The process the opening's kill -9 test kills. On a store folder it opens
// Billing Mode again and again over the program's own services, offscreen,
// and in each opening, before the products are in, types scans to the
// window as a scanner does, taps slot 2, types more, taps slot 1 and types
// more; then, while the history is still being read (its reads held), a
// few more. Slot 1 gets even items and slot 2 odd ones, so a stored line's
// product tells which slot it was typed for. It writes one line per step to
// standard output, flushed at once: a scan or a tap before it is made (a
// kill between the two leaves the parent knowing of a scan never typed,
// never the reverse), a line's landing once it is shown, after its write:
//   ready                            the catalogue is stored
//   open <n>                         an opening starts
//   typed <slot> <item>              a scan for the slot
//   tap <slot>                       a tap on the slot's tile
//   held <slot> | acted <slot>       the tap waited behind the keys, or not
//   released                         the store answers from here on
//   history                          the history is being read (and held)
//   landed <slot> <item> <quantity>  the slot's line of the item stands at
//                                    the quantity, its write done
//   history read                     the history's reads go on
//   opened <n>                       every scan of the opening landed
//   done
// Any failure ends it with status 2.
//
//   dashboard_opening_crash_child <folder> <seed> <openings>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

#include "billing/page/views/billing_page.h"
#include "billing/page/views/billing_page_keys.h"
#include "billing/views/slot_boards.h"
#include "core/clock.h"
#include "core/timestamp.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/views/billing_dashboard_screen.h"
#include "platform/settings_store.h"
#include "startup/entry/app_services.h"
#include "ui/widgets/key_hold.h"
#include "ui/widgets/key_road.h"
#include "ui/widgets/navigator.h"

#include "dashboard_store_support.h"
#include "store/held_reads.h"
#include "support/event_loop.h"
#include "support/scoped_home.h"
#include "support/task_runner.h"

namespace {

using namespace lumbrisk;
using namespace lumbrisk::testing;
namespace fs = std::filesystem;

// Enough that reading the products takes the store a while.
constexpr int kProducts = 4000;
// Scans pick among the first items only, so lines come back and their
// quantities grow from opening to opening.
constexpr int kScannedItems = 40;

std::string codeOf(int item) {
    return "890" + std::to_string(1000000000 + item);
}

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// The item of a stored or shown line ("p<item>").
int itemOf(const std::string& productId) {
    return std::stoi(productId.substr(1));
}

class Openings {
public:
    Openings(const fs::path& folder, std::uint64_t seed)
        : _random(seed), _services(std::make_unique<AppServices>(folder / "settings")) {
        _services->context().store.selectDatabasePath(folder / "databases" / "lumbrisk_billing.db");
    }
    ~Openings() {
        _close();
        run(_services->context().store.close());
    }

    // The catalogue, on a store that has none yet.
    void seedOnce() {
        BillingStoreService& store = _services->context().store;
        BillingStoreSnapshot snapshot = run(store.load(BillingStoreLoadScope::full));
        if (!snapshot.products.empty()) {
            return;
        }
        for (int i = 0; i < kProducts; ++i) {
            snapshot.products.push_back(stockProduct(
                "p" + std::to_string(i), "Item " + std::to_string(i), 10, codeOf(i), 1'000'000));
        }
        run(store.save(std::move(snapshot)));
    }

    void open(int number) {
        say("open " + std::to_string(number));
        _host = std::make_unique<QWidget>();
        _host->resize(1280, 760);
        auto* navigator = new Navigator(_host.get());
        navigator->resize(1280, 760);
        navigator->push(new QWidget);
        _host->show();
        if (!QTest::qWaitForWindowExposed(_host.get())) {
            throw std::runtime_error("the window was never shown");
        }
        // A slow disk: the products come in only after both taps, so each
        // tap comes while the keys before it wait (a tap that came during a
        // line's write with nothing waiting would be ignored, as the screen
        // ignores taps then, and the scans after it would stay on the slot
        // before).
        // The history's read waits until the scans typed during it landed.
        HeldReads historyHeld(_services->context().store);
        Completion released;
        auto holding = holdStore(_services->context().store, released);
        try {
            _typeAndLand(*navigator, released);
        } catch (...) {
            released.complete();
            run(std::move(holding));
            throw;
        }
        // Ended with the release.
        run(std::move(holding));
        _scanWhileTheHistoryIsRead(historyHeld);
        say("opened " + std::to_string(number));
        _close();
    }

private:
    // Pushes Billing Mode, types and taps while the store is held, releases
    // it among the last scans, and waits until every scan has landed.
    void _typeAndLand(Navigator& navigator, Completion released) {
        _screen = new BillingDashboardScreen(_services->context());
        navigator.push(_screen);
        BillingDashboardController& controller = _screen->controller();
        _baselineTaken = false;
        _landedNow = 0;
        QObject::connect(&controller, &BillingDashboardController::changed, _screen,
                         [this] { _noteLines(); });
        // As a click leaves it: drawn, the store not yet in.
        while (_screen->isOpening()) {
            _screen->_continueOpening();
        }
        QPointer<BillingPage> page = qobject_cast<BillingPage*>(_screen->currentPage());
        if (!page) {
            throw std::runtime_error("the Billing page did not open");
        }
        _host->activateWindow();
        if (!QTest::qWaitForWindowActive(_host.get())) {
            throw std::runtime_error("the window never took the keys");
        }
        // Only a person's pause ends a run of keys, never a slow turn here.
        page->entryTyping().idleTimer().setInterval(std::chrono::hours(1));
        page->productField()->setFocus();

        _page = page;
        int typed = 0;
        const auto scan = [&](std::int64_t slot) {
            ++typed;
            _scan(slot);
        };
        const auto count = [&](int least, int most) {
            return std::uniform_int_distribution<int>(least, most)(_random);
        };
        for (int n = count(2, 3); n > 0; --n) {
            scan(1);
        }
        _tap(*page, 2);
        for (int n = count(1, 3); n > 0; --n) {
            scan(2);
        }
        _tap(*page, 1);
        // The store answers somewhere among the last scans, after a while
        // of keys waiting, so they come while the products are read or the
        // lines written, or after.
        const int last = count(1, 3);
        const int releaseAfter = count(0, last);
        const auto release = [&] {
            spinFor(std::chrono::milliseconds(count(0, 60)));
            say("released");
            released.complete();
        };
        for (int n = 0; n < last; ++n) {
            if (n == releaseAfter) {
                release();
            }
            scan(1);
        }
        if (releaseAfter == last) {
            release();
        }
        const bool landed = spinUntil(
            [&] {
                return _landedNow == typed && page && !page->controller().isAddingItem() &&
                       !controller.isMutatingDraft();
            },
            std::chrono::seconds(60));
        if (!landed) {
            throw std::runtime_error(std::to_string(_landedNow) + " of " + std::to_string(typed) +
                                     " scans landed");
        }
    }

    // Scans typed while the history is still being read land at once, each
    // written before it shows: the read holds up no line.
    void _scanWhileTheHistoryIsRead(HeldReads& historyHeld) {
        BillingDashboardController& controller = _screen->controller();
        if (controller.historyLoaded() || !controller.historyLoading()) {
            throw std::runtime_error("the history was not being read");
        }
        say("history");
        const int before = _landedNow;
        const int scans = std::uniform_int_distribution<int>(1, 3)(_random);
        for (int n = 0; n < scans; ++n) {
            _scan(1);
        }
        const bool landed = spinUntil(
            [&] {
                return _landedNow == before + scans && !controller.isMutatingDraft() && _page &&
                       !_page->controller().isAddingItem();
            },
            std::chrono::seconds(60));
        if (!landed) {
            throw std::runtime_error(std::to_string(_landedNow - before) + " of " +
                                     std::to_string(scans) + " scans during the history landed");
        }
        if (controller.historyLoaded()) {
            throw std::runtime_error("the history came in before its read was let go");
        }
        say("history read");
        historyHeld.release();
    }

    // Types a scan of an item of the slot's kind to the window.
    void _scan(std::int64_t slot) {
        // Even items for slot 1, odd ones for slot 2.
        const int item = 2 * std::uniform_int_distribution<int>(0, kScannedItems / 2 - 1)(_random) +
                         (slot == 2 ? 1 : 0);
        say("typed " + std::to_string(slot) + " " + std::to_string(item));
        for (const char key : codeOf(item)) {
            QTest::keyClick(_host->windowHandle(), static_cast<Qt::Key>(key));
        }
        QTest::keyClick(_host->windowHandle(), Qt::Key_Return);
    }

    // Taps the slot's tile where the window shows it, as a mouse does.
    void _tap(BillingPage& page, std::int64_t slot) {
        SlotTileView* tile = nullptr;
        for (SlotTileView* each : page.findChildren<SlotTileView*>()) {
            if (each->isVisibleTo(&page) && each->slot() == slot) {
                tile = each;
            }
        }
        if (!tile) {
            throw std::runtime_error("no tile shows slot " + std::to_string(slot));
        }
        const auto heldNow = [this] {
            const KeyHold* hold = KeyHold::of(_host.get());
            return hold ? hold->heldCount() : 0;
        };
        const std::size_t before = heldNow();
        say("tap " + std::to_string(slot));
        QTest::mouseClick(_host->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          tile->mapTo(_host.get(), tile->rect().center()));
        say((heldNow() > before ? "held " : "acted ") + std::to_string(slot));
    }

    // Each line whose quantity grew since the last look, once the store's
    // own lines are in.
    void _noteLines() {
        BillingDashboardController& controller = _screen->controller();
        if (!controller.storeLoaded()) {
            return;
        }
        std::map<std::pair<std::int64_t, int>, std::int64_t> now;
        for (const auto& [slot, draft] : controller.drafts()) {
            for (const auto& line : draft.items()) {
                now[{slot, itemOf(line->productId())}] += line->quantity();
            }
        }
        if (_baselineTaken) {
            for (const auto& [key, quantity] : now) {
                const auto before = _shown.find(key);
                const std::int64_t was = before == _shown.end() ? 0 : before->second;
                if (quantity > was) {
                    _landedNow += static_cast<int>(quantity - was);
                    say("landed " + std::to_string(key.first) + " " + std::to_string(key.second) +
                        " " + std::to_string(quantity));
                }
            }
        }
        _baselineTaken = true;
        _shown = std::move(now);
    }

    // As the fixture closes a screen: the history in and the day's backup
    // written first.
    void _close() {
        if (!_host) {
            return;
        }
        if (_screen) {
            const QPointer<BillingDashboardScreen> screen = _screen;
            spinUntil(
                [&] {
                    if (!screen) {
                        return true;
                    }
                    const auto& c = screen->controller();
                    return c.storeLoadError() ||
                           (c.historyLoaded() && !c.historyLoading() && !c.autoBackupRunning());
                },
                std::chrono::seconds(60));
        }
        _host.reset();
        _screen = nullptr;
        spinEventLoop();
    }

    std::mt19937_64 _random;
    std::unique_ptr<AppServices> _services;
    std::unique_ptr<QWidget> _host;
    BillingDashboardScreen* _screen = nullptr;
    QPointer<BillingPage> _page;
    // Quantity by slot and item, as last seen in the dashboard.
    std::map<std::pair<std::int64_t, int>, std::int64_t> _shown;
    bool _baselineTaken = false;
    int _landedNow = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: dashboard_opening_crash_child FOLDER SEED OPENINGS\n");
        return 64;
    }
    const fs::path folder = argv[1];
    // What the program keeps in the user's folders (the day's backup) stays
    // inside the store folder.
    ScopedHome home(folder / "home");
    fs::create_directories(folder / "settings");
    if (!fs::exists(folder / "settings" / SettingsStore::kFileName)) {
        // The one-time coach mark on the help button counts as seen.
        std::ofstream(folder / "settings" / SettingsStore::kFileName, std::ios::binary)
            << R"({"billingGuideToggleIntroShown":true})";
    }
    // Never a real window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        const std::uint64_t seed = std::stoull(argv[2]);
        const int openings = std::stoi(argv[3]);
        // One business day; each run at its own minute of it, so nothing the
        // clock names repeats from run to run.
        ManualClock clock(Timestamp::local(2026, 3, 10, 9, 0, 0).micros() +
                              static_cast<std::int64_t>(seed % 600) * 60'000'000,
                          5'000'000'000);
        ScopedClock scopedClock(clock);
        // Keys at a scanner's pace, however slowly this process gets to them.
        KeyRoad::setClockForTesting([] { return std::int64_t{1'000'000}; });
        Openings runs(folder, seed);
        runs.seedOnce();
        say("ready");
        for (int n = 1; n <= openings; ++n) {
            runs.open(n);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dashboard_opening_crash_child: %s\n", e.what());
        return 2;
    }
    say("done");
    return 0;
}
