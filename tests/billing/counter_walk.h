#pragma once

// A seeded random walk of the counter on the real Billing Mode screen,
// offscreen, as tests/year walks the store: thousands of steps drawn from
// what a shop does at the counter (scans, a person's keys, Escape, the large
// quantity question answered either way, slot taps, section keys, a
// drop-down, the Tools menu and the close question opened over the page,
// line writes held and let go, a value typed fast with its Enter, a lone
// Enter after a code's digits and another key, the page laid out anew behind
// a held tap, the split payment and the tools coming up as a scan is typed),
// each key and tap sent to the window that has them, as the window system
// sends it, at a person's pace (40 to 150 ms a key, 30 to 60 ms for a value,
// a held key's repeats, a paste) or a scanner's (2 ms, or 30 to 50 ms a key
// for a slow wedge, now and then split by a pause or its Enter late), over
// packed goods' barcodes and loose goods' short codes. After every step
// the walk checks that every entry typed so far is in exactly one place: a
// line of the slot it was typed for, in the order typed; a message naming
// it, once; the field that keeps it (the Bills search) or the product field
// a refusal puts it back into; and that no line came from nowhere, every
// field holds what was typed there and nothing else, and no secret shows
// outside its field.
#include <QObject>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "billing_page_keys_support.h"

class QDialog;
class QLineEdit;
class QWindow;

namespace lumbrisk {
class BillingCounter;
}

namespace lumbrisk::testing {

// The products the walk scans, and a code that names nothing.
struct WalkProduct {
    std::string name;
    std::string code;
};
inline const std::array<WalkProduct, 3> kWalkProducts{
    {{"Milk", kMilk}, {"Bread", kBread}, {"Tea", kTea}}};
// Loose goods with short codes (3, 5 and 7 digits), each code the start of
// the next: a cashier's quantity or amount may equal one.
inline const std::array<WalkProduct, 3> kWalkShortProducts{
    {{"Salt", "305"}, {"Sugar", "30517"}, {"Jaggery", "3051799"}}};
// Goods of the other barcode lengths (EAN-8, ten digits, UPC-A) and the
// shortest loose codes, which the walk's edges type: a code no amount can
// be, an EAN-8 an amount may be, and a person's short number.
inline const std::array<WalkProduct, 5> kWalkEdgeProducts{{{"Gamma Loose", kGammaLoose},
                                                           {"Gamma Half", kGammaHalf},
                                                           {"Kiwi Eight", kKiwiEight},
                                                           {"Kiwi Ten", kKiwiTen},
                                                           {"Kiwi Twelve", kKiwiTwelve}}};
// The product a code names, of any list; none for a code that names
// nothing.
const WalkProduct* walkProductOf(const std::string& code);
// A loose product (typed by its name: it has no code of its own), billed
// from a pack the cashier picks, and the pack the walk picks.
inline const WalkProduct kWalkLoose{"Loose Rice", ""};
inline const WalkProduct kWalkSack{"Rice Sack", "8900000000050"};
// A name no product has, billed as a manual item with a rate of its own.
inline const std::string kWalkManualItem = "Samosa";
// Codes that name nothing: each unknown scan has its own, so a message
// names one entry only.
std::string walkUnknownCode(int number);

// The admin PIN: it is typed into its prompt and must show nowhere else.
inline const std::string kWalkAdminPin = "97531";

// A fault put back from the test side, to show that the walk catches it.
enum class WalkFault {
    none,
    // The large quantity question is shown as a window of its own.
    questionIsAWindow,
    // A section key pressed while a line is written is dropped.
    sectionKeyDropped,
    // A tap on a slot acts at once while the keys typed before it wait.
    tapOvertakesHeldKeys,
    // Escape on the Billing page does what the back arrow does.
    escapeLeavesCounter,
    // Text the page puts back into the product field is not selected.
    putBackUnselected,
    // An amount field gives a person's fast typing away: keys typed into it
    // within 60 ms of the one before go nowhere.
    fastTypingGivenAway,
    // The payment dialogs are shown as windows of their own.
    dialogIsAWindow,
    // A tap held behind a section key, or waiting for a line write, takes
    // nothing when its turn comes.
    heldTapTakesNothing,
    // Alt+Left pops Billing Mode without asking.
    backKeyPops,
    // The road takes the admin PIN's field for a plain one: a PIN typed
    // fast stays in the run it keeps.
    secretKeptInRoad,
    // An amount field lets the clock decide: a run typed into it at a
    // scanner's pace and ended by Enter is taken out as a scan.
    amountRunTakenAsScan,
    // A held tap loses its meaning: at its turn the hold finds the widget
    // tapped, or one at its place in the window.
    heldTapMeaningDropped,
    // A key typed after a pause behind a code's run, without its Enter, does
    // not end that run: a lone Enter after it is read as the run's.
    loneEnterReadAgainstRun,
    // A run whose keys went on into a dialog opened from a dialog is judged
    // on the part that field took: its Enter leaves the tail there.
    splitRunJudgedOnTail,
};
const char* walkFaultName(WalkFault fault);

// Which steps a walk takes: the full walk takes every kind; a short walk
// around one fault keeps to the steps near it.
struct WalkMix {
    // The kinds of step taken (the names the tally counts); empty: all.
    std::set<std::string> steps;
    // How often a kind is drawn, where not as in the full walk.
    std::map<std::string, int> weights;
    // Ctrl+2 to Bills, and what is typed there.
    bool bills = true;
    // A scan whose first keys come before a question shows.
    bool scanAsAQuestionComesUp = true;
    // Keys typed after a section key that waits for a line write, before
    // the write ends.
    bool keysAfterAHeldSectionKey = true;
    // Taps on a line's + held behind such a key, the lines drawn anew
    // before their turn.
    bool heldLineTaps = true;
};

// An entry the walk typed: a scan, or a product's name typed by hand.
struct WalkEntry {
    enum class Place { pending, line, named, kept, declined };
    std::size_t step = 0;
    std::string typed;
    // The product it names; empty for a code that names nothing.
    std::string product;
    // The slot selected as it was typed.
    std::int64_t slot = 1;
    std::int64_t quantity = 1;
    // Typed on another section: kept by the field there that had the keys
    // (the Bills search), on that visit of the section.
    bool kept = false;
    std::string keptIn;
    int visit = 0;
    // Typed while the window held its keys for a line write.
    bool held = false;
    // The large quantity question, the pack picker or the admin PIN prompt
    // of a manual item; its answer and the slot selected then.
    bool asks = false;
    std::optional<bool> confirmed;
    std::int64_t slotAtAnswer = 0;
    // Messages shown before it was typed.
    std::size_t messagesBefore = 0;
    Place place = Place::pending;
    // Named, and a message naming it was seen.
    bool seenNamed = false;
    // Put back into the product field by its refusal.
    bool putBack = false;
    // A tap on a tile of the product grid: quick adds in a row to one line
    // count as one add.
    bool quick = false;
    // Taps on a line's +: steps in a row on one line count as one change.
    bool stepped = false;
    // Its line went with its bill when the bill was saved: the number of
    // that save, counted over the walk; 0 while its bill is open.
    int savedIn = 0;
};

// An add seen landing in a bill: a line of `product` came or grew there,
// where the cashier could see it or not.
struct WalkLanding {
    std::int64_t slot = 0;
    std::string product;
    bool outOfSight = false;
    // Messages shown before it landed.
    std::size_t messagesBefore = 0;
};

// What the walk knows of the counter: what it typed, and what it expects
// on screen because of it.
struct WalkModel {
    enum class Over { none, dropDownList, menu, closeQuestion };
    int section = 0;
    // Visits of Bills.
    int visit = 0;
    std::int64_t slot = 1;
    // What a person typed into the product field and left there.
    std::string personText;
    // An entry its refusal put back into the product field (selected, with
    // its quantity), until the next keys there replace it.
    std::optional<std::size_t> putBack;
    // An unknown code refused after entries typed meanwhile may have been
    // taken: the program puts it back only when none was, which the walk
    // cannot see. Decided by what the field shows once its message did.
    std::optional<std::size_t> putBackMaybe;
    // Bills saved so far.
    int saves = 0;
    // Unknown codes scanned so far.
    int unknownScans = 0;
    // Wrong admin PINs given since the last right one.
    int pinFailures = 0;
    Over over = Over::none;
    bool storeHeld = false;
    std::size_t storeHeldSince = 0;
    // What a step saw go wrong within it, where no later check can look: a
    // dialog's field holding what was not typed there, a screen that did
    // not come.
    std::string stepFault;
    // A section key came while a line was written: it and everything typed
    // after it wait until the writes go on.
    bool keysHeld = false;
    // Among them a key to Bills.
    bool heldToBills = false;
    // Among them a key that changes the section: the Billing page comes back
    // with the product field's focus before the keys after it. A key to the
    // section shown changes nothing: they go where the focus was.
    bool heldRefocus = false;
    // The slots of the taps held behind them.
    std::set<std::int64_t> heldTaps;
    // A tap on a line's + among them.
    bool heldLineTap = false;
    // The entry whose large quantity question is still to be answered.
    std::optional<std::size_t> asking;
    std::vector<WalkEntry> entries;
};

class CounterWalkTest : public BillingPageKeysTest {
protected:
    struct Outcome {
        std::size_t steps = 0;
        // The step that broke the invariant; 0 when none did.
        std::size_t failedAt = 0;
        std::string failure;
    };

    // Out of line: the watch is complete only where it is defined.
    CounterWalkTest();
    ~CounterWalkTest() override;

    void TearDown() override;

    // Plays up to `steps` steps of `mix` from `seed` with `fault` put back,
    // on a newly opened Billing Mode; stops at the first broken invariant.
    Outcome walk(std::uint64_t seed, std::size_t steps, WalkFault fault = WalkFault::none,
                 WalkMix mix = {});
    // The seeds CI walks, or those LUMBRISK_WALK_SEEDS names ("5", "1,7",
    // "1-200"); the steps of each, or LUMBRISK_WALK_STEPS.
    static std::vector<std::uint64_t> seedsOr(std::vector<std::uint64_t> fallback);
    static std::size_t stepsOr(std::size_t fallback);
    // The steps played, one a line: all, or the `last` ones.
    std::string stepList(std::size_t last = 0) const;

    // How often each kind of step was taken, and where the entries ended.
    std::map<std::string, int> _tally;

private:
    class Watch;
    friend class Watch;

    // ---- The screen, as a person and a scanner use it
    BillingCounter& counter();
    BillingPage* page();
    QWindow* mainWindow();
    // The window the window system sends keys to now.
    QWindow* keysWindow();
    // A key after a pause; `text` typed on, at a person's pace.
    void personKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void personText(const std::string& text);
    // A key held down: its press and `repeats` repeats at the keyboard's
    // rate.
    void personHeldKey(char key, int repeats);
    // `text` pasted with Ctrl+V.
    void personPaste(const std::string& text);
    // The next key of a person typing on: 40 to 150 ms after the last.
    void personGap();
    // A scan; its first `toMainWindow` keys go to the main window whatever
    // has the keys; `splitAt` keys in, the scanner stalls for a moment;
    // `spinAt` keys in, the event loop runs (a dialog comes up meanwhile),
    // after `_midScan` where set (a tap that opens one).
    void scanKeys(const std::string& code, int toMainWindow = 0, int splitAt = 0, int spinAt = 0);
    // A fast cashier's value: 30 to 60 ms a key (a scanner's 2 ms); and its
    // Enter, at that pace or `lateMs` late.
    void valueText(const std::string& text, bool scanner = false);
    void valueEnter(int lateMs, bool scanner = false);
    static void tap(QWidget* widget);
    // Gives the product field the keys as a person would; false when it did
    // not take them.
    bool focusProductField();
    QWidget* slotTile(std::int64_t slot);
    bool questionShown() const;
    bool blockerShown();

    // ---- Steps (counter_walk_steps.cpp, counter_walk_dialogs.cpp)
    using Step = void (CounterWalkTest::*)();
    struct Choice {
        int weight;
        const char* name;
        Step step;
    };
    std::vector<Choice> _choices();
    void _scan();
    void _scanUnknown();
    void _scanCode(const std::string& code, int toMainWindow, int splitAt = 0, int spinAt = 0);
    // Sets _stretchedGaps for a short code, now and then.
    void _stretchSomeGaps(const std::string& code);
    // What the next scan's `spinAt` does before the event loop runs: a tap
    // among its keys.
    std::function<void()> _midScan;
    void _strayKeys();
    void _personName();
    void _escape();
    // The list or menu the walk opened closed as a question came up.
    void _overClosed();
    void _largeQuantity();
    void _pause();
    void _answer();
    void _tapSlot();
    void _sectionKey();
    void _holdWrites();
    void _releaseWrites();
    void _openDropDown();
    // The purchase slot tapped where another is selected; false when its
    // tile is not shown.
    bool _toPurchaseSlot();
    void _openTools();
    // A tap on `opener`, which opens a list or a menu over the page.
    void _tapOpen(QWidget* opener, const std::string& what, WalkModel::Over over);
    void _openCloseQuestion();
    // Alt+Left, the platform's back key: it asks as the back arrow does.
    void _backKey();
    // F9 (and its split) or F10 with their fields, and a scan as one comes up.
    void _payment();
    // The product grid: its search typed or scanned into, a tile tapped.
    void _productGrid();
    // A loose product scanned: the pack picker's search typed or scanned
    // into, Enter picking, or Escape.
    void _packPicker();
    // A name no product has with a rate, Enter: the admin PIN prompt asks
    // for the manual item.
    void _manualItem();
    // Lets a question that waits for the cashier to stop typing come up,
    // and waits for the dialog `name`.
    QDialog* _afterPause(const char* name);
    // A section key to a section the admin PIN guards, or to another one.
    void _otherSection();
    // After a key to `section`: waits for it where it `opens`, and notes
    // the section shown.
    void _sectionShown(int section, bool opens);
    // Answers the admin PIN prompt one of the ways a cashier does; true
    // when the right PIN was given.
    bool _adminPrompt(QDialog* prompt);
    // A person's text or a scan typed into `field` of a dialog; notes what
    // the field should hold after it.
    void _intoDialogField(QLineEdit* field, const std::string& what, bool amount);
    // Closes every dialog over the window with Escape, as a cashier backs out.
    void _closeDialogs();
    void _finish();

    // ---- Steps of values, late Enters, redrawn layouts and dialogs opened
    // from dialogs (counter_walk_values.cpp)
    // A product's name, Enter, and a value typed fast into QTY with its
    // Enter; or a discount typed fast with its Enter.
    void _fastValue();
    // A value typed fast into an amount field of a dialog, with or without
    // its Enter.
    void _fastValueIn(QLineEdit* field, const std::string& what);
    // Over the close question: a code's digits without their Enter, another
    // key, then a lone Enter, which is Cancel's.
    void _loneEnter();
    // The page laid out anew while taps wait: the window across the
    // compact/wide width, or the slot strip scrolled.
    void _relayout();
    // A tool's dialog (slot settings, the billing date, Printer Settings),
    // by its key or from the Tools menu, with a scan as it comes up.
    void _toolDialog();
    // Tab to UPI / Split and Space in the payment dialog, and a scan as the
    // split comes up; false when the button did not take the keys.
    bool _splitWithScan(QDialog* payment);
    // Printer Settings' scanner test field answers a scan typed into it.
    void _scannerCheck(QDialog* settings);
    // The entry `index`, a scan typed as the admin PIN prompt came up: the
    // prompt's field keeps it, and the prompt names it, checking nothing.
    void _scanKeptByPinPrompt(std::size_t index);
    // "Manual Backup" on the backup sheet, and a scan as its file chooser
    // comes up: the scan is the counter's entry, and the chooser keeps the
    // name it offers.
    void _backupChooser(QDialog* sheet);
    // What any field of the dialogs shown, or of a screen over Billing
    // Mode, holds of `code`'s digits.
    std::string _fieldHolding(const std::string& code);

    // ---- Steps to the places around the counter (counter_walk_places.cpp)
    // Taps on a line's +, one to three in a row; while keys wait for a line
    // write, they wait too, and the lines are drawn anew before their turn.
    void _tapLine();
    // The receipt designer opened from Printer Settings, and a scan as it
    // comes up.
    void _designer();
    // Billing Mode closed to the mode selection, scans there, and Billing
    // Mode opened again by its card.
    void _modeSelection();
    // A scan where no counter takes it, at a scanner's own pace, its Enter
    // now and then late where `lateEnter`; the messages shown before it.
    std::size_t _scanOffTheCounter(const std::string& code, bool lateEnter,
                                   const std::string& where);
    // Token Mode from the mode selection `modes`, scans on its choices
    // (and its first-run guide), and back.
    void _tokenModeScans(QWidget* modes);
    bool _tokenModeAsked = false;
    // The mode selection under Billing Mode, as the program has it.
    void _putModeSelectionUnder();
    // Takes up Billing Mode opened anew: the walk's watch on it, and where
    // it shows the counter.
    void _takeUpScreen();

    // ---- Steps to this round's edges (counter_walk_edges.cpp)
    // A code's digits at a scanner's pace without their Enter, a key that
    // types nothing (F12 over the close question; Tab or an arrow in the
    // borrower's name; Escape clearing the pack search), then a lone Enter
    // late: the Enter is that place's own, never the code's.
    void _loneEnterAfterKey();
    // A line written while the disk stalls, Ctrl+1 held behind it, and a
    // tap on a line's + or a slot held behind that, the page drawn anew
    // before its turn.
    void _heldTapBehindWrite();
    // A code of 8, 10 or 12 digits scanned into an amount field (the
    // bill's discount, the split's cash part): an EAN-8 is the field's
    // value, a longer one the next entry.
    void _amountCode();
    // A person's short number typed fast with its Enter into the pack
    // search or the borrower's name stays there; a scanner's is an entry.
    void _shortNumber();
    // The admin PIN prompt: a long PIN typed at a person's fast pace is
    // checked, a short code scanned into it is refused without an attempt.
    void _pinEdge();
    // A scan into a calendar (the purchase's invoice date, the bills'
    // range) picks no date.
    void _calendarScan();
    // A dialog coming up from a key as a scan is typed: the close question
    // by Alt+Left, the credit bill after its PIN, the backup's file chooser
    // after Ctrl+B.
    void _dialogScan();
    // F9's payment question, up; none (and the step's fault) when it did
    // not come.
    QDialog* _openPaidPayment();
    // Taps `widget` and waits for the dialog named `dialogName` it opens
    // (nullptr where none came up).
    QDialog* _tapFor(QWidget* widget, const char* dialogName);
    // The open bill paid in cash and saved by "Save & Print" with no
    // printer set up, and a scan as the printing's message comes up: the
    // message stays, and the scan is the next bill's line.
    void _savePrint();
    // The credit bill (F10) opened, its PIN given; none when it did not
    // come up.
    QDialog* _openCredit();
    // The pack picker of a loose product typed by its name, its search with
    // the keys; none when it did not come up. Its entry asks until the walk
    // answers it.
    QLineEdit* _openPackSearch(std::size_t& entry);
    // The right admin PIN typed into `prompt`, and the prompt gone.
    bool _unlock(QDialog* prompt);

    // ---- The model and its checks (counter_walk_checks.cpp)
    WalkEntry& _typed(std::string typed, std::string product);
    void _selectSlot(std::int64_t slot);
    void _resolve();
    // Notes the adds that landed since the last look, each judged where the
    // cashier is as it lands.
    void _noteLandings();
    // Whether the cashier cannot see the open bill now: another section, a
    // screen over Billing Mode, or a dialog covering most of the bill.
    bool _billOutOfSight();
    void _putBack(std::size_t index);
    // Decides the put-back left open by `inField`, what the product field
    // holds (or the page holds for it while it is not shown).
    void _decidePutBackMaybe(const std::string& inField);
    bool _waiting() const;
    bool _counterQuiet();
    void _settle();
    // Spins until `done`, as long as work off the UI thread may take.
    void _waitFor(const std::function<bool()>& done);
    // What the walk can see change: messages, lines, and what waits.
    std::string _stateText();
    std::string _violation();
    std::string _linesViolation();
    std::string _namesViolation();
    std::string _fieldsViolation();
    std::string _secretsViolation();
    std::string _describe(const WalkEntry& entry) const;
    void _log(std::string text);
    void _close();

    std::mt19937_64 _random;
    WalkFault _fault = WalkFault::none;
    WalkMix _mix;
    WalkModel _model;
    std::vector<std::string> _steps;
    std::vector<std::string> _messages;
    std::unique_ptr<Watch> _watch;
    std::vector<WalkLanding> _landings;
    // The adds seen so far, by slot and product.
    std::map<std::pair<std::int64_t, std::string>, std::size_t> _landedAdds;
    std::optional<QCoro::Task<void>> _storeHold;
    Completion _storeReleased;
    std::size_t _step = 0;
    // Milliseconds between a scan's keys: a few for a scanner, 30 to 50
    // for a slow keyboard wedge.
    int _scanGapMs = 2;
    // The next scan comes at a scanner's own pace (a PIN prompt may take
    // it: a slower run there is a person's PIN).
    bool _ownPaceScan = false;
    // Milliseconds the next scan's Enter comes after its last digit when
    // held up (sent apart from the digits, a loaded machine); 0: at the
    // scan's pace. Drawn from a generator of its own, so the walk's other
    // choices stay as they were for every seed.
    int _enterLateMs = 0;
    std::mt19937_64 _paceRandom;
    // How many gaps of the next scan (its Enter's among them) a busy
    // machine's window system stretches past a scanner's own pace, each
    // within a run's gap: at most one in four of them, one at least, so it
    // is still a scanner's. Drawn, as the gaps are, from _paceRandom.
    int _stretchedGaps = 0;
    // A person's text is being typed (not a scan).
    bool _personTyping = false;
    // A dialog of the step is up or coming up: a scan goes to it, not into
    // the product field.
    bool _scanIntoDialog = false;
    // The window is at the compact width, laid out anew behind held taps.
    bool _narrow = false;
    int _wideWidth = 1280;
    // Messages already looked at for a product's code named as not added,
    // and what was found.
    // Taps in a row on a line's + (one behind a held write of another
    // line: see _heldTapBehindWrite).
    int _lineTapsAtMost = 3;
    std::size_t _messagesChecked = 0;
    std::string _namedCodes;
};

}  // namespace lumbrisk::testing
