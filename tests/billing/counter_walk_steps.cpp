// The walk's steps: what it may do next, and each kind of step with what
// it expects of it.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "billing/page/views/billing_counter.h"
#include "billing/page/views/billing_quantity_confirmation.h"
#include "billing/views/entry_status_views.h"
#include "counter_walk.h"
#include "dashboard/core/admin_pin_rules.h"

namespace lumbrisk::testing {

void CounterWalkTest::_overClosed() {
    if ((_model.over == WalkModel::Over::menu || _model.over == WalkModel::Over::dropDownList) &&
        !QApplication::activePopupWidget()) {
        // A question that came up took the keys: the menu or list closed.
        _log("(the open list or menu closed as a question came up)");
        _model.over = WalkModel::Over::none;
    }
}

std::vector<CounterWalkTest::Choice> CounterWalkTest::_choices() {
    _overClosed();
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
    // The window laid out narrow behind held taps is widened again once
    // they went.
    if (_narrow && !m.keysHeld && !m.storeHeld && !KeyHold::of(_host.get())) {
        return {{1, "relayout", &CounterWalkTest::_relayout}};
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
    if (m.over == WalkModel::Over::closeQuestion && !m.keysHeld && !question) {
        out.push_back({4, "loneEnter", &CounterWalkTest::_loneEnter});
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
        // Also behind a held key to Bills: the tap keeps its meaning on the
        // page drawn anew.
        out.push_back({m.storeHeld ? 10 : 5, "tapSlot", &CounterWalkTest::_tapSlot});
        // The page laid out anew between a held tap and its turn.
        if (m.keysHeld && !m.heldTaps.empty()) {
            out.push_back({6, "relayout", &CounterWalkTest::_relayout});
        }
        // (Not over an entry a declined question put back: the keys would
        // edit it, and its quantity would go with the next scan.)
        const QString quantity =
            page()->quantityField() ? page()->quantityField()->text().trimmed() : QString();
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
    const bool calm = !waiting && !m.storeHeld && !m.keysHeld && !blockerShown();
    if (calm) {
        out.push_back({2, "openCloseQuestion", &CounterWalkTest::_openCloseQuestion});
    }
    if (calm && m.section <= 1) {
        out.push_back({2, "backKey", &CounterWalkTest::_backKey});
    }
    if (calm && billing && billSlot && !linesOf(m.slot).empty()) {
        out.push_back({3, "payment", &CounterWalkTest::_payment});
    }
    if (calm && billing && billSlot) {
        out.push_back({2, "productGrid", &CounterWalkTest::_productGrid});
    }
    if (calm && billing && billSlot && m.personText.empty() && !m.putBack &&
        page()->productField()->text().isEmpty()) {
        out.push_back({4, "fastValue", &CounterWalkTest::_fastValue});
    }
    if (calm && billing) {
        out.push_back({3, "toolDialog", &CounterWalkTest::_toolDialog});
    }
    if (calm && billing && billSlot && m.personText.empty() && !m.putBack &&
        page()->productField()->text().isEmpty()) {
        out.push_back({2, "packPicker", &CounterWalkTest::_packPicker});
        out.push_back({2, "manualItem", &CounterWalkTest::_manualItem});
    }
    if (!m.storeHeld && !m.keysHeld && !blockerShown()) {
        out.push_back({2, "otherSection", &CounterWalkTest::_otherSection});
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
    // A packed product's barcode, or a loose good's short code (not where an
    // amount is typed: there it is the field's value).
    auto* focused = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    const bool intoAmount =
        focused && (focused->inputMethodHints() & Qt::ImhFormattedNumbersOnly) != 0;
    const std::size_t pick = std::uniform_int_distribution<std::size_t>(
        0, kWalkProducts.size() + (intoAmount ? 0 : kWalkShortProducts.size()) - 1)(_random);
    const WalkProduct& product = pick < kWalkProducts.size()
                                     ? kWalkProducts[pick]
                                     : kWalkShortProducts[pick - kWalkProducts.size()];
    // Now and then the scanner stalls midway, where its keys go to the
    // empty product field.
    BillingPage* shown = _model.section == 0 ? page() : nullptr;
    const bool intoField = shown && shown->productField()->hasFocus() &&
                           _model.over == WalkModel::Over::none && !questionShown() &&
                           !_model.keysHeld && _model.personText.empty();
    int splitAt = intoField && std::uniform_int_distribution<int>(0, 5)(_random) == 0
                      ? std::uniform_int_distribution<int>(2, 11)(_random)
                      : 0;
    if (splitAt >= static_cast<int>(product.code.size())) {
        splitAt = static_cast<int>(product.code.size()) - 1;
    }
    _scanCode(product.code, 0, splitAt);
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
    _scanCode(walkUnknownCode(++_model.unknownScans), 0);
}

void CounterWalkTest::_scanCode(const std::string& code, int toMainWindow, int splitAt,
                                int spinAt) {
    const WalkProduct* named = walkProductOf(code);
    const std::string product = named ? named->name : std::string();
    // Over a question, a menu, a list or the close question the scan is the
    // counter's next entry; on Bills its search keeps it, on another section
    // the text field that has the keys (a search) does, and where the keys
    // rest on anything else it is the counter's next entry.
    const bool over = _model.over != WalkModel::Over::none || questionShown();
    std::string keptIn;
    if (!over && _model.section == 1) {
        keptIn = "billsSearchField";
    } else if (!over && _model.section > 1) {
        // (The window that takes the keys, given them back as a window
        // manager would after a dialog closed.)
        keysWindow();
        auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (edit && edit->isVisible() && !edit->isReadOnly() &&
            edit->echoMode() == QLineEdit::Normal && !edit->objectName().isEmpty()) {
            keptIn = edit->objectName().toStdString();
        }
    }
    WalkEntry& entry = _typed(code, product);
    if (!keptIn.empty()) {
        entry.kept = true;
        entry.keptIn = keptIn;
        entry.visit = _model.visit;
    } else {
        // (The window that takes the keys, given them back as a window
        // manager would after a dialog closed.)
        keysWindow();
        BillingPage* shown = page();
        if (!over && !_scanIntoDialog && _model.section == 0 &&
            ((_model.keysHeld && _model.heldRefocus) ||
             (shown && shown->productField()->hasFocus()))) {
            // Typed into the product field (held keys go there once the page
            // is back), it replaces an entry put back there; over a
            // question, a list or a dialog, or typed where another control
            // of the page has the keys, the field keeps it.
            _model.putBack.reset();
        }
    }
    // Mostly a scanner's 2 ms a key; now and then a slow wedge's 30-50 ms.
    _scanGapMs = std::uniform_int_distribution<int>(0, 3)(_random) == 0 ? 40 : 2;
    // Now and then a code has its Enter held up behind it: still the scan's
    // Enter, so the entry ends where it would have (a code that names
    // nothing is named wherever it was typed).
    _enterLateMs =
        std::uniform_int_distribution<int>(0, 4)(_paceRandom) == 0
            ? (product.empty() ? std::uniform_int_distribution<int>(100, 300)(_paceRandom)
                               : std::uniform_int_distribution<int>(60, 1000)(_paceRandom))
            : 0;
    _log(
        "scan " + code + (product.empty() ? " (names nothing)" : " (" + product + ")") +
        (_scanGapMs > 2 ? " at 30-50 ms a key" : "") +
        (_enterLateMs > 0 ? ", its Enter " + std::to_string(_enterLateMs) + " ms late" : "") +
        (splitAt > 0 ? ", stalled after " + std::to_string(splitAt) + " keys" : "") +
        (toMainWindow > 0
             ? ", its first " + std::to_string(toMainWindow) + " keys to the main window"
             : "") +
        (spinAt > 0 ? ", the window system's turn after " + std::to_string(spinAt) + " keys" : ""));
    if (_model.over == WalkModel::Over::menu || _model.over == WalkModel::Over::dropDownList) {
        _model.over = WalkModel::Over::none;
    }
    scanKeys(code, toMainWindow, splitAt, spinAt);
}

void CounterWalkTest::_strayKeys() {
    static const std::array<const char*, 3> strays{"x", "zq", "xy"};
    const int how = std::uniform_int_distribution<int>(0, 5)(_random);
    std::string keys = strays[std::uniform_int_distribution<std::size_t>(0, 2)(_random)];
    const int repeats = how == 4 ? std::uniform_int_distribution<int>(2, 6)(_random) : 0;
    _log("\"" + keys + "\" " +
         (how == 4   ? "held down (" + std::to_string(repeats) + " repeats)"
          : how == 5 ? "pasted"
                     : "by hand") +
         " into the product field");
    if (!focusProductField()) {
        _log("(the product field did not take the keys)");
        return;
    }
    // The person sees what the field holds selected (F2 selects it, as a
    // put-back entry is): what they type replaces it.
    QLineEdit* field = page()->productField();
    const bool replaces = field->hasSelectedText() && field->selectedText() == field->text();
    if (how == 4) {
        personHeldKey(keys[0], repeats);
        keys = std::string(static_cast<std::size_t>(repeats) + 1, keys[0]);
    } else if (how == 5) {
        personPaste(keys);
    } else {
        personText(keys);
    }
    // They replace what the field shows selected (an entry put back is,
    // until a click in the field moves the caret), or go after it.
    if (replaces) {
        _model.personText = keys;
    } else if (_model.putBack) {
        const WalkEntry& back = _model.entries[*_model.putBack];
        _model.personText = (back.product.empty() ? back.typed : back.product) + keys;
    } else {
        _model.personText += keys;
    }
    _model.putBack.reset();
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
    // The name is picked; the quantity field takes the keys. A fast cashier
    // presses Enter at once.
    if (std::uniform_int_distribution<int>(0, 1)(_random) == 0) {
        personGap();
        QTest::keyClick(keysWindow(), Qt::Key_Return);
        spinEventLoop(2);
    } else {
        personKey(Qt::Key_Return);
    }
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
    _overClosed();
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
    _model.putBack.reset();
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
    if (!page() || !page()->quantityField() || !page()->quantityField()->hasFocus()) {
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
        // What the answer let go (entries named behind the question, one put
        // back into the field) is there before the scan's first key.
        _resolve();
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
    if (_model.keysHeld) {
        _model.heldTaps.insert(slot);
    }
    tap(tile);
}

void CounterWalkTest::_sectionKey() {
    const bool toBills =
        _mix.bills && _model.section != 1 && std::uniform_int_distribution<int>(0, 4)(_random) < 3;
    if (!_model.keysHeld && controller().isMutatingDraft()) {
        // It waits for the line write, and what is typed after it too.
        _model.keysHeld = true;
    }
    _model.heldToBills = _model.heldToBills || (_model.keysHeld && toBills);
    _log(toBills ? "Ctrl+2" : "Ctrl+1");
    const int section = toBills ? 1 : 0;
    if (section != _model.section) {
        _model.heldRefocus = _model.heldRefocus || _model.keysHeld;
        _model.section = section;
        _model.visit += section == 0 ? 0 : 1;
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
    _model.heldRefocus = false;
    _model.heldTaps.clear();
    // The keys the window held are let go: their entries queue as any
    // other, also when writes stall again before their turn.
    for (WalkEntry& e : _model.entries) {
        e.held = false;
    }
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

namespace lumbrisk::testing {

// ---- Steps where keys go into dialogs and other screens

void CounterWalkTest::_intoDialogField(QLineEdit* field, const std::string& what, bool amount) {
    // What a person types stays in the field; a product's code at a
    // scanner's pace is the counter's next entry, and so is any code too long
    // for an amount; the field keeps what it held.
    if (!field->hasFocus()) {
        tap(field);
    }
    // An amount offered as a selected "0" is replaced by what is typed.
    const bool replaced = field->hasSelectedText() && field->selectedText() == field->text();
    const std::string before = field->text().toStdString();
    const int how = std::uniform_int_distribution<int>(0, amount ? 2 : 1)(_random);
    if (how == 0 && amount) {
        _fastValueIn(field, what);
        return;
    }
    if (how == 0) {
        const std::string typed = "Ravi";
        _log("\"" + typed + "\" by hand into " + what);
        personText(typed);
        const std::string want = replaced ? typed : before + typed;
        if (field->text().toStdString() != want) {
            _model.stepFault += what + " holds \"" + field->text().toStdString() + "\" after \"" +
                                want + "\" was typed there\n";
        }
        return;
    }
    const std::string code =
        how == 1 ? kWalkProducts[std::uniform_int_distribution<std::size_t>(0, 2)(_random)].code
                 : walkUnknownCode(++_model.unknownScans);
    QPointer<QLineEdit> still(field);
    _log("into " + what + ":");
    _scanCode(code, 0);
    spinEventLoop(2);
    if (still && still->isVisible() && still->text().toStdString() != before) {
        _model.stepFault += what + " holds \"" + still->text().toStdString() +
                            "\" after a scan; it held \"" + before + "\"\n";
    }
}

void CounterWalkTest::_closeDialogs() {
    for (int round = 0; round < 6; ++round) {
        QWidget* top = QApplication::activeModalWidget();
        if (!top) {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (qobject_cast<QDialog*>(w) && w->isVisible() && w != _host.get()) {
                    top = w;
                }
            }
        }
        if (!top) {
            return;
        }
        _log(std::string("Escape on ") + top->objectName().toStdString());
        QApplication::setActiveWindow(top);
        personKey(Qt::Key_Escape);
        spinEventLoop(2);
    }
}

void CounterWalkTest::_payment() {
    const int which = std::uniform_int_distribution<int>(0, 2)(_random);
    // (F10 asks the admin PIN first: its scan would be typed into the PIN.)
    const bool scanAsItComesUp =
        which != 2 && std::uniform_int_distribution<int>(0, 2)(_random) == 0;
    static const std::array<const char*, 3> ways{"F9, then Cancel", "F9, UPI / Split",
                                                 "F10, the borrower"};
    _log(ways[which]);
    _scanIntoDialog = true;
    const std::shared_ptr<void> done(nullptr, [this](void*) { _scanIntoDialog = false; });
    pause();
    QTest::keyClick(mainWindow(), which == 2 ? Qt::Key_F10 : Qt::Key_F9);
    if (scanAsItComesUp) {
        // The scanner's keys were on their way: the first ones reach the
        // window as the dialog comes up.
        const WalkProduct& product =
            kWalkProducts[std::uniform_int_distribution<std::size_t>(0, 2)(_random)];
        _scanCode(product.code, std::uniform_int_distribution<int>(1, 14)(_random));
    }
    spinEventLoop(2);
    const char* name = which == 2 ? "creditBillDialog" : "paidPaymentDialog";
    if (auto* prompt = openDialog<QDialog>("adminPinDialog")) {
        if (!_adminPrompt(prompt)) {
            // Not unlocked: no dialog.
            _closeDialogs();
            return;
        }
        _waitFor([&] { return openDialog<QDialog>(name) != nullptr; });
    }
    QDialog* dialog = openDialog<QDialog>(name);
    if (!dialog) {
        _model.stepFault += std::string("no ") + name + " came up\n";
        return;
    }
    if (which == 1) {
        // The split is a dialog opened from this one: a scan may come as it
        // comes up.
        if (std::uniform_int_distribution<int>(0, 1)(_random) == 0 || !_splitWithScan(dialog)) {
            tap(dialog->findChild<QWidget*>("upiButton"));
        }
        spinEventLoop(2);
        QDialog* split = openDialog<QDialog>("upiSplitDialog");
        if (!split) {
            _model.stepFault += "no upiSplitDialog came up after UPI / Split\n";
        } else if (auto* cash = split->findChild<QLineEdit*>("cashField")) {
            _intoDialogField(cash, "the split's cash part", true);
        }
    } else if (which == 2) {
        if (auto* borrower = dialog->findChild<QLineEdit*>("nameField")) {
            _intoDialogField(borrower, "\"Borrower name\"", false);
        }
        if (auto* paid = dialog->findChild<QLineEdit*>("paidNowField");
            paid && std::uniform_int_distribution<int>(0, 1)(_random) == 0) {
            _intoDialogField(paid, "\"Paid now\"", true);
        }
    }
    _closeDialogs();
}

void CounterWalkTest::_backKey() {
    const bool before = openDialog<QDialog>("confirmDialog") != nullptr;
    _log("Alt+Left");
    const int depth = _navigator->depth();
    personKey(Qt::Key_Left, Qt::AltModifier);
    if (!_openScreen || _navigator->depth() != depth) {
        _model.stepFault += "Alt+Left closed Billing Mode without asking\n";
        return;
    }
    if (!before && openDialog<QDialog>("confirmDialog")) {
        _model.over = WalkModel::Over::closeQuestion;
    } else {
        _model.stepFault += "Alt+Left did not ask \"Close billing mode?\"\n";
    }
}

bool CounterWalkTest::_adminPrompt(QDialog* prompt) {
    auto* field = prompt->findChild<QLineEdit*>();
    for (QLineEdit* each : prompt->findChildren<QLineEdit*>()) {
        if (each->echoMode() != QLineEdit::Normal) {
            field = each;
        }
    }
    // Four wrong PINs in a row and the fifth locks the prompt for a while:
    // the walk's cashier then types the right one.
    int how = std::uniform_int_distribution<int>(0, 4)(_random);
    if ((how == 2 || how == 4) && _model.pinFailures + 1 >= AdminPinLockout::kMaxAttempts) {
        how = 0;
    }
    _model.pinFailures = how == 0 || how == 1 ? 0 : _model.pinFailures + (how == 3 ? 0 : 1);
    static const std::array<const char*, 5> ways{
        "the PIN typed, Enter", "the PIN typed fast, a tap on Unlock",
        "a scan into the PIN field, then Escape", "Escape", "a wrong PIN, Enter, then Escape"};
    _log(std::string("the admin PIN prompt: ") + ways[how]);
    if (how == 2) {
        // A PIN field keeps a scanner's run: it is no entry.
        const WalkProduct& product =
            kWalkProducts[std::uniform_int_distribution<std::size_t>(0, 2)(_random)];
        pause();
        scanKeys(product.code);
        if (field && field->text().toStdString() != product.code) {
            _model.stepFault += "the PIN field holds \"" + field->text().toStdString() +
                                "\" after a scan of " + product.code + " there\n";
        }
    }
    if (how == 0 || how == 1 || how == 4) {
        const std::string pin = how == 4 ? std::string("1111") : kWalkAdminPin;
        if (how == 1) {
            // As fast as a scanner, but no Enter: a person's PIN.
            pause();
            for (const char key : pin) {
                _keyClockMs += 20;
                QTest::keyClick(keysWindow(), key);
            }
            spinEventLoop(2);
            tap(prompt->findChild<QWidget*>("unlockButton"));
        } else {
            personText(pin);
            personGap();
            QTest::keyClick(keysWindow(), Qt::Key_Return);
            spinEventLoop(2);
        }
    }
    if (how != 3) {
        // The PIN is checked off the UI thread: the prompt closes, or shows
        // "Wrong PIN".
        QPointer<QDialog> open(prompt);
        QPointer<QWidget> error(prompt->findChild<QWidget*>("adminPinError"));
        _waitFor([&] { return !open || !open->isVisible() || (error && error->isVisible()); });
    }
    if (openDialog<QDialog>("adminPinDialog")) {
        if (how == 0 || how == 1) {
            QWidget* focused = QApplication::focusWidget();
            _model.stepFault += "the admin PIN prompt stays after the right PIN (its field holds " +
                                std::to_string(field ? field->text().size() : -1) +
                                " characters; the keys: " +
                                (focused ? focused->objectName().toStdString() : "none") + ")\n";
        }
        personKey(Qt::Key_Escape);
        spinEventLoop(2);
    }
    return how == 0 || how == 1;
}

void CounterWalkTest::_otherSection() {
    const int section = std::uniform_int_distribution<int>(2, 7)(_random);
    _log("Ctrl+" + std::to_string(section + 1));
    personKey(static_cast<Qt::Key>(Qt::Key_1 + section), Qt::ControlModifier);
    bool opens = true;
    if (auto* prompt = openDialog<QDialog>("adminPinDialog")) {
        opens = _adminPrompt(prompt);
    }
    // The section shows once the PIN is checked.
    if (opens) {
        _waitFor([&] { return controller().selectedSectionIndex() == section; });
    }
    const int now = static_cast<int>(controller().selectedSectionIndex());
    if (now != _model.section) {
        _model.section = now;
        ++_model.visit;
    }
}

void CounterWalkTest::_productGrid() {
    auto* opener = page() ? findVisible<QWidget>(page(), "productGridButton") : nullptr;
    if (!opener) {
        _log("(no product grid button shown)");
        return;
    }
    const WalkProduct& product =
        kWalkProducts[std::uniform_int_distribution<std::size_t>(0, 2)(_random)];
    const int how = std::uniform_int_distribution<int>(0, 2)(_random);
    static const std::array<const char*, 3> ways{
        "its name typed into the search, its tile tapped",
        "its code scanned into the search, its tile tapped",
        "its code scanned into the search, then Escape"};
    _log(std::string("the product grid: ") + product.name + ", " + ways[how]);
    tap(opener);
    QLineEdit* search = nullptr;
    _waitFor([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* s = top->findChild<QLineEdit*>("productGridSearch"); s && s->isVisible()) {
                search = s;
            }
        }
        return search != nullptr;
    });
    if (!search) {
        _model.stepFault += "the product grid did not open\n";
        return;
    }
    if (!search->hasFocus()) {
        tap(search);
    }
    // A search keeps a scanner's run: the code finds the product's tile.
    const std::string typed = how == 0 ? product.name : product.code;
    if (how == 0) {
        personText(typed);
    } else {
        scanKeys(typed);
    }
    if (search->text().toStdString() != typed) {
        _model.stepFault += "the product grid's search holds \"" + search->text().toStdString() +
                            "\" after \"" + typed + "\" was typed there\n";
    }
    QWidget* sheet = search->window();
    std::vector<PosProductGridTile*> tiles;
    for (PosProductGridTile* tile : sheet->findChildren<PosProductGridTile*>()) {
        if (tile->isVisible()) {
            tiles.push_back(tile);
        }
    }
    if (how == 2 || tiles.empty()) {
        if (how != 2) {
            _model.stepFault += "the product grid shows no tile for \"" + typed + "\"\n";
        }
        _closeDialogs();
        return;
    }
    WalkEntry& entry = _typed(product.code, product.name);
    // (It takes nothing from the product field: an entry put back stays.)
    entry.quick = true;
    tap(tiles.front());
}

QDialog* CounterWalkTest::_afterPause(const char* name) {
    // The question waits for the cashier to stop typing.
    fireTimer(&counter().typing().idleTimer());
    QDialog* dialog = nullptr;
    _waitFor([&] {
        dialog = openDialog<QDialog>(name);
        return dialog != nullptr || !counter().controller().isAddingItem();
    });
    return dialog;
}

void CounterWalkTest::_packPicker() {
    const int how = std::uniform_int_distribution<int>(0, 2)(_random);
    static const std::array<const char*, 3> ways{"\"sack\" typed into its search, Enter",
                                                 "the sack's code scanned into its search",
                                                 "Escape"};
    _log(std::string("\"") + kWalkLoose.name +
         "\" by hand, Enter, Enter; the pack picker: " + ways[how]);
    if (!focusProductField()) {
        _log("(the product field did not take the keys)");
        return;
    }
    // The name is picked, then QTY's Enter adds it.
    personText(kWalkLoose.name);
    personKey(Qt::Key_Return);
    WalkEntry& entry = _typed(kWalkLoose.name, kWalkLoose.name);
    entry.asks = true;
    const std::size_t index = _model.entries.size() - 1;
    personKey(Qt::Key_Return);
    QDialog* picker = _afterPause("looseSourcePickerDialog");
    auto* search = picker ? picker->findChild<QLineEdit*>("looseSourceSearch") : nullptr;
    if (!search) {
        _model.stepFault += "no pack picker came up for " + kWalkLoose.name + "\n";
        _closeDialogs();
        return;
    }
    WalkEntry& asked = _model.entries[index];
    asked.confirmed = how < 2;
    asked.slotAtAnswer = _model.slot;
    if (how == 2) {
        personKey(Qt::Key_Escape);
        return;
    }
    // (The picker goes once a pack is picked.)
    QPointer<QLineEdit> still(search);
    if (!search->hasFocus()) {
        tap(search);
    }
    // The search keeps what finds a pack, typed or scanned; Enter takes
    // the pack found.
    const std::string typed = how == 0 ? std::string("sack") : kWalkSack.code;
    if (how == 0) {
        personText(typed);
        personKey(Qt::Key_Return);
    } else {
        _log("into the pack search:");
        scanKeys(typed);
    }
    if (still && still->isVisible()) {
        _model.stepFault += "the pack picker stays after \"" + typed +
                            "\" and Enter; its search holds \"" + still->text().toStdString() +
                            "\"\n";
        _closeDialogs();
    }
}

void CounterWalkTest::_manualItem() {
    _log("\"" + kWalkManualItem + "\" by hand, its rate 20, Enter: a manual item");
    if (!focusProductField()) {
        _log("(the product field did not take the keys)");
        return;
    }
    QLineEdit* rate = page()->rateField();
    personText(kWalkManualItem);
    if (!rate || !rate->isVisible()) {
        _model.stepFault += "no rate field shown for a manual item\n";
        return;
    }
    tap(rate);
    personText("20");
    WalkEntry& entry = _typed(kWalkManualItem, kWalkManualItem);
    entry.asks = true;
    const std::size_t index = _model.entries.size() - 1;
    // The entry leaves the field: what the person typed went with it.
    _model.personText.clear();
    personKey(Qt::Key_Return);
    QDialog* prompt = _afterPause("adminPinDialog");
    // Without the prompt the permission was given already.
    const bool allowed = !prompt || _adminPrompt(prompt);
    _closeDialogs();
    WalkEntry& asked = _model.entries[index];
    asked.confirmed = allowed;
    asked.slotAtAnswer = _model.slot;
}

}  // namespace lumbrisk::testing
