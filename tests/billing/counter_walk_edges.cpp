// The walk's steps to the content rule's edges and the hand-overs between a
// key and the dialog it opens: a lone Enter after a key that types nothing,
// taps held behind a line write while the page is drawn anew, codes of
// every barcode length in amount fields, a person's short number in a name
// or a search, PINs typed fast and codes scanned into them, calendars, and
// scans typed as a dialog comes up.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "billing/page/views/billing_counter.h"
#include "counter_walk.h"
#include "dashboard/core/admin_pin_rules.h"
#include "support/shown_layers.h"

namespace lumbrisk::testing {

namespace {

// Both texts are compared for equality with the captured messages in _pinEdge and _calendarScan,
// so they must match the application's wording character for character. A reworded message there
// makes those steps report a fault.
const std::string kScanIgnoredInPin = "Scanned code ignored. Type the PIN.";
const std::string kScanOffBilling = "Go back to the Billing page to scan products.";

// The day grid of `calendar`, where its keys go.
QWidget* gridOf(QCalendarWidget* calendar) {
    for (QAbstractItemView* view : calendar->findChildren<QAbstractItemView*>()) {
        if (view->isVisible()) {
            return view;
        }
    }
    return nullptr;
}

// Finds the PIN field by its echo mode rather than by an object name: the first line edit that
// does not show its text plainly. Null when the prompt has no such field.
QLineEdit* secretFieldOf(QDialog* prompt) {
    for (QLineEdit* each : prompt->findChildren<QLineEdit*>()) {
        if (each->echoMode() != QLineEdit::Normal) {
            return each;
        }
    }
    return nullptr;
}

}  // namespace

// Types the right PIN and returns true only when the prompt is gone afterwards. On false a fault
// is already recorded and Escape has been sent; the callers then close whatever dialogs remain.
bool CounterWalkTest::_unlock(QDialog* prompt) {
    _log("the admin PIN prompt: the PIN typed, Enter");
    personText(kWalkAdminPin);
    personGap();
    QTest::keyClick(keysWindow(), Qt::Key_Return);
    spinEventLoop(2);
    QPointer<QDialog> open(prompt);
    QPointer<QWidget> error(prompt->findChild<QWidget*>("adminPinError"));
    // A deleted prompt, a hidden prompt and a shown error each end the wait, so a refused PIN does
    // not have to run out the full waiting time.
    _waitFor([&] { return !open || !open->isVisible() || (error && error->isVisible()); });
    // The right PIN starts the model's count of wrong ones over. _pinEdge reads this count to
    // decide whether one more wrong PIN still stays below the lockout.
    _model.pinFailures = 0;
    if (open && open->isVisible()) {
        _model.stepFault += "the admin PIN prompt stays after the right PIN\n";
        personKey(Qt::Key_Escape);
        return false;
    }
    return true;
}

// Returns the credit dialog, or null when the PIN was refused or the dialog did not come up. In
// both cases the fault is already recorded, so the callers need only tidy up and leave.
QDialog* CounterWalkTest::_openCredit() {
    _log("F10, the borrower");
    pause();
    QTest::keyClick(mainWindow(), Qt::Key_F10);
    spinEventLoop(2);
    // The prompt is optional here: when F10 brings none up, the step goes straight on to waiting
    // for the credit bill.
    if (auto* prompt = openDialog<QDialog>("adminPinDialog")) {
        if (!_unlock(prompt)) {
            _closeDialogs();
            return nullptr;
        }
    }
    QDialog* dialog = nullptr;
    // The condition stores each poll's result in dialog, so after the wait the pointer is either
    // the open dialog or null for one that did not come.
    _waitFor([&] { return (dialog = openDialog<QDialog>("creditBillDialog")) != nullptr; });
    if (!dialog) {
        _model.stepFault += "no creditBillDialog came up for F10\n";
    }
    return dialog;
}

// Bills the loose product by hand up to its pack picker and returns the picker's search field with
// the keys in it. index is set once the entry is recorded and is meant to be used after a non-null
// return; the caller then writes the answer (slotAtAnswer, confirmed) into that entry.
QLineEdit* CounterWalkTest::_openPackSearch(std::size_t& index) {
    if (!focusProductField()) {
        _log("(the product field did not take the keys)");
        return nullptr;
    }
    _log(std::string("\"") + kWalkLoose.name + "\" by hand, Enter, Enter: the pack picker");
    personText(kWalkLoose.name);
    personKey(Qt::Key_Return);
    WalkEntry& entry = _typed(kWalkLoose.name, kWalkLoose.name);
    // Marked before the second Enter, so the model already counts the entry as one that asks when
    // the picker comes up.
    entry.asks = true;
    index = _model.entries.size() - 1;
    personKey(Qt::Key_Return);
    QDialog* picker = _afterPause("looseSourcePickerDialog");
    auto* search = picker ? picker->findChild<QLineEdit*>("looseSourceSearch") : nullptr;
    // Covers both a picker that did not open and one without its search field. The entry stays in
    // the model, with no answer written to it here.
    if (!search) {
        _model.stepFault += "no pack picker came up for " + kWalkLoose.name + "\n";
        _closeDialogs();
        return nullptr;
    }
    // Tapped only when the keys are elsewhere, so a picker that gives its search the focus by
    // itself is tested as it is.
    if (!search->hasFocus()) {
        tap(search);
    }
    return search;
}

// Types a product's code at 2 ms a key without its Enter, then a key that types nothing, then a
// late Enter, and checks that this Enter is taken as a person's. There are three scenes: the close
// question if the model has it up, otherwise the borrower's name or the pack search.
void CounterWalkTest::_loneEnterAfterKey() {
    const WalkProduct& product = kWalkProducts[std::uniform_int_distribution<std::size_t>(
        0, kWalkProducts.size() - 1)(_random)];
    // Far longer than the 50 ms that _shortNumber gives as a scanner's longest gap, so the Enter
    // cannot pass for the end of the scan.
    const int late = std::uniform_int_distribution<int>(150, 300)(_random);
    const auto digits = [&] {
        pause();
        for (const char key : product.code) {
            // The pace is made by moving _keyClockMs on, not by sleeping: a code of 13 digits
            // spans 26 ms on that clock however long the run really takes.
            _keyClockMs += 2;
            QTest::keyClick(keysWindow(), key);
        }
    };
    // A person's key after the scanner's digits, and their lone Enter late.
    const auto personKeyAfter = [&](Qt::Key key) {
        _keyClockMs += std::uniform_int_distribution<int>(100, 800)(_random);
        // Lets pending events run with the clock already moved on, before the key itself arrives.
        QCoreApplication::processEvents();
        QTest::keyClick(keysWindow(), key);
    };
    const auto keyThenEnter = [&](Qt::Key key) {
        // Qt::Key_unknown stands for "no key before the Enter". The pack search uses it because
        // its Escape, and perhaps a Down, have been sent by then.
        if (key != Qt::Key_unknown) {
            personKeyAfter(key);
        }
        _keyClockMs += late;
        QCoreApplication::processEvents();
        QTest::keyClick(keysWindow(), Qt::Key_Return);
        spinEventLoop(2);
    };
    const std::string enter = ", then a lone Enter " + std::to_string(late) + " ms later";
    // The question was left open by an earlier step, so nothing is opened here. The Enter is
    // expected to press Cancel, which is why the model's over goes back to none before the dialog
    // is looked for.
    if (_model.over == WalkModel::Over::closeQuestion) {
        _log("over the close question: " + product.name +
             "'s code at a scanner's pace without its Enter, F12" + enter + ", on Cancel");
        digits();
        keyThenEnter(Qt::Key_F12);
        _model.over = WalkModel::Over::none;
        if (openDialog<QDialog>("confirmDialog")) {
            _model.stepFault += "the close question stays after a lone Enter on its Cancel\n";
        }
        return;
    }
    // Two times in three the borrower's name, otherwise the pack search.
    const bool credit = std::uniform_int_distribution<int>(0, 2)(_random) > 0;
    _scanIntoDialog = true;
    // A shared_ptr runs its deleter even when it holds a null pointer, so the flag is cleared on
    // every return below. The other steps that set _scanIntoDialog for a whole scope use the same
    // guard.
    const std::shared_ptr<void> done(nullptr, [this](void*) { _scanIntoDialog = false; });
    if (credit) {
        // In "Borrower name" the digits stay a name's; the key moves the
        // keys on (Tab) or the caret (an arrow), and Enter there saves no
        // credit.
        static const std::array<std::pair<Qt::Key, const char*>, 5> keys{{{Qt::Key_Tab, "Tab"},
                                                                          {Qt::Key_Left, "Left"},
                                                                          {Qt::Key_Right, "Right"},
                                                                          {Qt::Key_Up, "Up"},
                                                                          {Qt::Key_Down, "Down"}}};
        const auto& [key, keyName] =
            keys[std::uniform_int_distribution<std::size_t>(0, keys.size() - 1)(_random)];
        QDialog* dialog = _openCredit();
        auto* name = dialog ? dialog->findChild<QLineEdit*>("nameField") : nullptr;
        if (!name) {
            _closeDialogs();
            return;
        }
        if (!name->hasFocus()) {
            tap(name);
        }
        // Taken before the typing: the digits are expected after whatever the field already held,
        // and neither the key nor the Enter may change that.
        const std::string want = name->text().toStdString() + product.code;
        _log("into \"Borrower name\": " + product.name +
             "'s code at a scanner's pace without its Enter, " + keyName + enter);
        QPointer<QLineEdit> still(name);
        digits();
        keyThenEnter(key);
        // Whether the field still lives is asked first, because a credit bill that was saved or
        // closed may have taken the field with it.
        if (!still || !still->isVisible()) {
            _model.stepFault += "the credit bill went after a lone Enter\n";
        } else if (still->text().toStdString() != want) {
            _model.stepFault += "\"Borrower name\" holds \"" + still->text().toStdString() +
                                "\" after \"" + want + "\" was typed there, " + keyName +
                                " and a lone Enter\n";
        }
        _closeDialogs();
        return;
    }
    // Escape in the pack search clears it and closes nothing; the lone
    // Enter then picks the pack highlighted.
    std::size_t index = 0;
    QLineEdit* search = _openPackSearch(index);
    if (!search) {
        return;
    }
    // _openPackSearch hands back only the search field, so the picker around it is looked up again
    // to watch it close.
    QDialog* picker = openDialog<QDialog>("looseSourcePickerDialog");
    _log("into the pack search: " + product.name +
         "'s code at a scanner's pace without its Enter, Escape" + enter);
    QPointer<QDialog> still(picker);
    digits();
    personKeyAfter(Qt::Key_Escape);
    // The walk bills loose goods from the sack: Down to it where the first
    // pack is highlighted (one more key that types nothing).
    auto* options = still ? still->findChild<QListWidget*>() : nullptr;
    if (options && options->currentItem() &&
        options->currentItem()->text().toStdString() != kWalkSack.name) {
        _log("Down to " + kWalkSack.name);
        // One Down is sent, not a search through the list, so the sack must stand first or second
        // among the options.
        personKeyAfter(Qt::Key_Down);
    }
    keyThenEnter(Qt::Key_unknown);
    _waitFor([&] { return !still || !still->isVisible(); });
    WalkEntry& asked = _model.entries[index];
    // The entry is answered in the slot that is open now, and it counts as confirmed exactly when
    // the picker has closed. If it stays, the search's text goes into the fault to show where the
    // Escape or the Enter went.
    asked.slotAtAnswer = _model.slot;
    asked.confirmed = !still || !still->isVisible();
    if (!*asked.confirmed) {
        auto* now = still->findChild<QLineEdit*>("looseSourceSearch");
        _model.stepFault +=
            "the pack picker stays after Escape and a lone Enter; its search holds \"" +
            (now ? now->text().toStdString() : std::string("?")) + "\"\n";
        _closeDialogs();
    }
}

// Tests taps made while a line write is pending. The order matters: hold the writes, scan, wait
// until the controller reports the write, press Ctrl+1, tap, and release the writes last. Released
// earlier, the write could finish before the taps and nothing would be held.
void CounterWalkTest::_heldTapBehindWrite() {
    // A product not on the bill yet: its line comes first once written, and
    // every line under it moves down.
    const Lines lines = linesOf(_model.slot);
    std::vector<const WalkProduct*> fresh;
    for (const WalkProduct& p : kWalkProducts) {
        if (std::none_of(lines.begin(), lines.end(),
                         [&](const auto& line) { return line.first == p.name; })) {
            fresh.push_back(&p);
        }
    }
    // When each product already has a line, one of the first three is scanned again; its line is
    // then not a new one.
    const WalkProduct& product =
        fresh.empty()
            ? kWalkProducts[std::uniform_int_distribution<std::size_t>(0, 2)(_random)]
            : *fresh[std::uniform_int_distribution<std::size_t>(0, fresh.size() - 1)(_random)];
    // Two times in three a line's +, otherwise a slot with a change of layout.
    const bool onLine = std::uniform_int_distribution<int>(0, 2)(_random) > 0;
    _log(std::string("taps held behind a line write and Ctrl+1, the page drawn anew: ") +
         (onLine ? "a line's +" : "a slot, the layout changed"));
    if (!focusProductField()) {
        _log("(the product field did not take the keys)");
        return;
    }
    _holdWrites();
    _scanCode(product.code, 0);
    // Waits for the write to begin, for at most 200 turns of the event loop. Taps made before that
    // would be ordinary taps, not held ones.
    for (int turn = 0; turn < 200 && !controller().isMutatingDraft(); ++turn) {
        spinEventLoop(1);
    }
    if (!controller().isMutatingDraft()) {
        _log("(no line write began)");
        // The writes have to be let go on this way out too, or they would stay held for the steps
        // that follow.
        _releaseWrites();
        return;
    }
    _model.keysHeld = true;
    _log("Ctrl+1");
    personKey(Qt::Key_1, Qt::ControlModifier);
    if (onLine) {
        // One tap: a second one behind the same write may be lost as the
        // first one's step is written (not yet mended).
        _lineTapsAtMost = 1;
        _tapLine();
        // Back to the walk's limit of three taps for the steps that follow.
        _lineTapsAtMost = 3;
    } else {
        _tapSlot();
        // The layout changes only if the slot tap was really held; otherwise there is no waiting
        // tap for the new layout to disturb.
        if (!_model.heldTaps.empty()) {
            _relayout();
        }
    }
    _releaseWrites();
}

// Scans a code into an amount, either the split's cash part or the page's discount. A short code
// must become the field's value and must not be named as a code; a longer one must leave the
// field's text as it was.
void CounterWalkTest::_amountCode() {
    static const std::array<const WalkProduct*, 3> codes{
        &kWalkEdgeProducts[2], &kWalkEdgeProducts[3], &kWalkEdgeProducts[4]};
    const WalkProduct& product =
        *codes[std::uniform_int_distribution<std::size_t>(0, codes.size() - 1)(_random)];
    // An EAN-8 fits the digits of an amount: the field's value.
    const bool fits = product.code.size() <= 9;
    const bool split = std::uniform_int_distribution<int>(0, 1)(_random) == 0;
    // Set only for the split, whose field lies in a dialog; the discount is on the page itself.
    _scanIntoDialog = split;
    const std::shared_ptr<void> done(nullptr, [this](void*) { _scanIntoDialog = false; });
    QLineEdit* field = nullptr;
    std::string what;
    if (split) {
        _log("F9, UPI / Split: a code of " + std::to_string(product.code.size()) +
             " digits into the split's cash part");
        QDialog* payment = _openPaidPayment();
        if (!payment) {
            return;
        }
        QDialog* upi = _tapFor(payment->findChild<QWidget*>("upiButton"), "upiSplitDialog");
        field = upi ? upi->findChild<QLineEdit*>("cashField") : nullptr;
        what = "the split's cash part";
    } else {
        field = findVisible<QLineEdit>(page(), "discountField");
        what = "the discount";
        _log("a code of " + std::to_string(product.code.size()) + " digits into the discount");
    }
    // A split without its cash field is a fault, because this step opened that dialog. A missing
    // discount field is only logged, since the page may not be showing one.
    if (!field) {
        if (split) {
            _model.stepFault += what + " is not shown\n";
            _closeDialogs();
        } else {
            _log("(no discount field shown)");
        }
        return;
    }
    if (!field->hasFocus()) {
        tap(field);
    }
    // With the old value selected, scanned digits replace it instead of joining it: over "50" the
    // field ends up holding just the code, which is what the first check below compares. In the
    // other case the old text has to be there again after the scan.
    field->selectAll();
    const std::string before = field->text().toStdString();
    QPointer<QLineEdit> still(field);
    const std::size_t messagesBefore = _messages.size();
    if (fits) {
        _log("scan " + product.code + " (" + product.name + "), the field's value");
        _scanGapMs = 2;
        _enterLateMs = 0;
        // Sent with scanKeys, as in the other places where a code is not to become an entry of the
        // bill; the outcome is checked by hand below.
        scanKeys(product.code);
        spinEventLoop(2);
        for (std::size_t i = messagesBefore; i < _messages.size(); ++i) {
            // rfind with position 0 is a test for a prefix: only a message that begins with the
            // code and a colon counts, not one that mentions the code further on.
            if (_messages[i].rfind(product.code + ": ", 0) == 0) {
                _model.stepFault += "a message names " + what + "'s \"" + product.code +
                                    "\" as a code: " + _messages[i] + "\n";
            }
        }
        if (still && still->isVisible() && still->text().toStdString() != product.code) {
            _model.stepFault += what + " holds \"" + still->text().toStdString() +
                                "\" after an EAN-8 " + product.code + " was scanned there\n";
        }
    } else {
        ++_tally["amountCode entry"];
        _ownPaceScan = true;
        _scanCode(product.code, 0);
        // Cleared right after the scan, so that later scans go back to the walk's usual pace.
        _ownPaceScan = false;
        spinEventLoop(2);
        // The field may be gone with its dialog, so its text is compared only while it is still on
        // screen.
        if (still && still->isVisible() && still->text().toStdString() != before) {
            _model.stepFault += what + " holds \"" + still->text().toStdString() + "\" after " +
                                product.code + " was scanned there; it held \"" + before + "\"\n";
        }
    }
    if (split) {
        _closeDialogs();
    }
}

// Types a short number so fast that its gaps look like a scanner's, and checks that it stays text:
// in the borrower's name, where the Enter must not save the credit, or in the pack search, where
// the Enter must not close the picker.
void CounterWalkTest::_shortNumber() {
    const bool credit = std::uniform_int_distribution<int>(0, 1)(_random) == 0;
    // "120" and "1200" in the borrower's name; in the pack search the loose
    // goods' "305" and "30517", which find no pack there (a number that
    // finds one is the search's, and its Enter picks that pack).
    const bool shorter = std::uniform_int_distribution<int>(0, 1)(_random) == 0;
    const std::string& number =
        credit ? kWalkEdgeProducts[shorter ? 0 : 1].code : kWalkShortProducts[shorter ? 0 : 1].code;
    // Mostly a fast person, every key within a scanner's 50 ms; now and
    // then a little slower.
    const int slowest = std::uniform_int_distribution<int>(0, 5)(_random) == 0 ? 60 : 50;
    // In the borrower's name now and then a scanner's: the next entry.
    const bool scanner = credit && std::uniform_int_distribution<int>(0, 3)(_random) == 0;
    const auto typeNumber = [&] {
        pause();
        _personTyping = true;
        for (std::size_t i = 0; i < number.size(); ++i) {
            // No gap before the first digit. A number of four digits and its Enter thus have four
            // gaps, together 120 to 200 ms at the usual pace.
            if (i > 0) {
                _keyClockMs += std::uniform_int_distribution<int>(30, slowest)(_random);
                QCoreApplication::processEvents();
            }
            QTest::keyClick(keysWindow(), number[i]);
        }
        // Cleared before the Enter, so the flag covers the digits alone.
        _personTyping = false;
        _keyClockMs += std::uniform_int_distribution<int>(30, slowest)(_random);
        QCoreApplication::processEvents();
        QTest::keyClick(keysWindow(), Qt::Key_Return);
        spinEventLoop(2);
    };
    const std::string pace = "at 30-" + std::to_string(slowest) + " ms a key with its Enter";
    _scanIntoDialog = true;
    const std::shared_ptr<void> done(nullptr, [this](void*) { _scanIntoDialog = false; });
    if (credit) {
        QDialog* dialog = _openCredit();
        auto* name = dialog ? dialog->findChild<QLineEdit*>("nameField") : nullptr;
        if (!name) {
            _closeDialogs();
            return;
        }
        if (!name->hasFocus()) {
            tap(name);
        }
        const std::string before = name->text().toStdString();
        QPointer<QLineEdit> still(name);
        if (scanner) {
            _log("into \"Borrower name\":");
            _scanCode(number, 0);
        } else {
            _log("\"" + number + "\" by hand into \"Borrower name\" " + pace);
            typeNumber();
        }
        // A scanned number must leave the name untouched, since it becomes the next entry; a typed
        // one must be added to it. With "Ram" in the field and 120 typed, "Ram120" is expected;
        // with 120 scanned, "Ram".
        const std::string want = scanner ? before : before + number;
        if (!still || !still->isVisible()) {
            _model.stepFault += "the credit bill went after \"" + number + "\" and Enter\n";
        } else if (still->text().toStdString() != want) {
            _model.stepFault += "\"Borrower name\" holds \"" + still->text().toStdString() +
                                "\" after \"" + number + "\" " + (scanner ? "scanned" : pace) +
                                "; it should hold \"" + want + "\"\n";
        }
        _closeDialogs();
        return;
    }
    std::size_t index = 0;
    QLineEdit* search = _openPackSearch(index);
    if (!search) {
        return;
    }
    QDialog* picker = openDialog<QDialog>("looseSourcePickerDialog");
    _log("\"" + number + "\" by hand into the pack search " + pace + ", then Escape, Escape");
    QPointer<QDialog> open(picker);
    QPointer<QLineEdit> still(search);
    // The Enter at the end of the number finds no pack to pick, so the picker should still be open
    // with exactly the number in its search.
    typeNumber();
    if (!still || !still->isVisible()) {
        _model.stepFault += "the pack picker went after \"" + number + "\" typed by hand\n";
    } else if (still->text().toStdString() != number) {
        _model.stepFault += "the pack search holds \"" + still->text().toStdString() +
                            "\" after \"" + number + "\" " + pace + "\n";
    }
    // Escape clears the search, the next closes the picker: the loose
    // entry is declined.
    WalkEntry& asked = _model.entries[index];
    asked.slotAtAnswer = _model.slot;
    asked.confirmed = false;
    // At most two Escapes, and the loop ends early if the first one already closes the picker, so
    // a second Escape does not reach the page beneath.
    for (int round = 0; round < 2 && open && open->isVisible(); ++round) {
        personKey(Qt::Key_Escape);
    }
    if (open && open->isVisible()) {
        _model.stepFault += "the pack picker stays after Escape, Escape\n";
        _closeDialogs();
    }
}

// Opens a section behind the admin PIN and tries the prompt's edges: a short code scanned into the
// field, which must be named and not checked, and then either a long wrong PIN typed fast, which
// must be checked, or the right one. The scan and the kind of PIN are drawn separately, so both
// may come in one prompt.
void CounterWalkTest::_pinEdge() {
    // Sections are counted from 0, the keys from 1: section 2 is Ctrl+3 and section 7 is Ctrl+8.
    const int section = std::uniform_int_distribution<int>(2, 7)(_random);
    const bool scan = std::uniform_int_distribution<int>(0, 1)(_random) == 0;
    // Two times in three a wrong PIN, but only while one more failure stays below the lockout.
    // With a limit of N, the walk makes at most N - 1 wrong tries in a row, so the right PIN can
    // still open the prompt later.
    const bool wrong = std::uniform_int_distribution<int>(0, 2)(_random) > 0 &&
                       _model.pinFailures + 1 < AdminPinLockout::kMaxAttempts;
    _log("Ctrl+" + std::to_string(section + 1) +
         ", the admin PIN prompt: " + (scan ? "a short code scanned into it, " : "") +
         (wrong ? "a long wrong PIN at a person's fast pace, Enter, Escape" : "the PIN"));
    personKey(static_cast<Qt::Key>(Qt::Key_1 + section), Qt::ControlModifier);
    auto* prompt = openDialog<QDialog>("adminPinDialog");
    QLineEdit* field = prompt ? secretFieldOf(prompt) : nullptr;
    // Without a prompt the section should open at once. With one, this stays false until _unlock
    // succeeds.
    bool opens = !prompt;
    if (prompt && !field) {
        _model.stepFault += "the admin PIN prompt shows no PIN field\n";
        _closeDialogs();
    }
    if (field) {
        ++_tally["pinEdge prompt"];
        QPointer<QDialog> open(prompt);
        QPointer<QWidget> error(prompt->findChild<QWidget*>("adminPinError"));
        if (scan) {
            static const std::array<const char*, 4> shortCodes{"120", "305", "1234567", "30517"};
            const std::string code =
                shortCodes[std::uniform_int_distribution<std::size_t>(0, 3)(_random)];
            _log("scan " + code + " into the PIN field");
            const std::size_t before = _messages.size();
            _scanGapMs = 2;
            _enterLateMs = 0;
            scanKeys(code);
            // Either outcome ends the wait: the message that is expected or the error that is not.
            // The three checks below then tell them apart.
            _waitFor([&] { return _messages.size() > before || (error && error->isVisible()); });
            // Only messages that came after the scan are searched, so the same text from an
            // earlier step cannot satisfy the check.
            if (std::find(_messages.begin() + static_cast<std::ptrdiff_t>(before), _messages.end(),
                          kScanIgnoredInPin) == _messages.end()) {
                _model.stepFault += "a scan of " + code + " into the PIN field was not named\n";
            }
            if (error && error->isVisible()) {
                _model.stepFault += "a scan of " + code + " was checked as the admin PIN\n";
            }
            if (!field->text().isEmpty()) {
                _model.stepFault += "the PIN field holds " + std::to_string(field->text().size()) +
                                    " characters after a scan of " + code + "\n";
            }
        }
        if (wrong && open && open->isVisible()) {
            // Eight to ten digits, none the admin PIN's run.
            std::string pin;
            const int length = std::uniform_int_distribution<int>(8, 10)(_random);
            while (static_cast<int>(pin.size()) < length) {
                pin += static_cast<char>('0' + std::uniform_int_distribution<int>(0, 9)(_random));
                // The PIN's run can only be completed by the digit just added, because shorter
                // prefixes were already checked. Dropping that one digit is therefore enough, and
                // the loop goes on until the length is reached.
                if (pin.find(kWalkAdminPin) != std::string::npos) {
                    pin.pop_back();
                }
            }
            // Three times in four the gaps end at 45 ms, within a scanner's pace; otherwise at 60.
            // Eight digits and the Enter have eight gaps, so 160 to 360 ms at the faster pace.
            const int slowest = std::uniform_int_distribution<int>(0, 3)(_random) == 0 ? 60 : 45;
            _log("a wrong PIN of " + std::to_string(length) + " digits at 20-" +
                 std::to_string(slowest) + " ms a key, Enter");
            const std::size_t before = _messages.size();
            pause();
            for (std::size_t i = 0; i < pin.size(); ++i) {
                if (i > 0) {
                    _keyClockMs += std::uniform_int_distribution<int>(20, slowest)(_random);
                }
                QTest::keyClick(keysWindow(), pin[i]);
            }
            _keyClockMs += std::uniform_int_distribution<int>(20, slowest)(_random);
            QTest::keyClick(keysWindow(), Qt::Key_Return);
            spinEventLoop(2);
            _waitFor([&] {
                return !open || !open->isVisible() || (error && error->isVisible()) ||
                       _messages.size() > before;
            });
            // Counted as soon as the PIN was entered, so that the model keeps pace with the
            // lockout even when the check below reports a fault.
            ++_model.pinFailures;
            // The shown error is the proof that the PIN was checked. A message instead suggests
            // that the digits were taken for a scan, so the last one is added to the fault.
            if (!error || !error->isVisible()) {
                _model.stepFault +=
                    "a PIN of " + std::to_string(length) + " digits typed by hand was not checked" +
                    (_messages.size() > before ? ": " + _messages.back() : "") + "\n";
            }
            personKey(Qt::Key_Escape);
            // Escape gives the prompt up, so the section must not open.
            opens = false;
        } else if (open && open->isVisible()) {
            opens = _unlock(prompt);
        }
        if (open && open->isVisible()) {
            _closeDialogs();
        }
    }
    _sectionShown(section, opens);
}

// Scans into a calendar that has the keys and checks that no date moves. Over the purchase the
// code is still the page's next entry; on Bills it must give exactly one message and nothing else.
void CounterWalkTest::_calendarScan() {
    const bool purchase = std::uniform_int_distribution<int>(0, 1)(_random) == 0;
    if (purchase) {
        if (!_toPurchaseSlot()) {
            return;
        }
        auto* button = findVisible<QAbstractButton>(page(), "purchaseInvoiceDateButton");
        if (!button) {
            _log("(no invoice date shown)");
            return;
        }
        // The button's text is kept as well as the calendar's day: a date picked by the scan's
        // Enter would show on the button after the picker has closed.
        const QString before = button->text();
        const WalkProduct& product =
            kWalkProducts[std::uniform_int_distribution<std::size_t>(0, 2)(_random)];
        _log("the invoice date's calendar, and a scan of " + product.name + " into it");
        QDialog* picker = _tapFor(button, "purchaseDatePicker");
        auto* calendar = picker ? picker->findChild<QCalendarWidget*>() : nullptr;
        QWidget* grid = calendar ? gridOf(calendar) : nullptr;
        if (!grid) {
            _model.stepFault += "the invoice date's calendar did not come up\n";
            _closeDialogs();
            return;
        }
        // Puts the keys on the day grid itself, where digits, arrows and Enter can change a date;
        // elsewhere in the picker the scan would test nothing.
        grid->setFocus(Qt::OtherFocusReason);
        spinEventLoop(2);
        const QDate day = calendar->selectedDate();
        // The page is under the calendar: the scan is the purchase's next
        // entry, and the calendar picks nothing.
        _scanIntoDialog = true;
        const std::shared_ptr<void> done(nullptr, [this](void*) { _scanIntoDialog = false; });
        _ownPaceScan = true;
        _scanCode(product.code, 0);
        _ownPaceScan = false;
        spinEventLoop(2);
        QPointer<QDialog> open(picker);
        if (open && open->isVisible() && calendar->selectedDate() != day) {
            _model.stepFault += "the invoice date's calendar moved to " +
                                calendar->selectedDate().toString().toStdString() +
                                " after a scan of " + product.code + "\n";
        }
        _closeDialogs();
        // Looked up again rather than reused, since the page may have been built anew by the
        // scan's entry.
        auto* now = findVisible<QAbstractButton>(page(), "purchaseInvoiceDateButton");
        if (now && now->text() != before) {
            _model.stepFault += "the invoice date shows \"" + now->text().toStdString() +
                                "\" after a scan into its calendar; it showed \"" +
                                before.toStdString() + "\"\n";
        }
        return;
    }
    // The bills' range, on Bills: there a scan is named, nothing else.
    _log("Ctrl+2, the bills' date range, and a scan into its calendar");
    personKey(Qt::Key_2, Qt::ControlModifier);
    _waitFor([this] { return controller().selectedSectionIndex() == 1; });
    // The model moves to Bills, with a new visit, only if the controller really went there and the
    // model was not there already. Otherwise one stay would count as two visits.
    if (_model.section != 1 && controller().selectedSectionIndex() == 1) {
        _model.section = 1;
        ++_model.visit;
    }
    auto* button = findVisible<QAbstractButton>(_screen, "billsDateRangeButton");
    if (!button) {
        _log("(no date range shown)");
        return;
    }
    QDialog* picker = _tapFor(button, "historyRangePicker");
    auto* from = picker ? picker->findChild<QCalendarWidget*>("rangeStartCalendar") : nullptr;
    auto* to = picker ? picker->findChild<QCalendarWidget*>("rangeEndCalendar") : nullptr;
    // Both calendars must be present even though just one gets the keys, because the dates of both
    // are compared afterwards.
    QWidget* grid = from && to
                        ? gridOf(std::uniform_int_distribution<int>(0, 1)(_random) ? from : to)
                        : nullptr;
    if (!grid) {
        _model.stepFault += "the bills' date range did not come up\n";
        _closeDialogs();
        return;
    }
    grid->setFocus(Qt::OtherFocusReason);
    spinEventLoop(2);
    const QDate first = from->selectedDate();
    const QDate last = to->selectedDate();
    // The counter goes up first, so each unknown code is asked for with a new number.
    const std::string code = walkUnknownCode(++_model.unknownScans);
    const std::size_t before = _messages.size();
    _log("scan " + code + " into a calendar of the range");
    _scanGapMs = 2;
    _enterLateMs = 0;
    scanKeys(code);
    spinEventLoop(2);
    QPointer<QDialog> open(picker);
    if (!open || !open->isVisible()) {
        _model.stepFault += "the bills' date range closed after a scan into it\n";
    } else if (from->selectedDate() != first || to->selectedDate() != last) {
        _model.stepFault +=
            "the bills' date range moved to " + from->selectedDate().toString().toStdString() +
            " - " + to->selectedDate().toString().toStdString() + " after a scan of " + code + "\n";
    }
    // Exactly one is wanted: no message means the scan was lost, and two mean it was handled
    // twice.
    if (std::count(_messages.begin() + static_cast<std::ptrdiff_t>(before), _messages.end(),
                   kScanOffBilling) != 1) {
        _model.stepFault += "a scan of " + code + " into the bills' range was not named once\n";
    }
    _closeDialogs();
    // Back to the counter: the range's button keeps the keys on Bills.
    _log("Ctrl+1");
    _model.section = 0;
    personKey(Qt::Key_1, Qt::ControlModifier);
}

// Scans while a dialog is coming up, so that the code's keys are spread over the change from one
// window to the next. The dialog is the backup sheet, the close question or the credit bill.
void CounterWalkTest::_dialogScan() {
    const bool billed = _model.section == 0 && page() && (_model.slot == 1 || _model.slot == 2) &&
                        !linesOf(_model.slot).empty();
    const int way = std::uniform_int_distribution<int>(0, 2)(_random);
    // The credit bill is chosen only with lines in slot 1 or 2 of the counter. Without them way 1
    // falls back to the close question, which then comes up two times in three instead of one in
    // three.
    const int which = way == 2 ? 2 : way == 1 && billed ? 1 : 0;
    const WalkProduct& product =
        kWalkProducts[std::uniform_int_distribution<std::size_t>(0, 2)(_random)];
    const int first = std::uniform_int_distribution<int>(1, 12)(_random);
    if (which == 2) {
        // The backup sheet by its key, and its file chooser with a scan as
        // it comes up.
        _log("Ctrl+B, the backup sheet");
        pause();
        QTest::keyClick(mainWindow(), Qt::Key_B, Qt::ControlModifier);
        spinEventLoop(2);
        if (auto* prompt = openDialog<QDialog>("adminPinDialog"); prompt && !_unlock(prompt)) {
            _closeDialogs();
            return;
        }
        QDialog* sheet = nullptr;
        _waitFor([&] { return (sheet = openDialog<QDialog>("backupRestoreSheet")) != nullptr; });
        if (!sheet) {
            _model.stepFault += "no backup sheet came up for Ctrl+B\n";
        } else if (!_model.putBack && !_model.putBackMaybe) {
            _backupChooser(sheet);
        }
        _closeDialogs();
        return;
    }
    if (which == 0) {
        // Alt+Left puts the close question up; the scanner's first keys
        // still reach the page. Over the question the scan is the next
        // entry, and its Enter answers nothing.
        _log("Alt+Left, and a scan as the close question comes up");
        pause();
        QTest::keyClick(mainWindow(), Qt::Key_Left, Qt::AltModifier);
        // Set before the scan, so that the model already judges the scan as one made over the
        // question.
        _model.over = WalkModel::Over::closeQuestion;
        _scanCode(product.code, first);
        spinEventLoop(2);
        if (!openDialog<QDialog>("confirmDialog")) {
            _model.stepFault += "no close question after Alt+Left and a scan\n";
            // Taken back only when the question is missing. Otherwise it is left open on purpose
            // of the model: a later step, such as _loneEnterAfterKey, finds it up and answers it.
            _model.over = WalkModel::Over::none;
        }
        // What _fieldHolding reports about the code is added to the step's fault.
        _model.stepFault += _fieldHolding(product.code);
        return;
    }
    // The credit bill after its PIN: the scan's keys come as it comes up,
    // into "Borrower name" (a product's code there is the next entry).
    _scanIntoDialog = true;
    const std::shared_ptr<void> done(nullptr, [this](void*) { _scanIntoDialog = false; });
    _log("F10, and a scan as the credit bill comes up");
    pause();
    QTest::keyClick(mainWindow(), Qt::Key_F10);
    spinEventLoop(2);
    // The PIN has to be done with before the scan begins, since the keys are meant for the credit
    // bill and not for the prompt.
    if (auto* prompt = openDialog<QDialog>("adminPinDialog")) {
        if (!_unlock(prompt)) {
            _closeDialogs();
            return;
        }
    }
    _scanCode(product.code, 0, 0, first);
    spinEventLoop(2);
    QDialog* dialog = nullptr;
    _waitFor([&] { return (dialog = openDialog<QDialog>("creditBillDialog")) != nullptr; });
    if (!dialog) {
        _model.stepFault += "no creditBillDialog came up for F10\n";
    }
    _model.stepFault += _fieldHolding(product.code);
    _closeDialogs();
}

// Taps the widget and waits for the named dialog. It returns null without recording a fault, so
// each caller words its own.
QDialog* CounterWalkTest::_tapFor(QWidget* widget, const char* dialogName) {
    tap(widget);
    QDialog* dialog = nullptr;
    _waitFor([&] { return (dialog = openDialog<QDialog>(dialogName)) != nullptr; });
    return dialog;
}

// Unlike _tapFor this records the missing dialog itself, so its callers just return on null. It
// serves both the split's cash part and the cash sale.
QDialog* CounterWalkTest::_openPaidPayment() {
    pause();
    QTest::keyClick(mainWindow(), Qt::Key_F9);
    QDialog* payment = nullptr;
    _waitFor([&] { return (payment = openDialog<QDialog>("paidPaymentDialog")) != nullptr; });
    if (!payment) {
        _model.stepFault += "no paidPaymentDialog came up for F9\n";
    }
    return payment;
}

// Sells the bill for cash with Save & Print and scans while the message about the printing comes
// up. The step expects the save to succeed and the printing to fail, and the scan must neither
// answer that message nor end up in a field.
void CounterWalkTest::_savePrint() {
    // (A discount typed earlier may be more than the bill: the cashier sells
    // once it is put right, which this step does not do.)
    if (auto* discount = page()->findChild<QLineEdit*>("discountField");
        discount && discount->text().toDouble() != 0) {
        _log("(a discount of " + discount->text().toStdString() + " is entered: no sale now)");
        return;
    }
    // The slot is noted before the dialogs open; the lines marked as saved below are those of the
    // slot being sold.
    const std::int64_t slot = _model.slot;
    const WalkProduct& product =
        kWalkProducts[std::uniform_int_distribution<std::size_t>(0, 2)(_random)];
    const std::size_t billsBefore = controller().storeSnapshot().bills.size();
    _log("F9, Cash, Save & Print, and a scan as the printing's message comes up");
    QDialog* payment = _openPaidPayment();
    if (!payment) {
        return;
    }
    QDialog* save = _tapFor(payment->findChild<QWidget*>("cashButton"), "saveBillConfirmation");
    auto* print = save ? save->findChild<QAbstractButton*>("saveAndPrintButton") : nullptr;
    if (!print) {
        _model.stepFault += "no \"Save & Print\" came up after Cash\n";
        _closeDialogs();
        return;
    }
    ++_tally["savePrint saved"];
    // The lines of the bill go with it.
    ++_model.saves;
    // Saves are numbered from 1, and savedIn 0 means not sold yet, so lines of an earlier sale
    // keep their number. This has to come before the tap on print: the scan that follows makes a
    // new entry, which must not be marked as part of this bill.
    for (WalkEntry& e : _model.entries) {
        if (e.place == WalkEntry::Place::line && e.slot == slot && e.savedIn == 0) {
            e.savedIn = _model.saves;
        }
    }
    _scanIntoDialog = true;
    const std::shared_ptr<void> done(nullptr, [this](void*) { _scanIntoDialog = false; });
    tap(print);
    _ownPaceScan = true;
    _scanCode(
        product.code, 0, 0,
        std::uniform_int_distribution<int>(0, static_cast<int>(product.code.size()))(_random));
    _ownPaceScan = false;
    spinEventLoop(2);
    QDialog* failed = nullptr;
    _waitFor([&] { return (failed = openDialog<QDialog>("savedPrintFailureDialog")) != nullptr; });
    // Its absence also means that the scan's Enter may have answered the message unread.
    if (!failed) {
        _model.stepFault += "no message says the bill was saved but not printed\n";
        return;
    }
    // Exactly one bill more than before: none means the save was lost, two that it was done twice.
    if (controller().storeSnapshot().bills.size() != billsBefore + 1) {
        _model.stepFault += "\"Save & Print\" saved no bill\n";
    }
    _model.stepFault += _fieldHolding(product.code);
    // The cashier reads it and answers.
    pause();
    tap(failed->findChild<QWidget*>("okButton"));
    spinEventLoop(2);
    // The tap on OK must close the message; if it is still there, it is closed here so that the
    // next step starts from the page.
    if (openDialog<QDialog>("savedPrintFailureDialog")) {
        _model.stepFault += "the printing's message stays after OK\n";
        _closeDialogs();
    }
}

}  // namespace lumbrisk::testing
