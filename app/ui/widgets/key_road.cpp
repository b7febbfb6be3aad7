#include "ui/widgets/key_road.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/key_kit.h"

namespace lumbrisk {

namespace {

// The longest value an amount field takes (markAmountField).
constexpr const char* kLongestValue = "longestValue";
// The digits that value has before its point.
constexpr const char* kDigitsBeforePoint = "digitsBeforePoint";

struct RoadEntry {
    KeyStage stage;
    QString name;
    // The owner; for a window's handler also its scope.
    QPointer<QObject> owner;
    // None for the handlers of every window.
    QPointer<QWidget> scope;
    bool everywhere;
    KeyReach reach;
    KeyHandler handler;
};
using RoadEntries = std::vector<std::shared_ptr<RoadEntry>>;

struct TapEntry {
    QPointer<QObject> owner;
    QPointer<QWidget> scope;
    KeyRoad::TapHandler handler;
};

struct CodeNamesEntry {
    QPointer<QObject> owner;
    KeyRoad::CodeNames namesCode;
};

// Whether the layer `layer` shows over `below` (a dialog's or menu's
// opener's layer, or its opener's, ...).
bool showsOver(const QWidget* layer, const QWidget* below) {
    int depth = 0;
    for (const QWidget* under = layerBelow(layer); under && depth < 32;
         under = layerBelow(under), ++depth) {
        if (under == below) {
            return true;
        }
    }
    return false;
}

bool isTap(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick;
}

// The line edit that takes what is typed into `widget` (itself, or the
// editor of a drop-down or spin box).
const QLineEdit* lineOf(const QWidget* widget) {
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
        return line;
    }
    return nullptr;
}

// What tells one key from another as it passes up from where it was typed
// to the parents: the same event (a stack event may reuse the address of
// one gone) of the same kind, modifiers and time. It holds nothing of what
// the key types or which key it is: the last key read may be a PIN's digit,
// and the road keeps no character of a secret, even as an identity.
struct KeyIdentity {
    const QKeyEvent* event = nullptr;
    QEvent::Type type = QEvent::None;
    Qt::KeyboardModifiers modifiers;
    quint64 timestamp = 0;
    bool autoRepeat = false;

    static KeyIdentity of(const QKeyEvent& key) {
        return {&key, key.type(), key.modifiers(), key.timestamp(), key.isAutoRepeat()};
    }
    bool operator==(const KeyIdentity&) const = default;
};

// Installed once per application: reads each key once, as it comes, and
// hands it to the road of the window it was typed into. The only
// application-wide watch of keys.
class KeyRoadEntrance final : public QObject {
public:
    static KeyRoadEntrance& instance() {
        static QPointer<KeyRoadEntrance> entrance;
        if (!entrance) {
            entrance = new KeyRoadEntrance(qApp);
            entrance->setObjectName(QStringLiteral("keyRoadEntrance"));
            qApp->installEventFilter(entrance);
        }
        return *entrance;
    }

    void add(std::shared_ptr<RoadEntry> entry) {
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [](const auto& each) { return !each->owner; }),
                      entries.end());
        // After every handler of the same stage or an earlier one.
        const auto at = std::upper_bound(
            entries.begin(), entries.end(), entry->stage,
            [](KeyStage stage, const auto& other) { return stage < other->stage; });
        entries.insert(at, std::move(entry));
        ++generation;
    }

    void send(QWidget* target, const QKeyEvent& key, const KeyReading& reading) {
        std::unique_ptr<QKeyEvent> copy(key.clone());
        KeyReading moved = reading;
        moved.typedInto = target;
        moved.target = keyTargetOf(target);
        _intoSecretField(moved);
        const Pinned pinned{copy.get(), moved};
        _pinned.push_back(pinned);
        QCoreApplication::sendEvent(target, copy.get());
        _pinned.erase(std::find_if(_pinned.begin(), _pinned.end(),
                                   [&](const Pinned& each) { return each.event == copy.get(); }));
    }

    bool onRoadOf(const RoadEntry& entry, const QWidget* window) const {
        if (entry.everywhere) {
            return true;
        }
        if (!entry.scope) {
            return false;
        }
        const QWidget* own = layerOf(entry.scope);
        return own == window || (entry.reach == KeyReach::windowAndAbove && showsOver(window, own));
    }

    RoadEntries entries;
    std::vector<TapEntry> taps;
    CodeNamesEntry codeNames;
    std::uint64_t generation = 0;
    std::function<std::int64_t()> clock;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (isTap(type)) {
            return _takeTap(watched, static_cast<QMouseEvent*>(event));
        }
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
            type != QEvent::ShortcutOverride) {
            return false;
        }
        auto* receiver = qobject_cast<QWidget*>(watched);
        if (!receiver) {
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        KeyVisit visit{receiver, layerOf(receiver), key, _read(*key, receiver)};
        visit.firstStop = visit.reading.typedInto == receiver;
        if (!visit.firstStop && visit.reading.typedInto &&
            layerOf(visit.reading.typedInto) != visit.window) {
            // Passing up out of the dialog it was typed in: a dialog drawn in
            // a window ends a key's way there, as a window does.
            return true;
        }
        // A copy: a handler may add or end handlers, or close the window. A
        // screen made on the key's way (a key that finishes drawing one) is
        // asked for it too.
        RoadEntries road = entries;
        std::uint64_t seen = generation;
        std::vector<const RoadEntry*> asked;
        for (std::size_t i = 0; i < road.size(); ++i) {
            const std::shared_ptr<RoadEntry> entry = road[i];
            if (!entry->owner || !onRoadOf(*entry, visit.window) ||
                std::find(asked.begin(), asked.end(), entry.get()) != asked.end()) {
                continue;
            }
            asked.push_back(entry.get());
            if (entry->handler(visit)) {
                event->accept();
                return true;
            }
            if (generation != seen) {
                seen = generation;
                road = entries;
                i = static_cast<std::size_t>(-1);
            }
        }
        // No stage took it: a character goes where it was typed (or sent
        // to), and its run learns that, with what the widget held before.
        if (type == QEvent::KeyPress && visit.firstStop && visit.reading.text &&
            visit.reading.runSoFar) {
            _intoSecretField(visit.reading);
            std::const_pointer_cast<KeyRun>(visit.reading.runSoFar)
                ->wentTo(receiver, visit.reading.run - 1);
        }
        return false;
    }

private:
    using QObject::QObject;

    // A character read where it was typed goes on into a secret field (a
    // PIN typed under its prompt before the prompt had the keys, handed on
    // to its field): where nothing of its run went anywhere else yet, the
    // run is a secret field's, and what the road kept of it is wiped. A run
    // that reached another field first is a scan split by the prompt coming
    // up, judged whole at its Enter.
    void _intoSecretField(const KeyReading& reading) {
        if (!reading.text || reading.target != KeyTarget::secretField || !reading.runSoFar ||
            reading.runSoFar->secret() || !reading.runSoFar->stops().empty()) {
            return;
        }
        auto run = std::const_pointer_cast<KeyRun>(reading.runSoFar);
        run->becomeSecret();
        if (current && current != run) {
            current->forgetRunBefore(run->id());
        }
    }

    struct Pinned {
        const QKeyEvent* event;
        KeyReading reading;
    };

    // The reading of `key` at `receiver`: read at its first stop, the same
    // as it passes up through the parents.
    KeyReading _read(const QKeyEvent& key, QWidget* receiver) {
        for (const Pinned& pinned : _pinned) {
            if (pinned.event == &key) {
                return pinned.reading;
            }
        }
        // Passing up from where it was typed: the same event, at a parent.
        if (_lastKey && *_lastKey == KeyIdentity::of(key) && _lastReading.typedInto &&
            receiver != _lastReading.typedInto && receiver->isAncestorOf(_lastReading.typedInto)) {
            return _lastReading;
        }
        KeyReading reading;
        reading.typedInto = receiver;
        reading.target = keyTargetOf(receiver);
        reading.stamp = KeyRoad::stampOf(key);
        reading.text = typesText(key);
        const bool counts = key.type() == QEvent::KeyPress && !isModifierKey(key.key());
        const bool preview = key.type() != QEvent::KeyPress;
        if (_lastStamp) {
            reading.gap = reading.stamp - *_lastStamp;
        }
        // The window system takes a key released and pressed again in the
        // same millisecond for one held down (its own repeat looks like
        // that), and a scanner typing the same digit twice can do just that,
        // however long the scanner (or a busy machine) kept the first down.
        // A held key repeats first after the keyboard's delay, then at its
        // rate, never within a few milliseconds of the key before it.
        if (key.isAutoRepeat() && _lastStamp && reading.gap >= 0) {
            reading.autoRepeat =
                reading.gap >= (_lastReading.autoRepeat ? kFastestRepeatMs : kFirstRepeatDelayMs);
        } else {
            reading.autoRepeat = key.isAutoRepeat();
        }
        reading.scannerPace = reading.gap >= 0 && reading.gap <= kScannerKeyGapMs;
        if (reading.text && key.key() == Qt::Key_Space && !(reading.scannerPace && _run > 0) &&
            (reading.target == KeyTarget::button || reading.target == KeyTarget::checkBox)) {
            // Space on a button presses it: no run begins with it (a scan
            // that follows the press at once, as the dialog it opens comes
            // up, is a run of its own).
            reading.text = false;
        }
        if (reading.text) {
            const bool goesOn = reading.scannerPace && _run > 0;
            reading.run = goesOn ? _run + 1 : 1;
            reading.runRepeated = (goesOn && _runRepeated) || reading.autoRepeat;
        } else if (isPlainEnter(key)) {
            reading.run = reading.scannerPace ? _run : 0;
            reading.runRepeated = _runRepeated;
            _readEnter(reading);
        }
        if (counts && !preview) {
            const bool afterText = _run > 0;
            _lastStamp = reading.stamp;
            _run = reading.text ? reading.run : 0;
            _runRepeated = reading.text && reading.runRepeated;
            _keepRun(key, reading, afterText);
            _lastKey = KeyIdentity::of(key);
            _lastReading = reading;
        } else if (preview && reading.text && reading.run > 0) {
            reading.runSoFar = current;
        }
        return reading;
    }

    // The run a plain Enter ends, read here once for every stage. A scanner
    // held up in mid-code (the window system putting a dialog up) types one
    // code as two runs, and one held up at its end types its Enter late:
    // where the whole with the run before is a scan (it names a code, or the
    // pause was no longer than a window's hold-up), the Enter ends the
    // whole, and an Enter after nothing but a pause behind a run that is
    // a scan where its first character went (a product's code, or shaped
    // like a code that place cannot take) is that run's (at scanner pace). A
    // person's typing, a held key and a value an amount field takes keep
    // the Enter a person's.
    void _readEnter(KeyReading& reading) {
        if (reading.run > 0) {
            reading.runSoFar = current;
        }
        if (_run == 0 || !current || _runRepeated || reading.autoRepeat) {
            return;
        }
        if (current->secret()) {
            // A secret field's run holds nothing to judge but its shape: as
            // many keys at scanner pace as a barcode has are a scanner's,
            // and the Enter after them is theirs, however late it comes.
            if (current->lengthWithHead() >= kBarcodeMinLength && current->atScannerOwnPace()) {
                reading.scannerPace = true;
                reading.run = current->length();
                reading.runSoFar = current;
            }
            return;
        }
        const auto names = [](const KeyRun& run) {
            return KeyRoad::namesCode(run.text().trimmed());
        };
        const bool scan = current->scanWhereBegun();
        std::shared_ptr<const KeyRun> ended = current;
        // A product's code is whole as it stands; the run before joins the
        // rest where the whole names a code, or is a scan where it began and
        // only the short hold-up of a window coming up parted them.
        if (!scan || !names(*current)) {
            std::shared_ptr<const KeyRun> whole = current->withRunBefore();
            const std::int64_t pause = current->keys().front().reading.gap;
            if (whole && whole->scanWhereBegun() &&
                (names(*whole) || (pause >= 0 && pause <= kScannerHeldUpMs)) &&
                std::none_of(whole->keys().begin(), whole->keys().end(),
                             [](const KeyRun::Key& each) { return each.reading.autoRepeat; })) {
                ended = std::move(whole);
            } else if (!scan) {
                return;
            }
        }
        const int length = static_cast<int>(ended->text().size());
        if (!reading.scannerPace && length < static_cast<int>(kScanMinLength)) {
            return;
        }
        reading.scannerPace = true;
        reading.run = ended == current ? _run : length;
        reading.runSoFar = std::move(ended);
    }

    // The run object: a character adds to it (a new one starts with a new
    // run, or where a secret field begins or ends), an Enter carries it, any
    // other key ends it.
    void _keepRun(const QKeyEvent& key, KeyReading& reading, bool afterText) {
        if (!reading.text) {
            // An Enter carries the run it ends (_readEnter).
            current.reset();
            return;
        }
        const bool secret = reading.target == KeyTarget::secretField;
        // A run that went into a secret field as it was handed on stays that
        // field's while it goes on; one typed into a secret field is that
        // field's alone (a PIN and its confirmation are two).
        const bool otherField = secret && current && current->secret() &&
                                !current->turnedSecret() && reading.typedInto != _secretField;
        if (reading.run <= 1 || !current || otherField ||
            (current->secret() != secret && !current->turnedSecret())) {
            auto next = std::make_shared<KeyRun>(++_runIds, secret);
            // Only a pause ended the run before: it may be this one's start.
            if (afterText && current && !current->secret() && !secret && !reading.scannerPace) {
                next->follows(*current);
            }
            if (afterText && current && !current->secret() && secret && reading.scannerPace) {
                next->beganElsewhere(current);
            }
            current = std::move(next);
        }
        if (secret) {
            _secretField = reading.typedInto;
        }
        current->add(key, reading);
        reading.runSoFar = current;
    }

    // The secret field the run now was typed into (no value of it).
    QPointer<QWidget> _secretField;

public:
    std::shared_ptr<KeyRun> current;

    // Whether what the road keeps of the last key read matches `probe` but
    // for the event itself and its time.
    bool lastKeyIs(const QKeyEvent& probe) const {
        if (!_lastKey) {
            return false;
        }
        KeyIdentity asked = KeyIdentity::of(probe);
        asked.event = _lastKey->event;
        asked.timestamp = _lastKey->timestamp;
        return asked == *_lastKey;
    }

private:
    std::uint64_t _runIds = 0;

    // Taps are seen as the window system hands them to a window, before the
    // window gives the focus to what was tapped.
    bool _takeTap(QObject* watched, QMouseEvent* tap) {
        auto* handle = qobject_cast<QWindow*>(watched);
        if (!handle || taps.empty()) {
            return false;
        }
        taps.erase(std::remove_if(taps.begin(), taps.end(),
                                  [](const TapEntry& each) { return !each.owner; }),
                   taps.end());
        const std::vector<TapEntry> now = taps;
        for (const TapEntry& entry : now) {
            QWidget* top = entry.scope ? entry.scope->window() : nullptr;
            if (!entry.owner || !top || top->windowHandle() != handle) {
                continue;
            }
            // A tap is its layer's: one on a dialog drawn over the scope's
            // layer is the dialog's, not held behind the keys under it.
            // Beside a dialog the scrim takes it: nothing under it does.
            QWidget* at = top->childAt(tap->position().toPoint());
            const bool besideDialog = at && at->objectName() == QLatin1String("dialogScrim");
            if (besideDialog || layerOf(at ? at : top) != layerOf(entry.scope)) {
                continue;
            }
            if (entry.handler(top, tap)) {
                return true;
            }
        }
        return false;
    }

    std::vector<Pinned> _pinned;
    std::optional<std::int64_t> _lastStamp;
    int _run = 0;
    bool _runRepeated = false;
    std::optional<KeyIdentity> _lastKey;
    KeyReading _lastReading;
};

}  // namespace

bool typesText(const QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    const QString text = event.text();
    return !text.isEmpty() && text.at(0).isPrint();
}

bool isModifierKey(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_ScrollLock:
            return true;
        default:
            return false;
    }
}

KeyTarget keyTargetOf(const QWidget* widget) {
    if (!widget) {
        return KeyTarget::other;
    }
    // The open list of a drop-down is a window of its own over the
    // drop-down.
    if (qobject_cast<const QAbstractItemView*>(widget) && widget->window()->parentWidget() &&
        qobject_cast<const QComboBox*>(widget->window()->parentWidget())) {
        return KeyTarget::dropDownList;
    }
    const QWidget* outer = widget;
    if (widget->parentWidget() && (qobject_cast<const QAbstractSpinBox*>(widget->parentWidget()) ||
                                   qobject_cast<const QComboBox*>(widget->parentWidget()))) {
        outer = widget->parentWidget();
    }
    if (const QLineEdit* line = lineOf(widget)) {
        if (line->echoMode() != QLineEdit::Normal) {
            return KeyTarget::secretField;
        }
    }
    if (outer->property(kTakesScans).toBool()) {
        return KeyTarget::codeField;
    }
    if (outer->inputMethodHints() & Qt::ImhFormattedNumbersOnly) {
        return KeyTarget::amountField;
    }
    if (qobject_cast<const QAbstractSpinBox*>(outer)) {
        return KeyTarget::spinBox;
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(outer)) {
        return combo->isEditable() ? KeyTarget::textField : KeyTarget::dropDown;
    }
    if (const QLineEdit* line = lineOf(widget)) {
        return line->isReadOnly() ? KeyTarget::other : KeyTarget::textField;
    }
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(widget)) {
        return text->isReadOnly() ? KeyTarget::other : KeyTarget::textField;
    }
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) {
        return text->isReadOnly() ? KeyTarget::other : KeyTarget::textField;
    }
    if (qobject_cast<const QCheckBox*>(widget) || qobject_cast<const QRadioButton*>(widget)) {
        return KeyTarget::checkBox;
    }
    if (qobject_cast<const QAbstractButton*>(widget)) {
        return KeyTarget::button;
    }
    if (qobject_cast<const QAbstractItemView*>(widget)) {
        return KeyTarget::list;
    }
    if (qobject_cast<const QMenu*>(widget)) {
        return KeyTarget::menu;
    }
    return KeyTarget::other;
}

void markAmountField(QWidget* field, int longestValue, int digitsBeforePoint) {
    if (field) {
        field->setInputMethodHints(field->inputMethodHints() | Qt::ImhFormattedNumbersOnly);
        field->setProperty(kLongestValue, longestValue);
        field->setProperty(kDigitsBeforePoint, digitsBeforePoint);
    }
}

int longestValueOf(const QWidget* field) {
    if (!field) {
        return kLongestAmount;
    }
    const QWidget* outer = field;
    if (field->parentWidget() && qobject_cast<const QAbstractSpinBox*>(field->parentWidget())) {
        outer = field->parentWidget();
    }
    if (const QVariant marked = outer->property(kLongestValue); marked.isValid()) {
        return marked.toInt();
    }
    if (const auto* spin = qobject_cast<const QSpinBox*>(outer)) {
        return static_cast<int>(std::max(QString::number(spin->minimum()).size(),
                                         QString::number(spin->maximum()).size()));
    }
    if (const auto* spin = qobject_cast<const QDoubleSpinBox*>(outer)) {
        return static_cast<int>(
            std::max(QString::number(spin->minimum(), 'f', spin->decimals()).size(),
                     QString::number(spin->maximum(), 'f', spin->decimals()).size()));
    }
    return kLongestAmount;
}

int digitsBeforePointOf(const QWidget* field) {
    const QWidget* outer = field;
    if (field && field->parentWidget() &&
        qobject_cast<const QAbstractSpinBox*>(field->parentWidget())) {
        outer = field->parentWidget();
    }
    if (outer) {
        if (const QVariant marked = outer->property(kDigitsBeforePoint); marked.isValid()) {
            return marked.toInt();
        }
    }
    // A spin box's value has no more digits than characters.
    if (qobject_cast<const QAbstractSpinBox*>(outer)) {
        return longestValueOf(field);
    }
    return kLongestAmountDigits;
}

std::shared_ptr<const KeyRun> KeyRoad::runNow() {
    return KeyRoadEntrance::instance().current;
}

bool KeyRoad::lastKeyIsForTesting(const QKeyEvent& probe) {
    return KeyRoadEntrance::instance().lastKeyIs(probe);
}

QEvent::Type KeyVisit::type() const {
    return event->type();
}

bool KeyVisit::typedHere() const {
    return receiver->hasFocus() || (receiver->isWindow() && !QApplication::focusWidget());
}

void KeyRoad::add(KeyStage stage, const char* name, QWidget* scope, KeyHandler handler,
                  KeyReach reach, QObject* owner) {
    KeyRoadEntrance::instance().add(std::make_shared<RoadEntry>(
        RoadEntry{stage, QString::fromLatin1(name), owner ? owner : scope, scope, false, reach,
                  std::move(handler)}));
}

void KeyRoad::addEverywhere(KeyStage stage, const char* name, QObject* owner, KeyHandler handler) {
    KeyRoadEntrance::instance().add(
        std::make_shared<RoadEntry>(RoadEntry{stage, QString::fromLatin1(name), owner, nullptr,
                                              true, KeyReach::window, std::move(handler)}));
}

void KeyRoad::send(QWidget* target, const QKeyEvent& key, const KeyReading& reading) {
    if (target) {
        KeyRoadEntrance::instance().send(target, key, reading);
    }
}

std::vector<std::pair<KeyStage, QString>> KeyRoad::roadOf(const QWidget* window) {
    const KeyRoadEntrance& entrance = KeyRoadEntrance::instance();
    std::vector<std::pair<KeyStage, QString>> road;
    for (const auto& entry : entrance.entries) {
        if (entry->owner && window && entrance.onRoadOf(*entry, layerOf(window))) {
            road.emplace_back(entry->stage, entry->name);
        }
    }
    return road;
}

void KeyRoad::setCodeNames(CodeNames namesCode, QObject* owner) {
    KeyRoadEntrance::instance().codeNames = {owner, std::move(namesCode)};
}

bool KeyRoad::namesCode(const QString& text) {
    // A copy: the function may install another.
    const CodeNamesEntry installed = KeyRoadEntrance::instance().codeNames;
    return installed.owner && installed.namesCode && !text.isEmpty() && installed.namesCode(text);
}

void KeyRoad::addTapHold(QWidget* scope, TapHandler handler, QObject* owner) {
    KeyRoadEntrance::instance().taps.push_back(
        TapEntry{owner ? owner : scope, scope, std::move(handler)});
}

std::int64_t KeyRoad::nowMs() {
    const KeyRoadEntrance& entrance = KeyRoadEntrance::instance();
    if (entrance.clock) {
        return entrance.clock();
    }
    static const QElapsedTimer steady = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return steady.elapsed();
}

std::int64_t KeyRoad::stampOf(const QKeyEvent& event) {
    // Keys of the window system carry its time; those a program sends carry
    // none. A test's clock times them all.
    if (event.timestamp() == 0 || KeyRoadEntrance::instance().clock) {
        return nowMs();
    }
    return static_cast<std::int64_t>(event.timestamp());
}

void KeyRoad::setClockForTesting(std::function<std::int64_t()> clock) {
    KeyRoadEntrance::instance().clock = std::move(clock);
}

}  // namespace lumbrisk
