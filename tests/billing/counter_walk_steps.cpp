// The walk's steps: what it may do next, and each kind of step with what
// it expects of it.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <algorithm>
#include <array>

#include "billing/page/views/billing_counter.h"
#include "billing/page/views/billing_quantity_confirmation.h"
#include "counter_walk.h"

namespace lumbrisk::testing {

std::vector<CounterWalkTest::Choice> CounterWalkTest::_choices() {
    if ((_model.over == WalkModel::Over::menu || _model.over == WalkModel::Over::dropDownList) &&
        !QApplication::activePopupWidget()) {
        // A question that came up took the keys: the menu or list closed.
        _log("(the open list or menu closed as a question came up)");
        _model.over = WalkModel::Over::none;
    }
    const WalkModel& m = _model;
    const bool billing = m.section == 0 && page();
    const bool none = m.over == WalkModel::Over::none;
    const bool question = questionShown();
    const bool pending = std::any_of(m.entries.begin(), m.entries.end(), [](const WalkEntry& e) {
        return e.place == WalkEntry::Place::pending;
    });
    const bool waiting = pending || m.asking;
    const bool billSlot = m.slot == 1 || m.slot == 2;
    // A write held too long is let go: the cashier waits for a slow disk.
    if (m.storeHeld &&
        (_step - m.storeHeldSince > 12 || (m.keysHeld && !_mix.keysAfterAHeldSectionKey))) {
        return {{1, "releaseWrites", &CounterWalkTest::_releaseWrites}};
    }
    std::vector<Choice> out;
    out.push_back({30, "scan", &CounterWalkTest::_scan});
    out.push_back({4, "scanUnknown", &CounterWalkTest::_scanUnknown});
    if (counter().typing().idleTimer().isActive()) {
        out.push_back({8, "pause", &CounterWalkTest::_pause});
    }
    if (!m.keysHeld && (!none || question || billing)) {
        out.push_back({6, "escape", &CounterWalkTest::_escape});
    }
    if (question && m.asking && !m.keysHeld) {
        out.push_back({10, "answer", &CounterWalkTest::_answer});
    }
    if (m.storeHeld) {
        out.push_back({1, "releaseWrites", &CounterWalkTest::_releaseWrites});
    } else {
        out.push_back({3, "holdWrites", &CounterWalkTest::_holdWrites});
    }
    if (!none || question) {
        // A tap on the page under a question does nothing.
        if (none && billing && !m.keysHeld) {
            out.push_back({3, "tapSlot", &CounterWalkTest::_tapSlot});
        }
        return out;
    }
    out.push_back({m.storeHeld ? 8 : 4, "sectionKey", &CounterWalkTest::_sectionKey});
    if (billing) {
        // (Not behind a held key to Bills: the tap would come back to a
        // page drawn anew.)
        if (!m.keysHeld || !m.heldToBills) {
            out.push_back({m.storeHeld ? 10 : 5, "tapSlot", &CounterWalkTest::_tapSlot});
        }
        // (Not over an entry a declined question put back: the keys would
        // edit it, and its quantity would go with the next scan.)
        const QString quantity = page()->quantityField()->text().trimmed();
        if (!m.keysHeld && (quantity.isEmpty() || quantity == QStringLiteral("1"))) {
            out.push_back({4, "strayKeys", &CounterWalkTest::_strayKeys});
        }
        if (!m.keysHeld && !blockerShown()) {
            out.push_back({2, "openDropDown", &CounterWalkTest::_openDropDown});
        }
        if (!m.keysHeld && billSlot && !m.asking && m.personText.empty()) {
            out.push_back({5, "largeQuantity", &CounterWalkTest::_largeQuantity});
        }
        if (!waiting && !m.storeHeld && billSlot && page()->productField()->text().isEmpty()) {
            out.push_back({4, "personName", &CounterWalkTest::_personName});
        }
    }
    if (!m.keysHeld && !blockerShown()) {
        out.push_back({2, "openTools", &CounterWalkTest::_openTools});
    }
    if (!waiting && !m.storeHeld && !m.keysHeld && !blockerShown()) {
        out.push_back({2, "openCloseQuestion", &CounterWalkTest::_openCloseQuestion});
    }
    if (!_mix.steps.empty()) {
        std::erase_if(out, [this](const Choice& c) { return !_mix.steps.contains(c.name); });
    }
    for (Choice& c : out) {
        if (const auto weight = _mix.weights.find(c.name); weight != _mix.weights.end()) {
            c.weight = weight->second;
        }
    }
    return out;
}

// ---- Steps

void CounterWalkTest::_scan() {
    const WalkProduct& product = kWalkProducts[std::uniform_int_distribution<std::size_t>(
        0, kWalkProducts.size() - 1)(_random)];
    _scanCode(product.code, 0);
}

void CounterWalkTest::_scanUnknown() {
    // Glued to what a person left in the field it would name that text too:
    // such a code is scanned only where nothing is left.
    const bool counterEntry =
        _model.over != WalkModel::Over::none || questionShown() || _model.section == 0;
    if (counterEntry && !_model.personText.empty()) {
        _scan();
        return;
    }
    _scanCode(kWalkUnknownCode, 0);
}

void CounterWalkTest::_scanCode(const std::string& code, int toMainWindow) {
    std::string product;
    for (const WalkProduct& p : kWalkProducts) {
        if (p.code == code) {
            product = p.name;
        }
    }
    // Over a question, a menu, a list or the close question the scan is the
    // counter's next entry; on Bills its search keeps it.
    const bool over = _model.over != WalkModel::Over::none || questionShown();
    WalkEntry& entry = _typed(code, product);
    if (!over && _model.section == 1) {
        entry.kept = true;
        entry.visit = _model.visit;
    }
    _log("scan " + code + (product.empty() ? " (names nothing)" : " (" + product + ")") +
         (toMainWindow > 0
              ? ", its first " + std::to_string(toMainWindow) + " keys to the main window"
              : ""));
    if (_model.over == WalkModel::Over::menu || _model.over == WalkModel::Over::dropDownList) {
        _model.over = WalkModel::Over::none;
    }
    scanKeys(code, toMainWindow);
}

void CounterWalkTest::_strayKeys() {
    static const std::array<const char*, 3> strays{"x", "zq", "xy"};
    const std::string keys = strays[std::uniform_int_distribution<std::size_t>(0, 2)(_random)];
    _log("\"" + keys + "\" by hand into the product field");
    if (!focusProductField()) {
        _log("(the product field did not take the keys)");
        return;
    }
    personText(keys);
    // What the person sees there now is theirs.
    _model.personText = page() ? page()->productField()->text().toStdString() : std::string();
}

void CounterWalkTest::_personName() {
    const WalkProduct& product = kWalkProducts[std::uniform_int_distribution<std::size_t>(
        0, kWalkProducts.size() - 1)(_random)];
    const bool thenScan = std::uniform_int_distribution<int>(0, 2)(_random) == 0;
    _log(std::string("\"") + product.name + "\" by hand into the product field, Enter" +
         (thenScan ? ", then a scan" : ", Enter"));
    if (!focusProductField()) {
        _log("(the product field did not take the keys)");
        return;
    }
    personText(product.name);
    // The name is picked; the quantity field takes the keys.
    personKey(Qt::Key_Return);
    if (thenScan) {
        // The scan is an entry of its own; the picked name stays.
        _model.personText = product.name;
        _scan();
        return;
    }
    _typed(product.name, product.name);
    personKey(Qt::Key_Return);
}

void CounterWalkTest::_escape() {
    if (_model.over != WalkModel::Over::none) {
        const bool enter = _model.over == WalkModel::Over::closeQuestion &&
                           std::uniform_int_distribution<int>(0, 1)(_random) == 1;
        _log(enter ? "Enter (Cancel has the focus)" : "Escape");
        _model.over = WalkModel::Over::none;
        personKey(enter ? Qt::Key_Return : Qt::Key_Escape);
        return;
    }
    if (questionShown()) {
        _log("Escape on the question");
        WalkEntry& asked = _model.entries[*_model.asking];
        asked.confirmed = false;
        asked.slotAtAnswer = _model.slot;
        _model.asking.reset();
        personKey(Qt::Key_Escape);
        return;
    }
    _log("Escape");
    _model.personText.clear();
    personKey(Qt::Key_Escape);
}

void CounterWalkTest::_largeQuantity() {
    if (!page() || !page()->productField()->text().isEmpty()) {
        _log("(the field holds an entry: no quantity typed)");
        return;
    }
    const WalkProduct& product = kWalkProducts[std::uniform_int_distribution<std::size_t>(
        0, kWalkProducts.size() - 1)(_random)];
    _log(std::string("the product field, Tab, 1500 by hand, then a scan of ") + product.name);
    if (!focusProductField()) {
        _log("(the product field did not take the keys)");
        return;
    }
    personKey(Qt::Key_Tab);
    if (!page() || !page()->quantityField()->hasFocus()) {
        _log("(Tab did not reach the quantity field)");
        return;
    }
    personText("1500");
    WalkEntry& entry = _typed(product.code, product.name);
    entry.quantity = 1500;
    entry.asks = true;
    _model.asking = _model.entries.size() - 1;
    scanKeys(product.code);
}

void CounterWalkTest::_pause() {
    // The cashier stops typing: a question waiting for that comes up.
    QTimer& idle = counter().typing().idleTimer();
    // (On Bills a scan there goes to its search: only a pause.)
    // The next scan's first keys go where the keys went before the pause:
    // only while the main window has them.
    const bool mainHasKeys = _model.over == WalkModel::Over::none && !questionShown() &&
                             QGuiApplication::focusWindow() == mainWindow();
    int how = _model.keysHeld || _model.section != 0 || !mainHasKeys
                  ? 0
                  : std::uniform_int_distribution<int>(0, 3)(_random);
    if (how == 2 && !_mix.scanAsAQuestionComesUp) {
        how = 3;
    }
    static const std::array<const char*, 4> ways{
        "a pause", "a pause", "a pause, and a scan as a question comes up",
        "a pause, and a scan once a question shows, before it has the keys"};
    _log(ways[how]);
    fireTimer(&idle);
    if (how < 2) {
        return;
    }
    if (how == 3) {
        // The question is put up; the window system has not given it the
        // keys yet.
        QCoreApplication::sendPostedEvents();
    }
    // The first keys go to the window that had the keys before it.
    const WalkProduct& product =
        kWalkProducts[std::uniform_int_distribution<std::size_t>(0, 2)(_random)];
    _scanCode(product.code, std::uniform_int_distribution<int>(1, 14)(_random));
}

void CounterWalkTest::_answer() {
    auto* question = openDialog<LargeQuantityDialog>("largeQuantityDialog");
    WalkEntry& asked = _model.entries[*_model.asking];
    const int how = std::uniform_int_distribution<int>(0, 5)(_random);
    const bool confirm = how < 3;
    asked.confirmed = confirm;
    asked.slotAtAnswer = _model.slot;
    _model.asking.reset();
    const bool scanAfter = std::uniform_int_distribution<int>(0, 2)(_random) == 0;
    static const std::array<const char*, 6> ways{"Confirm",         "Confirm", "Confirm",
                                                 "Cancel by Enter", "Escape",  "a tap on Cancel"};
    _log(std::string("answer ") + ways[how] + " for " + _describe(asked) +
         (scanAfter ? ", and a scan as the question goes" : ""));
    if (confirm) {
        tap(question->checkBox());
        tap(question->confirmButton());
    } else if (how == 3) {
        personKey(Qt::Key_Return);
    } else if (how == 4) {
        personKey(Qt::Key_Escape);
    } else {
        tap(question->cancelButton());
    }
    if (scanAfter) {
        const WalkProduct& product =
            kWalkProducts[std::uniform_int_distribution<std::size_t>(0, 2)(_random)];
        _scanCode(product.code, 14);
    }
}

void CounterWalkTest::_tapSlot() {
    const int roll = std::uniform_int_distribution<int>(0, 9)(_random);
    const std::int64_t slot = roll == 0 ? -1 : (roll % 2 ? 1 : 2);
    QWidget* tile = slotTile(slot);
    if (!tile) {
        _log("(no tile of slot " + std::to_string(slot) + " shown)");
        return;
    }
    // A tap under a question does nothing, nor one on the screen blocked
    // while a line is written; one made while the keys are held waits
    // behind them.
    const bool lost = questionShown() || (!_model.keysHeld && blockerShown());
    _log("tap on slot " + std::to_string(slot) + (lost ? " (blocked)" : ""));
    if (!lost) {
        _selectSlot(slot);
    }
    tap(tile);
}

void CounterWalkTest::_sectionKey() {
    const bool toBills =
        _mix.bills && _model.section == 0 && std::uniform_int_distribution<int>(0, 4)(_random) < 3;
    if (!_model.keysHeld && controller().isMutatingDraft()) {
        // It waits for the line write, and what is typed after it too.
        _model.keysHeld = true;
    }
    _model.heldToBills = _model.heldToBills || (_model.keysHeld && toBills);
    _log(toBills ? "Ctrl+2" : "Ctrl+1");
    const int section = toBills ? 1 : 0;
    if (section != _model.section) {
        _model.section = section;
        _model.visit += section;
    }
    personKey(toBills ? Qt::Key_2 : Qt::Key_1, Qt::ControlModifier);
}

void CounterWalkTest::_holdWrites() {
    _log("the disk stalls: line writes are held");
    _storeReleased = Completion();
    _storeHold.emplace(holdStore(app().store, _storeReleased));
    _model.storeHeld = true;
    _model.storeHeldSince = _step;
}

void CounterWalkTest::_releaseWrites() {
    _log("the disk is back: held writes go on");
    _storeReleased.complete();
    run(std::move(*_storeHold));
    _storeHold.reset();
    _model.storeHeld = false;
    _model.keysHeld = false;
    _model.heldToBills = false;
}

void CounterWalkTest::_openDropDown() {
    if (_model.slot != -1) {
        QWidget* tile = slotTile(-1);
        if (!tile) {
            _log("(no purchase tile shown)");
            return;
        }
        _log("tap on the purchase slot");
        _selectSlot(-1);
        tap(tile);
    }
    _tapOpen(page() ? findVisible<QComboBox>(page(), "purchaseSupplier") : nullptr,
             "the supplier list", WalkModel::Over::dropDownList);
}

void CounterWalkTest::_openTools() {
    _tapOpen(findVisible<QAbstractButton>(_screen, "desktopToolsButton"), "the Tools menu",
             WalkModel::Over::menu);
}

void CounterWalkTest::_tapOpen(QWidget* opener, const std::string& what, WalkModel::Over over) {
    if (!opener) {
        _log("(" + what + " is not shown)");
        return;
    }
    tap(opener);
    const bool open = QApplication::activePopupWidget() != nullptr;
    _log(open ? what + " opened by a tap" : "(" + what + " did not open)");
    if (open) {
        _model.over = over;
    }
}

void CounterWalkTest::_openCloseQuestion() {
    auto* back = _screen->findChild<QAbstractButton*>("dashboardBack");
    if (!back || !back->isVisible()) {
        _log("(no back arrow shown)");
        return;
    }
    const bool before = openDialog<QDialog>("confirmDialog") != nullptr;
    tap(back);
    const bool shown = !before && openDialog<QDialog>("confirmDialog") != nullptr;
    _log(shown ? "the back arrow: the close question" : "the back arrow (no question)");
    if (shown) {
        _model.over = WalkModel::Over::closeQuestion;
    }
}

void CounterWalkTest::_finish() {
    ++_step;
    _log("the end of the walk: every question answered, every write let go");
    for (int round = 0; round < 20; ++round) {
        if (_model.storeHeld) {
            _releaseWrites();
        } else if (_model.over != WalkModel::Over::none) {
            _escape();
        } else if (questionShown() && _model.asking) {
            _escape();
        } else if (!fireTimer(&counter().typing().idleTimer())) {
            _settle();
            break;
        }
        _settle();
    }
}

}  // namespace lumbrisk::testing
