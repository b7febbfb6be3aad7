#include "counter_walk.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QWindow>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>

#include "billing/page/views/billing_counter.h"
#include "billing/page/views/billing_quantity_confirmation.h"
#include "billing/views/slot_boards.h"

namespace lumbrisk::testing {

namespace {

bool isSectionKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers held = key.modifiers() & ~Qt::GroupSwitchModifier;
    return (held == Qt::ControlModifier || held == Qt::AltModifier) && key.key() >= Qt::Key_1 &&
           key.key() <= Qt::Key_8;
}

// Whether `message` names `label` as an entry that did not land: it starts
// with it ("8906999999999: No exact product …") or lists it after "Also not
// added: ".
bool namesEntry(const std::string& message, const std::string& label) {
    if (message.rfind(label + ": ", 0) == 0) {
        return true;
    }
    static const std::string also = "Also not added: ";
    const auto at = message.find(also);
    if (at == std::string::npos) {
        return false;
    }
    std::string list = message.substr(at + also.size());
    if (!list.empty() && list.back() == '.') {
        list.pop_back();
    }
    std::istringstream items(list);
    for (std::string item; std::getline(items, item, ',');) {
        item.erase(0, item.find_first_not_of(' '));
        if (item == label) {
            return true;
        }
    }
    return false;
}

}  // namespace

const char* walkFaultName(WalkFault fault) {
    switch (fault) {
        case WalkFault::none:
            return "none";
        case WalkFault::questionBlocksWindow:
            return "a question that blocks its window";
        case WalkFault::sectionKeyDropped:
            return "a section key dropped while a line is written";
        case WalkFault::tapOvertakesHeldKeys:
            return "a tap that overtakes held keys";
        case WalkFault::escapeLeavesCounter:
            return "Escape on the Billing page as the back arrow";
        case WalkFault::putBackUnselected:
            return "a put-back entry left unselected";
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
        if (fault == WalkFault::sectionKeyDropped && atWindow &&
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

    bool _tap(QObject* watched, QMouseEvent* tap) {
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
        if (auto* label = qobject_cast<QLabel*>(watched);
            label && (name == "snackBar" || name == "overlayMessageText")) {
            _walk._messages.push_back(label->text().toStdString());
        }
        if (_walk._fault == WalkFault::questionBlocksWindow && name == "largeQuantityDialog") {
            static_cast<QWidget*>(watched)->setWindowModality(Qt::WindowModal);
        }
    }

    CounterWalkTest& _walk;
};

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

std::uint64_t CounterWalkTest::seedOr(std::uint64_t fallback) {
    const char* text = std::getenv("LUMBRISK_WALK_SEED");
    return text && *text ? std::strtoull(text, nullptr, 0) : fallback;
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
    return findVisible<BillingPage>(_screen, "billingPage");
}

QWindow* CounterWalkTest::mainWindow() {
    return _host ? _host->windowHandle() : nullptr;
}

QWindow* CounterWalkTest::keysWindow() {
    if (!QGuiApplication::focusWindow() && _host) {
        // A menu or dialog closed without a window manager leaves no window
        // the keys; one gives them back to the window under it.
        QApplication::setActiveWindow(_host.get());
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

void CounterWalkTest::personText(const std::string& text) {
    for (const char key : text) {
        pause();
        QWindow* window = keysWindow();
        ASSERT_NE(window, nullptr) << "no window has the keys";
        QTest::keyClick(window, key);
    }
    spinEventLoop(2);
}

void CounterWalkTest::scanKeys(const std::string& code, int toMainWindow) {
    pause();
    int sent = 0;
    const auto next = [&]() { return sent++ < toMainWindow ? mainWindow() : keysWindow(); };
    for (const char digit : code) {
        QWindow* window = next();
        ASSERT_NE(window, nullptr) << "no window has the keys";
        QTest::keyClick(window, digit);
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
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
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
    _fault = fault;
    _mix = std::move(mix);
    _model = WalkModel{};
    _steps.clear();
    _messages.clear();
    _messagesChecked = 0;
    _namedCodes.clear();
    _tally.clear();
    Outcome outcome;
    // A bill saved earlier in the day: Bills shows its search, which keeps
    // what is typed there.
    openPage({}, [](BillingStoreSnapshot& snapshot) {
        snapshot.bills = {savedBill("b1", 1, Timestamp::local(2026, 3, 10, 9, 0, 0))};
    });
    _watch = std::make_unique<Watch>(*this);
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
        _settle();
        if (std::string broken = _violation(); !broken.empty() || HasFatalFailure()) {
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
    _steps.push_back("#" + std::to_string(_step) + " " + std::move(text) + " [" +
                     (_model.section == 0 ? "Billing" : "Bills") + ", slot " +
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
    }
}

void CounterWalkTest::_resolve() {
    using Place = WalkEntry::Place;
    // Entries of the counter take their turns in order: one that waits (for
    // its question, or for a held write) holds those after it.
    bool queueWaits = false;
    for (WalkEntry& e : _model.entries) {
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
            continue;
        }
        if (e.asks) {
            if (!e.confirmed) {
                queueWaits = true;
                continue;
            }
            if (!*e.confirmed) {
                e.place = Place::declined;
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

bool CounterWalkTest::_waiting() const {
    return std::any_of(_model.entries.begin(), _model.entries.end(),
                       [](const WalkEntry& e) { return e.place == WalkEntry::Place::pending; });
}

bool CounterWalkTest::_counterQuiet() {
    const BillingPageController& entries = counter().controller();
    return !entries.isAddingItem() && !entries.isSteppingQuantity() &&
           !controller().isMutatingDraft() && !KeyHold::of(_host.get());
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
            std::to_string(QApplication::activeModalWidget() != nullptr) +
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

std::string CounterWalkTest::_violation() {
    using Place = WalkEntry::Place;
    std::ostringstream out;
    // A question shows only for the entry that asks it.
    if (auto* question = openDialog<LargeQuantityDialog>("largeQuantityDialog")) {
        const auto* item = question->findChild<QLabel*>("largeQuantityItem");
        const auto* value = question->findChild<QLabel*>("largeQuantityValue");
        const std::string shown = (item ? item->text().toStdString() : "?") + " " +
                                  (value ? value->text().toStdString() : "?");
        const WalkEntry* asked = _model.asking ? &_model.entries[*_model.asking] : nullptr;
        if (!asked || shown != asked->product + " Quantity: " + std::to_string(asked->quantity)) {
            out << "a question shows for " << shown << ", which "
                << (asked ? "is not what " + _describe(*asked) + " asks" : "no entry asks") << "\n";
        }
    }
    // Every line of every bill is an entry's, and every entry that landed is
    // on the bill of the slot it was typed for.
    std::map<std::int64_t, std::map<std::string, std::int64_t>> expected;
    for (const WalkEntry& e : _model.entries) {
        if (e.place == Place::line) {
            expected[e.slot][e.product] += e.quantity;
        }
    }
    std::map<std::int64_t, std::map<std::string, std::int64_t>> actual;
    for (const auto& [slot, draft] : controller().drafts()) {
        for (const auto& line : draft.items()) {
            actual[slot][line->productName()] += line->quantity();
        }
    }
    for (auto& [slot, lines] : actual) {
        std::erase_if(lines, [](const auto& each) { return each.second == 0; });
    }
    std::erase_if(actual, [](const auto& each) { return each.second.empty(); });
    if (actual != expected) {
        const auto show = [](const auto& bills) {
            std::string text;
            for (const auto& [slot, lines] : bills) {
                text += " slot " + std::to_string(slot) + ":";
                for (const auto& [name, quantity] : lines) {
                    text += " " + name + " \u00D7" + std::to_string(quantity);
                }
            }
            return text.empty() ? std::string(" nothing") : text;
        };
        out << "the bills hold" << show(actual) << "; the entries that landed make"
            << show(expected) << "\n";
    }
    // An entry that did not land is named.
    for (WalkEntry& e : _model.entries) {
        if (e.place != Place::named || e.seenNamed) {
            continue;
        }
        const std::string label =
            e.product.empty() ? e.typed : e.product + " \u00D7" + std::to_string(e.quantity);
        const std::string text = e.product.empty() ? label : label + " not added: the bill changed";
        const bool named = std::any_of(
            _messages.begin() + static_cast<std::ptrdiff_t>(e.messagesBefore), _messages.end(),
            [&](const std::string& message) {
                return e.product.empty() ? namesEntry(message, label) : message.rfind(text, 0) == 0;
            });
        e.seenNamed = named;
        if (!named) {
            out << "no message names " << _describe(e) << "\n";
        }
    }
    // A product's code is never named as not added: it landed.
    for (; _messagesChecked < _messages.size(); ++_messagesChecked) {
        const std::string& message = _messages[_messagesChecked];
        for (const WalkProduct& p : kWalkProducts) {
            if (namesEntry(message, p.code)) {
                _namedCodes += "a message names " + p.code + " (" + p.name +
                               ") as not added: " + message + "\n";
            }
        }
    }
    out << _namedCodes;
    // Scans typed on Bills are in its search field, in order, glued to
    // nothing else.
    std::string kept;
    bool keptWaits = false;
    for (const WalkEntry& e : _model.entries) {
        if (e.kept && e.visit == _model.visit) {
            keptWaits = keptWaits || e.place == Place::pending;
            if (e.place == Place::kept) {
                kept += e.typed;
            }
        }
    }
    // (Not while section keys wait: the screen shows what it showed.)
    if (!keptWaits && !_model.keysHeld && _model.section == 1) {
        auto* search = findVisible<QLineEdit>(_screen, "billsSearchField");
        const std::string held = search ? search->text().toStdString() : "(no search shown)";
        if (search ? held != kept : !kept.empty()) {
            out << "the Bills search holds \"" << held << "\", the scans typed there \"" << kept
                << "\"\n";
        }
    }
    std::string text = out.str();
    if (!text.empty()) {
        text += "entries:";
        for (const WalkEntry& e : _model.entries) {
            static const std::array<const char*, 5> places{"waiting", "a line", "named", "kept",
                                                           "declined"};
            if (e.step + 40 >= _step) {
                text += "\n  " + _describe(e) + ": " + places[static_cast<int>(e.place)];
            }
        }
        text += "\nmessages (last 5):";
        for (std::size_t i = _messages.size() > 5 ? _messages.size() - 5 : 0; i < _messages.size();
             ++i) {
            text += "\n  " + _messages[i];
        }
        QWidget* focused = QApplication::focusWidget();
        text += "\nthe keys: " + (focused ? std::string(focused->metaObject()->className()) +
                                                " \"" + focused->objectName().toStdString() + "\""
                                          : std::string("no widget"));
        text += "\non screen: section " + std::to_string(controller().selectedSectionIndex()) +
                ", slot " + std::to_string(controller().selectedSlot());
    }
    return text;
}

}  // namespace lumbrisk::testing
