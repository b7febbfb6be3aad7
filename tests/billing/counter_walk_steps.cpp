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
    // A shop's day begins with a look at the billing date, whose picker
    // comes up only while no bill is open.
    const auto dateWeight = _mix.weights.find("toolDialog");
    if (_step == 1 && (_mix.steps.empty() || _mix.steps.contains("toolDialog")) &&
        (dateWeight == _mix.weights.end() || dateWeight->second > 0)) {
        return {{1, "toolDialog", &CounterWalkTest::_toolDialog}};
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
    // A lone Enter after a code's digits and a key that types nothing.
    if (m.over == WalkModel::Over::closeQuestion && !m.keysHeld && !question) {
        out.push_back({4, "loneEnterKey", &CounterWalkTest::_loneEnterAfterKey});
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
        // The page laid out anew between a held tap and its turn (not under
        // a line's: the compact layout draws its tile otherwise).
        if (m.keysHeld && !m.heldTaps.empty() && !m.heldLineTap) {
            out.push_back({15, "relayout", &CounterWalkTest::_relayout});
        }
        // A line's + tapped; while keys wait for a line write, behind them
        // on the bill shown (a key to Bills would leave the tap nothing to
        // find at its turn).
        const bool lines = billSlot && controller().selectedSlot() == m.slot &&
                           !linesOf(m.slot).empty() && !_narrow;
        if (lines && m.keysHeld && !m.heldToBills && m.heldTaps.empty() && _mix.heldLineTaps) {
            out.push_back({8, "tapLine", &CounterWalkTest::_tapLine});
        } else if (lines && !waiting && !m.storeHeld && !m.keysHeld && !blockerShown()) {
            out.push_back({3, "tapLine", &CounterWalkTest::_tapLine});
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
        // The day is set before the first sale: the billing date's picker
        // comes up only while no bill is open.
        const bool billOpen =
            std::any_of(controller().drafts().begin(), controller().drafts().end(),
                        [](const auto& each) { return !each.second.isEmpty(); });
        out.push_back({billOpen ? 3 : 10, "toolDialog", &CounterWalkTest::_toolDialog});
        out.push_back({1, "designer", &CounterWalkTest::_designer});
        out.push_back({1, "modeSelection", &CounterWalkTest::_modeSelection});
    }
    if (calm && billing && billSlot && m.personText.empty() && !m.putBack &&
        page()->productField()->text().isEmpty()) {
        out.push_back({2, "packPicker", &CounterWalkTest::_packPicker});
        out.push_back({2, "manualItem", &CounterWalkTest::_manualItem});
    }
    if (!m.storeHeld && !m.keysHeld && !blockerShown()) {
        out.push_back({2, "otherSection", &CounterWalkTest::_otherSection});
        out.push_back({2, "pinEdge", &CounterWalkTest::_pinEdge});
    }
    // This round's edges, each where the walk can check what it claims.
    const bool billed = calm && billing && billSlot && !linesOf(m.slot).empty();
    const bool emptyEntry = m.personText.empty() && !m.putBack && !m.putBackMaybe && billing &&
                            page()->productField()->text().isEmpty();
    if (billed && emptyEntry) {
        out.push_back({2, "loneEnterKey", &CounterWalkTest::_loneEnterAfterKey});
        out.push_back({5, "shortNumber", &CounterWalkTest::_shortNumber});
        out.push_back({2, "savePrint", &CounterWalkTest::_savePrint});
    }
    if (billed && emptyEntry && controller().selectedSlot() == m.slot && !_narrow &&
        _mix.heldLineTaps) {
        out.push_back({3, "heldTapBehindWrite", &CounterWalkTest::_heldTapBehindWrite});
    }
    if (billed) {
        out.push_back({4, "amountCode", &CounterWalkTest::_amountCode});
    }
    if (calm && billing) {
        out.push_back({2, "calendarScan", &CounterWalkTest::_calendarScan});
    }
    // (Not over an entry put back into the product field, whose first keys
    // replace it whether a dialog takes the rest or not.)
    if (calm && m.section <= 1 && !m.putBack && !m.putBackMaybe && m.personText.empty()) {
        out.push_back({2, "dialogScan", &CounterWalkTest::_dialogScan});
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
            _model.putBackMaybe.reset();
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
    // A code shorter than a barcode is a scan off the product field only at
    // a scanner's own pace, its Enter too: the scanner types it so.
    if (code.size() < static_cast<std::size_t>(kBarcodeMinLength)) {
        _scanGapMs = 2;
        _enterLateMs = 0;
        _stretchSomeGaps(code);
    } else if (_ownPaceScan) {
        _scanGapMs = 2;
    }
    _log(
        "scan " + code + (product.empty() ? " (names nothing)" : " (" + product + ")") +
        (_scanGapMs > 2 ? " at 30-50 ms a key" : "") +
        (_enterLateMs > 0 ? ", its Enter " + std::to_string(_enterLateMs) + " ms late" : "") +
        (splitAt > 0 ? ", stalled after " + std::to_string(splitAt) + " keys" : "") +
        (toMainWindow > 0
             ? ", its first " + std::to_string(toMainWindow) + " keys to the main window"
             : "") +
        (spinAt > 0 ? ", the window system's turn after " + std::to_string(spinAt) + " keys" : "") +
        (_stretchedGaps > 0 ? ", " + std::to_string(_stretchedGaps) + " of its gaps stretched"
                            : ""));
    if (_model.over == WalkModel::Over::menu || _model.over == WalkModel::Over::dropDownList) {
        _model.over = WalkModel::Over::none;
    }
    scanKeys(code, toMainWindow, splitAt, spinAt);
}

void CounterWalkTest::_stretchSomeGaps(const std::string& code) {
    // Now and then a busy machine stamps a gap or two of a short code late:
    // one in four of them at most (one at least), as a scanner's run still.
    if (std::uniform_int_distribution<int>(0, 2)(_paceRandom) == 0) {
        const int most = std::max(1, static_cast<int>(code.size() + 3) / 4);
        _stretchedGaps = std::uniform_int_distribution<int>(1, most)(_paceRandom);
        ++_tally["short scan stretched"];
    }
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
    _model.putBackMaybe.reset();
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
    _model.putBackMaybe.reset();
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
    // A tap under a question does nothing; one made while the keys are
    // held waits behind them, and one on the screen blocked while a line is
    // written waits for the write, with everything typed after it.
    const bool lost = questionShown();
    const bool waitsForWrite = !lost && !_model.keysHeld && blockerShown();
    _log("tap on slot " + std::to_string(slot) +
         (lost            ? " (blocked)"
          : waitsForWrite ? " (waits for the line write)"
                          : ""));
    if (waitsForWrite && _model.storeHeld) {
        _model.keysHeld = true;
    }
    if (!lost) {
        _selectSlot(slot);
    }
    if (_model.keysHeld) {
        _model.heldTaps.insert(slot);
    }
    tap(tile);
}

void CounterWalkTest::_sectionKey() {
    // (Not behind a held tap on a line's +, which would find no line shown
    // at its turn.)
    const bool toBills = _mix.bills && _model.section != 1 &&
                         std::uniform_int_distribution<int>(0, 4)(_random) < 3 &&
                         !_model.heldLineTap;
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
    _model.heldLineTap = false;
    // The keys the window held are let go: their entries queue as any
    // other, also when writes stall again before their turn.
    for (WalkEntry& e : _model.entries) {
        e.held = false;
    }
}

bool CounterWalkTest::_toPurchaseSlot() {
    if (_model.slot == -1) {
        return true;
    }
    QWidget* tile = slotTile(-1);
    if (!tile) {
        _log("(no purchase tile shown)");
        return false;
    }
    _log("tap on the purchase slot");
    _selectSlot(-1);
    tap(tile);
    return true;
}

void CounterWalkTest::_openDropDown() {
    if (!_toPurchaseSlot()) {
        return;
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
