#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QKeyEvent;
class QMouseEvent;
class QWidget;

namespace lumbrisk {

// The one road every key takes before any widget sees it.
//
// A key typed at the counter may be a scanner's, a cashier's shortcut, an
// answer to a question or the end of a name, and which of them it is depends
// on where it lands first. So no feature watches keys for itself: each
// window, and each dialog drawn in one (a layer, dialog_layer.h), has one
// road, and the features register a handler on it at a fixed
// stage. The road asks them in the order below, and the first that takes
// the key ends its way; a key nobody takes goes on to the focused widget as
// usual (and, unaccepted, up through its parents, the road asking again at
// each of them).
//
// The order, fixed here and nowhere else:
//   1. openingHold   Keys held while the window holds them (KeyHold: a screen
//                    being put up, an entry waiting for the products, a line
//                    being written): they wait, and then act in order.
//   2. scanGuard     A run the destination table below makes the counter's
//                    next entry (typed over the Billing page, into a field
//                    of the page, on a button of another section; judged
//                    whole at its Enter where its first character went,
//                    destinationOfRun): at its Enter its characters are
//                    taken back out of every widget they reached and it is
//                    handed to the counter; the Enter answers nothing.
//   3. guideOverlay  The guide's mark takes the keys of its window, except a
//                    scan's.
//   4. billingPage   The Billing page, as separate named handlers: the
//                    typing watch, its shortcuts, the product field's own
//                    keys, Escape (which only clears the entry there),
//                    characters typed off a field (with the Enter that ends
//                    them) going to the product field (the table's
//                    productField).
//   5. focusedRow    A focused row of a list answers Enter and Space as a tap,
//                    Delete as its delete.
//   6. buttonEnter   Enter on a focused button clicks it; a scanner's Enter
//                    presses no button and checks no PIN (named instead).
//   7. backKey       Escape that no widget took does what the screen's back
//                    arrow (or a form's Cancel) does.
//   8. sectionKeys   Billing Mode's section and tool keys, also over a screen
//                    pushed above it.
enum class KeyStage : int {
    openingHold = 1,
    scanGuard,
    guideOverlay,
    billingPage,
    focusedRow,
    buttonEnter,
    backKey,
    sectionKeys,
};

// A scanner sends a key every few milliseconds; a person, even a fast one,
// one every hundred or so. Keys closer than this belong to one run. The
// clock only proposes: what the run holds decides (destinationOf), so a
// cashier typing 40 ms a key keeps their quantity, and a slow wedge's code
// (35 ms a key on a loaded machine) is still a scan.
inline constexpr std::int64_t kScannerKeyGapMs = 50;
// A scanner's own pace: every key of its run, its Enter too, within this
// of the key before (a busy machine may stretch one in four of them:
// KeyRun::atScannerOwnPace). A person typing fast comes 30 ms a key and
// slower, so a run shorter than a barcode is a scan (outside the product
// field) only at this pace: a person's "120" stays in a name or a search.
inline constexpr std::int64_t kScannerOwnGapMs = 15;
// The window system putting a dialog up may hold a scanner up in mid-code
// this long at most; a person's key and a scan that follows come further
// apart.
inline constexpr std::int64_t kScannerHeldUpMs = 500;
// A held key repeats at most this often (keyboards repeat every 20 to 40
// ms); a "repeat" closer to the key before it is a new key.
inline constexpr std::int64_t kFastestRepeatMs = 10;
// A held key's first repeat comes this long after its press at the least
// (keyboards wait 250 ms and more unless set shorter); a "repeat" sooner
// after a key that was not itself a repeat is a new key.
inline constexpr std::int64_t kFirstRepeatDelayMs = 150;
// A run of typed characters this long or longer, at scanner speed and ended
// by Enter, may be a scan.
inline constexpr std::size_t kScanMinLength = 3;
// The shortest barcode (EAN-8): a run this long of one word, typed on a
// button, a list or a menu, can only be a scan.
inline constexpr int kBarcodeMinLength = 8;
// The longest value an amount field takes unless it says otherwise
// (markAmountField): 999999999.99, the largest rate.
inline constexpr int kLongestAmount = 12;
// The digits that value has before its point: a run of digits alone longer
// than this is no amount but a code (a UPC-A of 12 digits fits the 12
// characters of 999999999.99, yet no amount has 12 digits before its point).
inline constexpr int kLongestAmountDigits = 9;

// Marks a field where a scanned code is meant (a supplier's invoice
// number, a search of products, the counter's product field): a scan typed
// there stays there.
inline constexpr const char* kTakesScans = "takesScans";
// A field where a money amount, a quantity, a rate or a discount is typed
// says so with the input method hint Qt::ImhFormattedNumbersOnly, and how
// many characters its longest value has and how many digits it has before
// its point: a run longer than the first, or a run of digits alone longer
// than the second, can only be a code.
void markAmountField(QWidget* field, int longestValue = kLongestAmount,
                     int digitsBeforePoint = kLongestAmountDigits);
// The longest value of an amount field or spin box, in characters.
int longestValueOf(const QWidget* field);
// The digits the longest value of an amount field or spin box has before
// its point.
int digitsBeforePointOf(const QWidget* field);

// What a key was typed into, as far as a scanner's run is concerned.
enum class KeyTarget {
    other,        // the window itself, a label, a card, the coach mark
    secretField,  // a PIN or password field
    codeField,    // a field marked kTakesScans
    textField,    // any other editable text: a name, a note, a search
    amountField,  // a field marked with markAmountField
    spinBox,
    dropDown,      // a closed drop-down
    dropDownList,  // the open list of a drop-down
    button,
    checkBox,  // a check box or a radio button
    list,
    menu,
};
KeyTarget keyTargetOf(const QWidget* widget);

// A key that types a character into a text field: it carries text and no
// Ctrl, Alt or Meta.
bool typesText(const QKeyEvent& event);
// A key that only changes what the next key means (Shift, Caps Lock, ...).
bool isModifierKey(int key);

class KeyRun;

// One key as the road read it at its entrance, once: every handler gets
// this reading and none keeps a clock of its own.
struct KeyReading {
    // When it was typed (KeyRoad::stampOf) and the gap since the key before
    // (-1 for the first); modifier keys are not counted.
    std::int64_t stamp = 0;
    std::int64_t gap = -1;
    bool autoRepeat = false;
    bool text = false;
    // Within kScannerKeyGapMs of the key before; also an Enter that comes
    // after nothing but a pause behind a run that is a scan where its first
    // character went (KeyRun::scanWhereBegun: a scanner's Enter held up
    // behind its code, known or not, is still its Enter), or behind a secret
    // field's run of as many keys as a barcode has (its shape alone).
    bool scannerPace = false;
    // How many characters the run this key belongs to has so far: typed one
    // after the other at scanner pace. A character counts itself; an Enter
    // carries the run it ends (a code split by a pause, whole: see
    // KeyRun::withRunBefore); any other key none.
    int run = 0;
    // A character of the run was auto-repeated: a person holding a key.
    bool runRepeated = false;
    // Where it was typed (the focused widget, or the window), and its kind.
    QPointer<QWidget> typedInto;
    KeyTarget target = KeyTarget::other;
    // The run itself, for a character and the Enter that ends it (for the
    // Enter, joined with the run before where only the two are a scan).
    std::shared_ptr<const KeyRun> runSoFar;

    // A plain Enter that ends a run typed at scanner pace: a scan, if what
    // the run holds says so where it was typed (destinationOf).
    bool endsScan() const;
    // The run so far came at a scanner's own pace (kScannerOwnGapMs), and
    // so did this key where it is the Enter that ends it.
    bool atScannerOwnPace() const;
};

// The characters typed one after the other at scanner pace, as one object:
// made at the road's entrance as they come, and read by every stage that
// routes them (the scan guard, the page, the coach mark) instead of being
// kept again. A character typed into a secret field is never collected: a
// secret field's run holds no text, no keys and no field's value.
class KeyRun {
public:
    // What a widget held before the run's first character went into it.
    struct HeldValue;
    // A widget the run's characters reached: where the first of them is in
    // the run, and what the widget held just before it.
    struct Stop {
        QPointer<QWidget> widget;
        int first = 0;
        std::shared_ptr<const HeldValue> before;
    };
    // A key press of the run, as typed, with its reading (which names no
    // run).
    struct Key {
        std::shared_ptr<const QKeyEvent> event;
        KeyReading reading;
    };

    explicit KeyRun(std::uint64_t id, bool secret) : _id(id), _secret(secret) {}

    // Each run of the application has its own.
    std::uint64_t id() const { return _id; }
    // Typed into a secret field: nothing of it is kept.
    bool secret() const { return _secret; }
    // How many characters were typed in the run: its shape, kept also for a
    // secret field's run, whose characters are not.
    int length() const { return _length; }
    const QString& text() const { return _text; }
    const std::vector<Stop>& stops() const { return _stops; }
    const std::vector<Key>& keys() const { return _keys; }
    // Whether a character of the run went to `widget`.
    bool reached(const QWidget* widget) const;
    // Where the run's first character went (where it was typed, or where a
    // stage sent it), while that widget lives; before any went anywhere
    // (held), where it was typed. The run is judged there, whole.
    QWidget* firstStop() const;
    // Whether the run, whole, can only be a scan where its first character
    // went, wherever it is: it names a product's code (but in an amount
    // field or a spin box, which keep any value as long as their longest),
    // or it is shaped like a code that place cannot take (or, in a field for
    // codes, like a barcode). The entrance asks it of a run an Enter ends
    // after a pause.
    bool scanWhereBegun() const;
    // A key of the run was held down: a person's.
    bool repeated() const { return !_keys.empty() && _keys.back().reading.runRepeated; }
    // The longest gap between two of its characters (-1 with fewer than
    // two): its pace, kept also for a secret field's run (no key of it).
    std::int64_t slowestGap() const { return _slowestGap; }
    // The run came at a scanner's own pace (kScannerOwnGapMs), with
    // `enterGap` (the gap of the Enter that ends it, where it has one) as
    // one more gap: every gap within it, or, with three gaps and more, all
    // but one in four (rounded up), and those within a run's
    // (kScannerKeyGapMs). A busy machine's window system stamps a scanner's
    // keys as it gets to them and now and then stretches a gap or two past a
    // scanner's own pace; a person, even one typing 30 ms a key, never brings
    // the others that close.
    // A run as long as a barcode is told by most of its gaps: three in four
    // within a scanner's own pace (a busy machine may stall it more than
    // once; no person types a barcode's length so).
    bool atScannerOwnPace(std::int64_t enterGap = -1) const;
    // A split run: how many of its characters went to other windows before
    // the first one typed into the window of `widget` (a scan begun in the
    // product field just as a question came up and took the rest).
    int typedBefore(const QWidget* widget) const;
    // The text a field held before the run, up to where the run began in it
    // (its caret, or the start of its selection); empty where the run did
    // not go.
    QString heldBefore(const QWidget* widget) const;
    // The run this one follows after nothing but a pause (no other key
    // between them), joined with this one, as if the pause had not been:
    // a scanner held up in mid-code (the window system busy putting a
    // dialog up) types one code as two runs. Empty when there is none. The
    // entrance reads an Enter as ending the joined run where the whole is a
    // scan where it began (scanWhereBegun) and names a code, or only a
    // window's hold-up (kScannerHeldUpMs) parted the two; so the tail a new
    // field took is not judged alone.
    std::shared_ptr<const KeyRun> withRunBefore() const;
    // Every widget the run went to gets back what it held before it, as if
    // the run had never been typed there; a field meant for codes keeps its
    // part of a run split by a question (the counter's product field, whose
    // page takes that part back itself).
    void putBack() const;

    // The entrance's: one more character typed; the character at `index`
    // reached `widget` (where it was typed, or where a stage sent it: a key
    // held or taken on its way goes nowhere until it is sent on).
    void add(const QKeyEvent& key, const KeyReading& reading);
    void wentTo(QWidget* widget, int index);
    // The entrance's, as the run begins: `before` ended by this run's pause.
    void follows(const KeyRun& before);
    // A secret field's run whose first key came at a scanner's pace straight
    // after a run typed elsewhere (a prompt came up as a scanner typed, and
    // took the rest of its code): that run, the code's head. The entrance
    // sets it as the run begins; a scan refused in the secret field takes
    // its head back with it (putBack).
    std::shared_ptr<const KeyRun> headElsewhere() const { return _head; }
    // Its length with that head's: the whole code's.
    int lengthWithHead() const { return _length + (_head ? _head->length() : 0); }
    void beganElsewhere(std::shared_ptr<const KeyRun> head);
    // The entrance's: the run's characters, read where they were typed, go
    // into a secret field (a PIN typed under its prompt before the prompt
    // had the keys, which hands them on). What the run kept of them is
    // overwritten where it is stored and let go, and it keeps nothing more:
    // it is a secret field's run from here on, also for the keys that go on
    // with it.
    void becomeSecret();
    // Became secret after it began (becomeSecret).
    bool turnedSecret() const { return _turnedSecret; }
    // The entrance's: lets go of the run before (withRunBefore) when it is
    // the run `id`.
    void forgetRunBefore(std::uint64_t id);

private:
    std::uint64_t _id;
    bool _secret;
    bool _turnedSecret = false;
    int _length = 0;
    std::int64_t _slowestGap = -1;
    // The gaps within a scanner's own pace.
    int _ownPaceGaps = 0;
    void _addGap(std::int64_t gap);
    QString _text;
    std::vector<Stop> _stops;
    std::vector<Key> _keys;
    // The run before, as it was when this one began (without a run before
    // it in turn, so a person's slow typing keeps no chain).
    std::shared_ptr<const KeyRun> _before;
    std::shared_ptr<const KeyRun> _head;
};

// Where a run was typed, as far as the counter is concerned.
enum class KeyPlace {
    page,          // a widget of the Billing page, while it is shown
    overPage,      // a dialog, question or menu over the page (or over any
                   // section while the counter's or the close question shows)
    otherSection,  // Billing Mode's window on another section
    elsewhere,     // any other screen: the counter does not take its keys
};

// What the run reads as where it was typed: filled by the stage that asks.
struct KeyWhere {
    KeyPlace place = KeyPlace::elsewhere;
    // The run names a product's code (a stock product's barcode).
    bool namesCode = false;
    // The place's own search finds the run (a search of packs finding a
    // pack by its name, size, unit or code).
    bool placeFinds = false;
};

enum class KeyDestination {
    typedThere,    // stays where it was typed; its Enter is that place's own
    productField,  // sent key by key to the page's product field, its Enter
                   // with it (the page stage)
    nextEntry,     // at its Enter taken back out of where it went and handed
                   // to the counter as the next entry (the scan guard)
};

// Where a run goes, decided here for every stage. `reading` is the key
// being routed (a character, or the Enter that ends the run), judged where
// it was typed (reading.target); a key pressed at a person's pace, a run
// with a held key and a run shorter than kScanMinLength are no scan, nor is
// a run shorter than kBarcodeMinLength unless it came at the scanner's own
// pace (kScannerOwnGapMs, its Enter too). "A scan" below is a run at
// scanner pace ended by Enter that is one word shaped like a code the place
// cannot take, or names a product's code:
//   amount field, spin box: longer than its longest value (longestValueOf),
//     or digits alone longer than the digits it has before its point
//     (digitsBeforePointOf), whatever code it names (a quantity of 120
//     stays a quantity)
//   button, check box, list, drop-down, menu, window: kBarcodeMinLength
//     long, shorter at the scanner's own pace, or naming a code
//
//   typed into            page             overPage         otherSection
//   --------------------  ---------------  ---------------  ---------------
//   secret field          there            there            there
//   code field            there            there            there
//   text field            entry if it names a code that     there
//                         the field's own search does not
//                         find, else there
//   amount field, spin    entry if a scan, else there       there
//   box, drop-down
//   open list of a        -                entry if a scan  -
//   drop-down, menu                        else there
//   button, check box,    productField     entry if a scan  entry if a scan
//   list, window          (every key)      else there       else there (a
//                                                           button, window)
//
// elsewhere: always there. A secret field's run is never collected (KeyRun).
// A run typed off a field is one rule, the product field's, delivered two
// ways: on the page (the field in sight) key by key, a person's keys too;
// under a dialog or on another section only a scan, whole at its Enter.
// The product field is the page's code field: its keys are its own.
KeyDestination destinationOf(const KeyReading& reading, const KeyWhere& where);

// Where the run an Enter ends goes: the table above, asked once at that
// Enter of the whole run (joined across a pause where the whole is a scan).
// Where its keys went on to another window (a dialog came up, or one opened
// from it, or one went), it is judged at the place its first character went
// (KeyRun::firstStop), never on the part the new window took: it is the
// counter's entry if the table makes it one there, or if it began in the
// page's field for codes; else the Enter is its own place's (judged there,
// so it presses nothing a scan may not). Within one window it is judged
// where its Enter went. `whereOf` says what the run reads as at a widget
// (its KeyPlace, and whether it names a code or the widget's search finds
// it).
KeyDestination destinationOfRun(const KeyReading& enter,
                                const std::function<KeyWhere(QWidget*)>& whereOf);

// One key on its way: the widget it is being delivered to now (the focused
// widget first, then each parent it passes up to while unaccepted) and the
// window it was typed into.
struct KeyVisit {
    QWidget* receiver = nullptr;
    QWidget* window = nullptr;
    QKeyEvent* event = nullptr;
    KeyReading reading;

    QEvent::Type type() const;
    bool isPress() const { return type() == QEvent::KeyPress; }
    // Where the key was typed: the focused widget, or the window itself when
    // nothing in it has the focus. False while it passes up through parents.
    bool typedHere() const;
    // The key's first stop (where it was typed); not one of the parents it
    // passes up to.
    bool firstStop = true;
};

// Answers true when it took the key (it is then accepted and goes no
// further).
using KeyHandler = std::function<bool(KeyVisit&)>;

// Whether a handler also sees the keys of the dialogs and menus shown over
// its window (the scan guard does).
enum class KeyReach { window, windowAndAbove };

// The roads of all windows. A window's road is the handlers whose scope
// widget is in that window when the key comes (a screen is made before it
// is put in its window, and may move to another).
class KeyRoad final {
public:
    KeyRoad() = delete;

    // Adds `handler` at `stage` on the road of the window `scope` is in; it
    // leaves the road when `owner` (by default `scope`) goes. Within a
    // stage, handlers are asked in the order they were added.
    static void add(KeyStage stage, const char* name, QWidget* scope, KeyHandler handler,
                    KeyReach reach = KeyReach::window, QObject* owner = nullptr);

    // Adds `handler` at `stage` on every window's road (a focused button's
    // Enter, rows and back keys, which are the same on every screen); it
    // leaves when `owner` goes.
    static void addEverywhere(KeyStage stage, const char* name, QObject* owner, KeyHandler handler);

    // Sends `key` on to `target` as typed there, with the timing it was read
    // with when it was typed (a key handed to the product field, a held key
    // let go, a key typed into a window under a question): it is not read
    // again, only where it goes now.
    static void send(QWidget* target, const QKeyEvent& key, const KeyReading& reading);

    // The handlers on the road of `window` now, in the order they are asked:
    // their stage and name.
    static std::vector<std::pair<KeyStage, QString>> roadOf(const QWidget* window);

    // Taps (mouse presses, releases, double clicks) on a window may be held
    // too, behind the keys held there: `handler` sees each tap on the window
    // `scope` is in and answers true when it took it.
    using TapHandler = std::function<bool(QWidget* receiver, QMouseEvent* tap)>;
    static void addTapHold(QWidget* scope, TapHandler handler, QObject* owner);

    // When a key was typed, in milliseconds on one steady scale: the window
    // system's time stamp where the key has one, else the road's clock.
    static std::int64_t stampOf(const QKeyEvent& event);
    // The clock behind keys without a time stamp (those a program sends); a
    // test sets its own and steps it, and then it times every key, also
    // those stamped by the window system (which a test drives with the
    // wall clock's time). Empty: the steady clock.
    static void setClockForTesting(std::function<std::int64_t()> clock);
    // Whether a text names a product's code (the shop's catalogue, installed
    // by the counter while it lives): the entrance asks it as it reads an
    // Enter, to tell the run that Enter ends (a code split by a pause is one
    // run; an Enter late behind a code is still its Enter). It goes when
    // `owner` goes; a later one takes its place.
    using CodeNames = std::function<bool(const QString&)>;
    static void setCodeNames(CodeNames namesCode, QObject* owner);
    // What the installed function says of `text` (false while none is).
    static bool namesCode(const QString& text);

    // The run the entrance holds now (none after a key that ends it): what
    // the road keeps of the keys typed lately.
    static std::shared_ptr<const KeyRun> runNow();
    // Whether what the road keeps of the last key it read (to know it again
    // as it passes up to the parents) matches `probe`, but for the event
    // itself and its time: a test asks with keys of other characters, to
    // see it keeps none.
    static bool lastKeyIsForTesting(const QKeyEvent& probe);
    static std::int64_t nowMs();
};

}  // namespace lumbrisk
