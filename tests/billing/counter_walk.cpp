#include "counter_walk.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSet>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "billing/page/views/billing_counter.h"
#include "billing/page/views/billing_quantity_confirmation.h"
#include "billing/views/current_bill_panel.h"
#include "billing/views/slot_boards.h"
#include "support/shown_layers.h"
#include "ui/widgets/back_key.h"
#include "ui/widgets/dialog_layer.h"

namespace lumbrisk::testing {

namespace {

bool isSectionKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers held = key.modifiers() & ~Qt::GroupSwitchModifier;
    return (held == Qt::ControlModifier || held == Qt::AltModifier) && key.key() >= Qt::Key_1 &&
           key.key() <= Qt::Key_8;
}

}  // namespace

const char* walkFaultName(WalkFault fault) {
    switch (fault) {
        case WalkFault::none:
            return "none";
        case WalkFault::questionIsAWindow:
            return "a question shown as a window of its own";
        case WalkFault::sectionKeyDropped:
            return "a section key dropped while a line is written";
        case WalkFault::tapOvertakesHeldKeys:
            return "a tap that overtakes held keys";
        case WalkFault::escapeLeavesCounter:
            return "Escape on the Billing page as the back arrow";
        case WalkFault::putBackUnselected:
            return "a put-back entry left unselected";
        case WalkFault::fastTypingGivenAway:
            return "an amount field that gives a person's fast typing away";
        case WalkFault::dialogIsAWindow:
            return "a payment dialog shown as a window of its own";
        case WalkFault::heldTapTakesNothing:
            return "a held tap that takes nothing after a redraw";
        case WalkFault::backKeyPops:
            return "the back key popping Billing Mode without asking";
        case WalkFault::secretKeptInRoad:
            return "a secret kept in the key road";
        case WalkFault::amountRunTakenAsScan:
            return "a fast value in an amount field taken as a scan";
        case WalkFault::heldTapMeaningDropped:
            return "a held tap that keeps its place, not its meaning";
        case WalkFault::loneEnterReadAgainstRun:
            return "a lone Enter read against the run before another key";
        case WalkFault::splitRunJudgedOnTail:
            return "a run into a dialog from a dialog judged on its tail";
    }
    return "";
}

// The test's side of the window system: every message shown is noted,
// and a planted fault is put back.
class CounterWalkTest::Watch final : public QObject {
public:
    explicit Watch(CounterWalkTest& walk) : _walk(walk) { qApp->installEventFilter(this); }
    ~Watch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
                return _key(watched, static_cast<QKeyEvent*>(event));
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
                return _tap(watched, static_cast<QMouseEvent*>(event));
            case QEvent::Show:
                _shown(watched);
                return false;
            // Nothing is drawn: a frame painted offscreen after every key
            // costs more than the rest of the walk and shows it nothing.
            case QEvent::UpdateRequest:
            case QEvent::Paint:
                return true;
            default:
                return false;
        }
    }

private:
    bool _key(QObject* watched, QKeyEvent* key) {
        const WalkFault fault = _walk._fault;
        const bool atWindow = watched == _walk.mainWindow();
        // Each key once, as the window system hands it to a window.
        if (key->type() == QEvent::KeyPress && qobject_cast<QWindow*>(watched) && _runFault(*key)) {
            return true;
        }
        if (key->type() == QEvent::KeyPress && atWindow) {
            const bool held = KeyHold::of(_walk._host.get()) != nullptr;
            _sectionKeyHeld = held && (_sectionKeyHeld || isSectionKey(*key));
        }
        if (fault == WalkFault::fastTypingGivenAway && key->type() == QEvent::KeyPress) {
            const std::int64_t gap = _walk._keyClockMs - _lastKeyMs;
            if (watched == QApplication::focusWidget()) {
                _lastKeyMs = _walk._keyClockMs;
            }
            auto* field = qobject_cast<QLineEdit*>(watched);
            if (field && _walk._personTyping && typesText(*key) && gap <= 60 &&
                (field->inputMethodHints() & Qt::ImhFormattedNumbersOnly)) {
                return true;
            }
        }
        if (fault == WalkFault::backKeyPops && atWindow && key->type() == QEvent::KeyPress &&
            key->key() == Qt::Key_Left && key->modifiers() == Qt::AltModifier) {
            _walk._navigator->pop();
            return true;
        }
        if (fault == WalkFault::secretKeptInRoad) {
            // The PIN field is plain while the road reads a key typed into
            // it, and hidden again as the key is let go.
            auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            if (field && (field->echoMode() == QLineEdit::Password ||
                          field->property("walkSecret").toBool())) {
                field->setProperty("walkSecret", true);
                field->setEchoMode(key->type() == QEvent::KeyRelease ? QLineEdit::Password
                                                                     : QLineEdit::Normal);
            }
        }
        if (fault == WalkFault::sectionKeyDropped && atWindow && _walk._openScreen &&
            key->type() != QEvent::KeyRelease && isSectionKey(*key) &&
            _walk.controller().isMutatingDraft()) {
            return true;
        }
        if (fault == WalkFault::escapeLeavesCounter && atWindow &&
            key->type() == QEvent::KeyPress && key->key() == Qt::Key_Escape &&
            key->modifiers() == Qt::NoModifier && !QApplication::activePopupWidget() &&
            !_walk.questionShown() && _walk.page()) {
            if (auto* back = _walk._screen->findChild<QAbstractButton*>("dashboardBack")) {
                back->click();
            }
            return true;
        }
        if (fault == WalkFault::putBackUnselected && key->type() == QEvent::KeyPress &&
            typesText(*key)) {
            BillingPage* page = _walk.page();
            QLineEdit* field = page ? page->productField() : nullptr;
            if (field && watched == field && page->controller().programText() &&
                field->hasSelectedText()) {
                field->deselect();
                field->end(false);
            }
        }
        return false;
    }

    // The faults of the road's runs, put back at the window's door: true
    // when the key goes no further.
    bool _runFault(const QKeyEvent& key) {
        const WalkFault fault = _walk._fault;
        const std::int64_t now = _walk._keyClockMs;
        const std::int64_t gap = now - _lastStamp;
        const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
        if (isModifierKey(key.key())) {
            return false;
        }
        auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        const bool amount = field && (field->inputMethodHints() & Qt::ImhFormattedNumbersOnly) != 0;
        const std::shared_ptr<const KeyRun> run = KeyRoad::runNow();
        if (fault == WalkFault::loneEnterReadAgainstRun && typesText(key) &&
            gap > kScannerKeyGapMs && _codeRunOpen) {
            // The road never hears of it: the run stays open behind it.
            _codeRunOpen = false;
            return true;
        }
        if (fault == WalkFault::amountRunTakenAsScan && enter && amount && run && !run->secret() &&
            run->text().size() >= static_cast<int>(kScanMinLength) &&
            run->text().size() <= longestValueOf(field) && gap <= kScannerKeyGapMs &&
            std::all_of(run->keys().begin() + 1, run->keys().end(), [](const KeyRun::Key& k) {
                return k.reading.gap >= 0 && k.reading.gap <= kScannerKeyGapMs;
            })) {
            run->putBack();
            _walk.counter().controller().enterScan(run->text().toStdString());
            _lastStamp = now;
            _codeRunOpen = false;
            return true;
        }
        if (fault == WalkFault::splitRunJudgedOnTail && enter && amount && run) {
            // Judged on the keys the field took itself: short enough for an
            // amount, they stay there as one, and nothing is handed on.
            QString tail;
            for (std::size_t i = 0; i < run->keys().size(); ++i) {
                if (run->keys()[i].reading.typedInto == field) {
                    tail += run->text().mid(static_cast<int>(i), 1);
                }
            }
            if (!tail.isEmpty() && tail.size() < run->text().size() &&
                tail.size() <= longestValueOf(field)) {
                field->setText(tail);
                _lastStamp = now;
                _codeRunOpen = false;
                return true;
            }
        }
        if (typesText(key)) {
            _runText = gap <= kScannerKeyGapMs ? _runText + key.text() : key.text();
            _codeRunOpen = _runText.size() >= kBarcodeMinLength || KeyRoad::namesCode(_runText);
        } else {
            _runText.clear();
            _codeRunOpen = false;
        }
        _lastStamp = now;
        return false;
    }

    bool _tap(QObject* watched, QMouseEvent* tap) {
        if (_walk._fault == WalkFault::heldTapMeaningDropped && watched == _walk.mainWindow() &&
            tap->type() == QEvent::MouseButtonPress && KeyHold::of(_walk._host.get())) {
            // What the tap meant goes: the hold has only the widget tapped
            // and its place.
            // (Also under a layer that makes taps wait.)
            const QPoint at = tap->globalPosition().toPoint();
            for (QWidget* w : _walk._host->findChildren<QWidget*>()) {
                if (w->isVisible() && w->rect().contains(w->mapFromGlobal(at))) {
                    w->setProperty(KeyHold::kTapMeans, QVariant());
                }
            }
        }
        if (_walk._fault == WalkFault::heldTapTakesNothing && watched == _walk.mainWindow() &&
            (_sectionKeyHeld || _walk.blockerShown())) {
            return true;
        }
        if (_walk._fault != WalkFault::tapOvertakesHeldKeys || watched != _walk.mainWindow() ||
            !KeyHold::of(_walk._host.get())) {
            return false;
        }
        // The tap acts at once on the slot under it.
        for (SlotTileView* tile : _walk._host->findChildren<SlotTileView*>()) {
            const QPoint at = tile->mapFromGlobal(tap->globalPosition().toPoint());
            if (tile->isVisible() && tile->rect().contains(at)) {
                QMouseEvent direct(tap->type(), QPointF(at), tap->globalPosition(), tap->button(),
                                   tap->buttons(), tap->modifiers());
                QApplication::sendEvent(tile, &direct);
                return true;
            }
        }
        return false;
    }

    void _shown(QObject* watched) {
        const QString name = watched->objectName();
        // Each message is a label of its own; one moved from a closing
        // dialog to its window shows again, but is one message.
        if (auto* label = qobject_cast<QLabel*>(watched);
            label && (name == "snackBar" || name == "overlayMessageText") &&
            !label->property("walkSeen").toBool()) {
            label->setProperty("walkSeen", true);
            _walk._messages.push_back(label->text().toStdString());
        }
        // A dialog shown as a window of its own is a fault as it shows, even
        // where its step closes it before the step's checks.
        if (auto* dialog = qobject_cast<QDialog*>(watched);
            dialog && dialog->isWindow() && !dialog->property("walkWindowSeen").toBool()) {
            dialog->setProperty("walkWindowSeen", true);
            _walk._model.stepFault +=
                "the dialog " + name.toStdString() + " shows as a window of its own\n";
        }
        if ((_walk._fault == WalkFault::questionIsAWindow && name == "largeQuantityDialog") ||
            (_walk._fault == WalkFault::dialogIsAWindow &&
             (name == "paidPaymentDialog" || name == "upiSplitDialog" ||
              name == "creditBillDialog"))) {
            // Shown as a window over the counter, as dialogs once were.
            auto* dialog = static_cast<QWidget*>(watched);
            if (!dialog->isWindow()) {
                QTimer::singleShot(0, dialog, [dialog] {
                    dialog->setParent(dialog->window(), Qt::Dialog);
                    dialog->show();
                });
            }
        }
    }

    CounterWalkTest& _walk;
    // A section key waits in the window's hold: a tap now is held behind it.
    bool _sectionKeyHeld = false;
    std::int64_t _lastKeyMs = 0;
    // The keys typed lately as the window system handed them on: when the
    // last came, the run it belongs to, and whether that run is shaped like
    // a code and not yet ended.
    std::int64_t _lastStamp = 0;
    QString _runText;
    bool _codeRunOpen = false;
};

CounterWalkTest::CounterWalkTest() = default;
CounterWalkTest::~CounterWalkTest() = default;

void CounterWalkTest::TearDown() {
    _close();
    BillingPageKeysTest::TearDown();
}

void CounterWalkTest::_close() {
    _watch.reset();
    if (_storeHold) {
        _storeReleased.complete();
        run(std::move(*_storeHold));
        _storeHold.reset();
    }
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
    }
    _host.reset();
    spinEventLoop();
}

const WalkProduct* walkProductOf(const std::string& code) {
    for (const auto* list : {&kWalkProducts, &kWalkShortProducts}) {
        for (const WalkProduct& p : *list) {
            if (p.code == code) {
                return &p;
            }
        }
    }
    for (const WalkProduct& p : kWalkEdgeProducts) {
        if (p.code == code) {
            return &p;
        }
    }
    return nullptr;
}

std::string walkUnknownCode(int number) {
    // 8906 and nine digits: no product of the walk has such a code.
    std::string digits = std::to_string(number);
    return "8906" + std::string(9 - std::min<std::size_t>(9, digits.size()), '0') + digits;
}

std::vector<std::uint64_t> CounterWalkTest::seedsOr(std::vector<std::uint64_t> fallback) {
    const char* text = std::getenv("LUMBRISK_WALK_SEEDS");
    if (!text || !*text) {
        return fallback;
    }
    std::vector<std::uint64_t> seeds;
    std::istringstream items(text);
    for (std::string item; std::getline(items, item, ',');) {
        const auto dash = item.find('-');
        const std::uint64_t from = std::strtoull(item.c_str(), nullptr, 10);
        const std::uint64_t to =
            dash == std::string::npos ? from : std::strtoull(item.c_str() + dash + 1, nullptr, 10);
        for (std::uint64_t seed = from; seed <= to; ++seed) {
            seeds.push_back(seed);
        }
    }
    return seeds;
}

std::size_t CounterWalkTest::stepsOr(std::size_t fallback) {
    const char* text = std::getenv("LUMBRISK_WALK_STEPS");
    return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

std::string CounterWalkTest::stepList(std::size_t last) const {
    std::string out;
    const std::size_t from = last == 0 || last > _steps.size() ? 0 : _steps.size() - last;
    for (std::size_t i = from; i < _steps.size(); ++i) {
        out += _steps[i] + "\n";
    }
    return out;
}

// ---- The screen

BillingCounter& CounterWalkTest::counter() {
    return *_screen->findChild<BillingCounter*>("billingCounter", Qt::FindDirectChildrenOnly);
}

BillingPage* CounterWalkTest::page() {
    // (None while Billing Mode is closed.)
    return _openScreen ? findVisible<BillingPage>(_screen, "billingPage") : nullptr;
}

QWindow* CounterWalkTest::mainWindow() {
    return _host ? _host->windowHandle() : nullptr;
}

QWindow* CounterWalkTest::keysWindow() {
    if (!QGuiApplication::focusWindow() && _host) {
        // A menu or dialog closed without a window manager leaves no window
        // the keys; one gives them back to the dialog on top, or to the
        // window.
        QWidget* modal = lumbrisk::testing::answeringDialog();
        QApplication::setActiveWindow(modal ? modal : _host.get());
    }
    QWindow* window = QGuiApplication::focusWindow();
    return window ? window : mainWindow();
}

void CounterWalkTest::personKey(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    pause();
    QWindow* window = keysWindow();
    ASSERT_NE(window, nullptr) << "no window has the keys";
    QTest::keyClick(window, key, modifiers);
    spinEventLoop(2);
}

void CounterWalkTest::personGap() {
    // Mostly a fast cashier's 40 to 60 ms, now and then slower; the event
    // loop runs between a person's keys.
    const bool fast = std::uniform_int_distribution<int>(0, 2)(_random) < 2;
    _keyClockMs += fast ? std::uniform_int_distribution<int>(40, 60)(_random)
                        : std::uniform_int_distribution<int>(61, 150)(_random);
    QCoreApplication::processEvents();
}

void CounterWalkTest::personText(const std::string& text) {
    pause();
    _personTyping = true;
    bool first = true;
    for (const char key : text) {
        if (!std::exchange(first, false)) {
            personGap();
        }
        QWindow* window = keysWindow();
        ASSERT_NE(window, nullptr) << "no window has the keys";
        QTest::keyClick(window, key);
    }
    _personTyping = false;
    spinEventLoop(2);
}

void CounterWalkTest::personHeldKey(char key, int repeats) {
    pause();
    QWindow* window = keysWindow();
    ASSERT_NE(window, nullptr) << "no window has the keys";
    const int code = Qt::Key_A + (key - 'a');
    const QString text(QChar::fromLatin1(key));
    QTest::simulateEvent(window, true, code, Qt::NoModifier, text, false);
    for (int i = 0; i < repeats; ++i) {
        // A keyboard repeats first after its delay, then every 30 ms or so.
        _keyClockMs += i == 0 ? 2 * kFirstRepeatDelayMs : 30;
        QCoreApplication::processEvents();
        QTest::simulateEvent(window, true, code, Qt::NoModifier, text, true);
    }
    QTest::simulateEvent(window, false, code, Qt::NoModifier, text, false);
    spinEventLoop(2);
}

void CounterWalkTest::personPaste(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    personKey(Qt::Key_V, Qt::ControlModifier);
}

void CounterWalkTest::scanKeys(const std::string& code, int toMainWindow, int splitAt, int spinAt) {
    pause();
    // The dialogs up as the scan begins.
    QSet<QWidget*> shown;
    for (QWidget* top : lumbrisk::testing::shownLayers()) {
        if (qobject_cast<QDialog*>(top) && top->isVisible()) {
            shown.insert(top);
        }
    }
    // The gaps (before key i, the Enter's at code.size()) a busy machine
    // stretches.
    std::vector<std::size_t> stretched;
    for (std::size_t i = 1; i <= code.size(); ++i) {
        stretched.push_back(i);
    }
    std::shuffle(stretched.begin(), stretched.end(), _paceRandom);
    stretched.resize(
        std::min(stretched.size(), static_cast<std::size_t>(std::exchange(_stretchedGaps, 0))));
    const auto stretchedAt = [&](std::size_t i) {
        return std::find(stretched.begin(), stretched.end(), i) != stretched.end();
    };
    int sent = 0;
    const QPointer<QWindow> first(mainWindow());
    const auto next = [&]() {
        return sent++ < toMainWindow && first ? first.data() : keysWindow();
    };
    const auto gap = [&](bool split, bool stretch) {
        if (stretch && !split) {
            // Stamped late by a busy window system, the event loop running
            // meanwhile.
            _keyClockMs += std::uniform_int_distribution<int>(16, 48)(_paceRandom);
            QCoreApplication::processEvents();
        } else if (split) {
            // The scanner stalls: the keys after come as a run of their own.
            _keyClockMs += std::uniform_int_distribution<int>(120, 400)(_random);
            QCoreApplication::processEvents();
        } else if (_scanGapMs > 2) {
            // A slow wedge: 30 to 50 ms a key, the event loop running
            // between them.
            _keyClockMs += std::uniform_int_distribution<int>(30, 50)(_random);
            QCoreApplication::processEvents();
        } else {
            _keyClockMs += _scanGapMs;
        }
    };
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (i > 0) {
            gap(splitAt > 0 && static_cast<int>(i) == splitAt, stretchedAt(i));
        }
        if (spinAt > 0 && static_cast<int>(i) == spinAt) {
            if (const std::function<void()> midScan = std::exchange(_midScan, {})) {
                midScan();
            }
            // The event loop gets its turn in mid-code: the dialog on its
            // way comes up.
            for (int turn = 0; turn < 50; ++turn) {
                spinEventLoop(1);
                const QWidgetList tops = lumbrisk::testing::shownLayers();
                if (std::any_of(tops.begin(), tops.end(), [&](QWidget* w) {
                        return qobject_cast<QDialog*>(w) && w->isVisible() && !shown.contains(w);
                    })) {
                    break;
                }
            }
        }
        QWindow* window = next();
        ASSERT_NE(window, nullptr) << "no window has the keys";
        QTest::keyClick(window, code[i]);
    }
    if (_enterLateMs > 0) {
        _keyClockMs += std::exchange(_enterLateMs, 0);
        QCoreApplication::processEvents();
    } else {
        gap(false, stretchedAt(code.size()));
    }
    QWindow* window = next();
    ASSERT_NE(window, nullptr) << "no window has the keys";
    QTest::keyClick(window, Qt::Key_Return);
    spinEventLoop(2);
}

void CounterWalkTest::tap(QWidget* widget) {
    QWidget* top = widget->window();
    if (!QGuiApplication::focusWindow()) {
        // No window has the keys after a dialog closed without a window
        // manager; one activates the window clicked.
        QApplication::setActiveWindow(top);
    }
    QTest::mouseClick(top->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(top, widget->rect().center()));
    spinEventLoop(2);
}

bool CounterWalkTest::focusProductField() {
    BillingPage* shown = page();
    if (!shown) {
        return false;
    }
    QLineEdit* field = shown->productField();
    if (!field->hasFocus()) {
        // A click on it; F2 where the screen is blocked for a line write.
        if (blockerShown()) {
            personKey(Qt::Key_F2);
        } else {
            tap(field);
        }
    }
    return field->hasFocus();
}

QWidget* CounterWalkTest::slotTile(std::int64_t slot) {
    BillingPage* shown = page();
    if (!shown) {
        return nullptr;
    }
    for (SlotTileView* tile : shown->findChildren<SlotTileView*>()) {
        if (tile->isVisible() && tile->slot() == slot) {
            return tile;
        }
    }
    return nullptr;
}

bool CounterWalkTest::questionShown() const {
    return openDialog<LargeQuantityDialog>("largeQuantityDialog") != nullptr;
}

bool CounterWalkTest::blockerShown() {
    auto* blocker = _screen->findChild<QWidget*>("dashboardInputBlocker");
    return blocker && blocker->isVisible();
}

// ---- The walk

CounterWalkTest::Outcome CounterWalkTest::walk(std::uint64_t seed, std::size_t steps,
                                               WalkFault fault, WalkMix mix) {
    _random.seed(seed);
    _paceRandom.seed(seed);
    _fault = fault;
    _mix = std::move(mix);
    _model = WalkModel{};
    _steps.clear();
    _messages.clear();
    _messagesChecked = 0;
    _namedCodes.clear();
    _landings.clear();
    _landedAdds.clear();
    _tally.clear();
    Outcome outcome;
    // Each walk starts from the same settings: no wrong PINs of an earlier
    // walk count against this one.
    if (_services) {
        run(_services->context().store.close());
        _services.reset();
    }
    // Nothing of an earlier walk's keys is left on the road: a key that is
    // no character ends the run it keeps.
    {
        QWidget scratch;
        QTest::keyClick(&scratch, Qt::Key_F24);
    }
    // Admin Control on: the sections it guards ask for the PIN. The staff
    // may change the slot settings and the billing date, so those tools
    // come up at once, as a scan is typed, and give a discount.
    seedSettings(R"({"billingAdminEnabled":true,"billingAdminPin":")" + kWalkAdminPin +
                 R"(","billingStaffPermissions":"{\"changeSlotSettings\":true,)"
                 R"(\"changeBillingDate\":true,\"applyDiscount\":true}"})");
    // A bill saved earlier in the day: Bills shows its search, which keeps
    // what is typed there.
    // A loose product with its packs, for the pack picker.
    openPage({}, [](BillingStoreSnapshot& snapshot) {
        snapshot.bills = {savedBill("b1", 1, Timestamp::local(2026, 3, 10, 9, 0, 0))};
        BillingProduct loose = *stockProduct("l1", kWalkLoose.name, 60, "", 0);
        loose.stockMode = "loose";
        loose.unit = "kg";
        snapshot.products.push_back(std::make_shared<const BillingProduct>(std::move(loose)));
        const auto pack = [](std::string id, std::string name, std::string code, double kg) {
            BillingProduct p =
                *stockProduct(std::move(id), std::move(name), 50 * kg, std::move(code), 10);
            p.packSize = kg;
            p.packUnit = "kg";
            return std::make_shared<const BillingProduct>(std::move(p));
        };
        snapshot.products.push_back(pack("b2", kWalkSack.name, kWalkSack.code, 25));
        snapshot.products.push_back(pack("b1", "Rice Bag", "8900000000025", 10));
        int id = 0;
        for (const WalkProduct& p : kWalkShortProducts) {
            snapshot.products.push_back(
                stockProduct("s" + std::to_string(++id), p.name, 20, p.code, 5000));
        }
    });
    // Odd seeds walk a wider window, where the page lays out otherwise.
    _narrow = false;
    _wideWidth = seed % 2 == 1 ? 1366 : _host->width();
    if (seed % 2 == 1) {
        _host->resize(1366, 768);
        _navigator->resize(1366, 768);
        spinEventLoop();
    }
    _putModeSelectionUnder();
    // The program binds the platform's back key at its start, over every screen.
    bindPlatformBackKey(_host.get(), _navigator);
    _watch = std::make_unique<Watch>(*this);
    // Each add is judged as it lands, as the counter judges it.
    QObject::connect(&controller(), &BillingDashboardController::changed, _watch.get(),
                     [this] { _noteLandings(); });
    for (_step = 1; _step <= steps && !outcome.failedAt; ++_step) {
        std::vector<Choice> choices = _choices();
        int total = 0;
        for (const Choice& c : choices) {
            total += c.weight;
        }
        int pick = std::uniform_int_distribution<int>(0, total - 1)(_random);
        for (const Choice& c : choices) {
            if ((pick -= c.weight) < 0) {
                ++_tally[c.name];
                (this->*c.step)();
                break;
            }
        }
        if (!_openScreen) {
            outcome.failedAt = _step;
            outcome.failure = "Billing Mode closed\n" + _model.stepFault;
            break;
        }
        _settle();
        if (std::string broken = _violation() + _secretsViolation();
            !broken.empty() || HasFatalFailure()) {
            outcome.failedAt = _step;
            outcome.failure = broken;
        }
        outcome.steps = _step;
    }
    if (!outcome.failedAt) {
        _finish();
        if (std::string broken = _violation(); !broken.empty()) {
            outcome.failedAt = _step;
            outcome.failure = broken;
        }
        for (const WalkEntry& entry : _model.entries) {
            if (entry.place == WalkEntry::Place::pending && !outcome.failedAt) {
                outcome.failedAt = _step;
                outcome.failure = "still waiting at the end: " + _describe(entry);
            }
        }
    }
    for (const WalkEntry& entry : _model.entries) {
        static const std::array<const char*, 5> places{"waiting", "lines", "named", "kept",
                                                       "declined"};
        ++_tally[std::string("entries ") + places[static_cast<int>(entry.place)]];
    }
    _close();
    return outcome;
}

// ---- The model and its checks

void CounterWalkTest::_log(std::string text) {
    static const std::array<const char*, 8> sections{"Billing", "Bills", "Parties", "Products",
                                                     "Stock",   "Logs",  "Tokens",  "Reports"};
    _steps.push_back("#" + std::to_string(_step) + " " + std::move(text) + " [" +
                     sections[static_cast<std::size_t>(_model.section) % 8] + ", slot " +
                     std::to_string(_model.slot) + (_model.storeHeld ? ", writes held" : "") +
                     (_model.keysHeld ? ", keys held" : "") +
                     (questionShown() ? ", a question shows" : "") + "]");
}

WalkEntry& CounterWalkTest::_typed(std::string typed, std::string product) {
    WalkEntry entry;
    entry.step = _step;
    entry.typed = std::move(typed);
    entry.product = std::move(product);
    entry.slot = _model.slot;
    entry.held = _model.keysHeld;
    entry.messagesBefore = _messages.size();
    _model.entries.push_back(std::move(entry));
    return _model.entries.back();
}

void CounterWalkTest::_selectSlot(std::int64_t slot) {
    if (slot != _model.slot) {
        _model.slot = slot;
        // Another bill: the entry card starts empty.
        _model.personText.clear();
        _model.putBack.reset();
        _model.putBackMaybe.reset();
    }
}

void CounterWalkTest::_resolve() {
    using Place = WalkEntry::Place;
    // Entries of the counter take their turns in order: one that waits (for
    // its question, or for a held write) holds those after it.
    bool queueWaits = false;
    for (std::size_t index = 0; index < _model.entries.size(); ++index) {
        WalkEntry& e = _model.entries[index];
        if (e.place != Place::pending) {
            continue;
        }
        if (e.held && _model.storeHeld) {
            queueWaits = queueWaits || !e.kept;
            continue;
        }
        if (e.kept) {
            e.place = Place::kept;
            continue;
        }
        if (queueWaits) {
            continue;
        }
        if (e.product.empty()) {
            e.place = Place::named;
            _putBack(index);
            continue;
        }
        if (e.asks) {
            if (!e.confirmed) {
                queueWaits = true;
                continue;
            }
            if (!*e.confirmed) {
                e.place = Place::declined;
                _putBack(index);
                continue;
            }
            if (e.slotAtAnswer != e.slot) {
                // Confirmed over another bill: named, not added.
                e.place = Place::named;
                continue;
            }
        }
        if (_model.storeHeld) {
            queueWaits = true;
            continue;
        }
        e.place = Place::line;
    }
}

bool CounterWalkTest::_billOutOfSight() {
    if (!_openScreen || _navigator->top() != _screen) {
        return true;
    }
    BillingPage* shown = page();
    if (!shown) {
        return true;
    }
    QWidget* over = dialogAnsweringOver(shown);
    if (!over) {
        return false;
    }
    for (const CurrentBillList* list : shown->findChildren<CurrentBillList*>()) {
        if (list->isVisible() && !list->rect().isEmpty()) {
            const QRect bill(list->mapToGlobal(QPoint(0, 0)), list->size());
            const QRect covered = bill.intersected(over->frameGeometry());
            return 2LL * covered.width() * covered.height() >= 1LL * bill.width() * bill.height();
        }
    }
    return true;
}

void CounterWalkTest::_noteLandings() {
    // A line gone with its saved bill: the next one of that product on the
    // slot is new.
    std::erase_if(_landedAdds, [this](const auto& seen) {
        const auto* draft = controller().drafts().find(seen.first.first);
        return !draft ||
               std::none_of(draft->items().begin(), draft->items().end(), [&](const auto& line) {
                   return line->productName() == seen.first.second;
               });
    });
    for (const auto& [slot, draft] : controller().drafts()) {
        for (const auto& line : draft.items()) {
            std::size_t& seen = _landedAdds[{slot, line->productName()}];
            for (; seen < line->quantityChanges().size(); ++seen) {
                _landings.push_back(
                    {slot, line->productName(), _billOutOfSight(), _messages.size()});
            }
        }
    }
}

void CounterWalkTest::_putBack(std::size_t index) {
    if (_model.putBackMaybe && _openScreen) {
        // An earlier code refused while the product field was out of sight
        // (another section, the close question over it) is still open: what
        // the page holds for the field decides it now, before this one is
        // judged, which can go back only where that one did not.
        _decidePutBackMaybe(counter().controller().productText());
    }
    // A refused entry goes back into the product field only over nothing:
    // the field empty on its own bill, and no entry typed after it.
    // An unknown code is refused as its turn comes, with the message naming
    // it: an entry typed after that message came too late to be ahead of it.
    const WalkEntry& e = _model.entries[index];
    std::size_t refused = _messages.size();
    for (std::size_t i = e.messagesBefore; e.product.empty() && i < _messages.size(); ++i) {
        if (_messages[i].rfind(e.typed + ": ", 0) == 0) {
            refused = i;
            break;
        }
    }
    const bool last = std::none_of(_model.entries.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                                   _model.entries.end(), [&](const WalkEntry& later) {
                                       return !later.kept && !later.quick && !later.stepped &&
                                              later.messagesBefore <= refused;
                                   });
    if (!last || e.slot != _model.slot || !_model.personText.empty() || _model.putBack) {
        return;
    }
    if (e.product.empty() && refused == _messages.size()) {
        // Not refused yet: an entry typed before its turn comes may be taken
        // first.
        _model.putBackMaybe = index;
        return;
    }
    _model.entries[index].putBack = true;
    _model.putBack = index;
}

bool CounterWalkTest::_waiting() const {
    return std::any_of(_model.entries.begin(), _model.entries.end(),
                       [](const WalkEntry& e) { return e.place == WalkEntry::Place::pending; });
}

bool CounterWalkTest::_counterQuiet() {
    const BillingPageController& entries = counter().controller();
    return !entries.isAddingItem() && !entries.isSteppingQuantity() &&
           !controller().isMutatingDraft() && !KeyHold::of(_host.get());
}

void CounterWalkTest::_waitFor(const std::function<bool()>& done) {
    // Work off the UI thread (a PIN checked, a section's history) ends in
    // its own time; the limit only bounds a hang, and the check after the
    // step says what did not come.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < limit) {
        spinFor(std::chrono::milliseconds(1));
    }
}

void CounterWalkTest::_settle() {
    // Until the counter is where the walk expects it and nothing moves, or
    // until nothing moves for many turns of the event loop (the check then
    // says what is wrong). Counted in turns, not time: only a line write
    // runs off the event loop, and the walk waits for that. The limit only
    // bounds a hang.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    QTimer& idle = counter().typing().idleTimer();
    std::string last;
    int sameTurns = 0;
    for (;;) {
        spinEventLoop(1);
        _resolve();
        const bool quiet = _counterQuiet();
        if (!_waiting()) {
            // A pause between steps, unless a question waits for the walk's
            // own pause: an entry that waits for one asks its question now.
            fireTimer(&idle);
        }
        const bool writing = controller().isMutatingDraft();
        const std::string now = _stateText();
        sameTurns = now == last ? sameTurns + 1 : 0;
        last = now;
        const bool still = (!writing || _model.storeHeld) && sameTurns >= 3;
        if (still && (quiet || _waiting()) && _violation().empty()) {
            return;
        }
        if ((still && sameTurns >= 50) || std::chrono::steady_clock::now() > limit) {
            return;
        }
        if (writing && !_model.storeHeld) {
            // The database's thread writes the line.
            spinFor(std::chrono::milliseconds(1));
        }
    }
}

std::string CounterWalkTest::_stateText() {
    std::string text = std::to_string(_messages.size());
    for (const auto& [slot, draft] : controller().drafts()) {
        text += " " + std::to_string(slot) + ":";
        for (const auto& line : draft.items()) {
            text += std::to_string(line->quantity()) + ",";
        }
    }
    const BillingPageController& entries = counter().controller();
    text += std::to_string(entries.isAddingItem()) +
            std::to_string(controller().isMutatingDraft()) + std::to_string(questionShown()) +
            std::to_string(KeyHold::of(_host.get()) != nullptr) +
            std::to_string(controller().selectedSlot()) +
            std::to_string(controller().selectedSectionIndex()) +
            std::to_string(lumbrisk::testing::answeringDialog() != nullptr) +
            std::to_string(QApplication::activePopupWidget() != nullptr);
    return text;
}

std::string CounterWalkTest::_describe(const WalkEntry& e) const {
    std::string out = "#" + std::to_string(e.step) + " " + e.typed;
    if (e.quantity != 1) {
        out += " \u00D7" + std::to_string(e.quantity);
    }
    out += e.kept ? " (typed on Bills)" : " (for slot " + std::to_string(e.slot) + ")";
    return out;
}

}  // namespace lumbrisk::testing
