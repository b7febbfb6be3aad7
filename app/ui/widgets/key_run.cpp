// The run object and the destination table of the key road (key_road.h):
// where a run goes, and what it leaves behind in the widgets it reached.
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPlainTextEdit>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <memory>

#include "ui/base/secret_qt_text.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/key_road.h"

namespace lumbrisk {

namespace {

// One word, as a code is: no white space in it.
bool oneWord(const QString& text) {
    return std::none_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

bool digitsAlone(const QString& text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// Whether a run typed at scanner pace, of this text, can only be a scan
// where it was typed (`target`, the widget `field`); `ownPace`: at the
// scanner's own pace, its Enter too. An amount field or a spin box keeps a
// value as long as its longest, whatever product's code it equals: shops
// give loose goods short codes, and a quantity of 120 is still a quantity
// (the field's own check refuses one equal to a code). But no value of it
// has more digits before its point than its longest: a UPC-A's 12 digits
// are no amount, though 999999999.99 has 12 characters.
bool onlyAScan(const QString& text, KeyTarget target, const QWidget* field, bool namesCode,
               bool ownPace) {
    const int length = static_cast<int>(text.size());
    switch (target) {
        case KeyTarget::amountField:
        case KeyTarget::spinBox:
            return oneWord(text) && (length > longestValueOf(field) ||
                                     (digitsAlone(text) && length > digitsBeforePointOf(field)));
        case KeyTarget::dropDown:
        case KeyTarget::dropDownList:
        case KeyTarget::button:
        case KeyTarget::checkBox:
        case KeyTarget::list:
        case KeyTarget::menu:
        case KeyTarget::other:
            return namesCode || (oneWord(text) && (length >= kBarcodeMinLength || ownPace));
        case KeyTarget::codeField:
        case KeyTarget::textField:
            return namesCode;
        case KeyTarget::secretField:
            return false;
    }
    return false;
}

// Typed on no field: a button, a check box, a list, a menu or the window.
bool offAField(KeyTarget target) {
    switch (target) {
        case KeyTarget::button:
        case KeyTarget::checkBox:
        case KeyTarget::list:
        case KeyTarget::menu:
        case KeyTarget::other:
            return true;
        default:
            return false;
    }
}

}  // namespace

KeyDestination destinationOf(const KeyReading& reading, const KeyWhere& where) {
    const KeyTarget target = reading.target;
    if (where.place == KeyPlace::elsewhere || target == KeyTarget::secretField ||
        target == KeyTarget::codeField) {
        return KeyDestination::typedThere;
    }
    // The page sends a person's typing and a scanner's alike to its product
    // field.
    if (where.place == KeyPlace::page && offAField(target)) {
        return KeyDestination::productField;
    }
    if (where.place == KeyPlace::otherSection && target != KeyTarget::button &&
        target != KeyTarget::other) {
        return KeyDestination::typedThere;
    }
    const bool scanPaced = reading.scannerPace && !reading.autoRepeat && !reading.runRepeated &&
                           reading.run >= static_cast<int>(kScanMinLength);
    if (!scanPaced || !reading.runSoFar) {
        return KeyDestination::typedThere;
    }
    // A person typing fast comes as close as a slow scanner, but not as
    // close as a scanner's own pace: a run shorter than any barcode is a
    // scan only at that pace, its Enter too.
    const bool ownPace = reading.atScannerOwnPace();
    if (reading.run < kBarcodeMinLength && !ownPace) {
        return KeyDestination::typedThere;
    }
    if (target == KeyTarget::textField) {
        // A name keeps a word typed fast; a product's code is the bill's,
        // unless the field's own search finds it.
        return where.namesCode && !where.placeFinds ? KeyDestination::nextEntry
                                                    : KeyDestination::typedThere;
    }
    if (where.placeFinds) {
        return KeyDestination::typedThere;
    }
    return onlyAScan(reading.runSoFar->text(), target, reading.typedInto, where.namesCode, ownPace)
               ? KeyDestination::nextEntry
               : KeyDestination::typedThere;
}

KeyDestination destinationOfRun(const KeyReading& enter,
                                const std::function<KeyWhere(QWidget*)>& whereOf) {
    QWidget* typedInto = enter.typedInto;
    QWidget* first = enter.runSoFar && !enter.text ? enter.runSoFar->firstStop() : nullptr;
    if (!first || !typedInto || layerOf(first) == layerOf(typedInto)) {
        return destinationOf(enter, whereOf(typedInto));
    }
    // Its keys went on to another window (a dialog came up, or one opened
    // from it, or one went): judged where its first character went, never
    // on the part the new window took. The Enter there is not the first
    // place's: a run begun in a field of the page meant for codes (the
    // product field) is the counter's entry, whole; any other the first
    // place keeps is judged where its Enter went, so that Enter presses
    // nothing a scan may not.
    KeyReading atFirst = enter;
    atFirst.typedInto = first;
    atFirst.target = keyTargetOf(first);
    const KeyWhere whereFirst = whereOf(first);
    if (destinationOf(atFirst, whereFirst) == KeyDestination::nextEntry ||
        (whereFirst.place == KeyPlace::page && atFirst.target == KeyTarget::codeField &&
         enter.endsScan())) {
        return KeyDestination::nextEntry;
    }
    return destinationOf(enter, whereOf(typedInto));
}

struct KeyRun::HeldValue {
    QPointer<QLineEdit> edit;
    QString text;
    int cursor = 0;
    int selectionStart = -1;
    int selectionLength = 0;
    QPointer<QComboBox> list;
    int index = -1;
    QPointer<QAbstractItemView> view;
    QPersistentModelIndex row;
    // A multi-line field: its document as it was, and its cursor.
    QPointer<QWidget> multiLine;
    QString plain;
    QTextDocumentFragment content;
    int anchor = 0;
    int position = 0;

    // The document of a multi-line text field (QPlainTextEdit, QTextEdit).
    static QTextDocument* documentOf(QWidget* widget) {
        if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
            return plain->document();
        }
        if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
            return rich->document();
        }
        return nullptr;
    }

    static QTextCursor cursorOf(QWidget* widget) {
        if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
            return plain->textCursor();
        }
        if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
            return rich->textCursor();
        }
        return {};
    }

    static void setCursorOf(QWidget* widget, const QTextCursor& cursor) {
        if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
            plain->setTextCursor(cursor);
        } else if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
            rich->setTextCursor(cursor);
        }
    }

    static std::shared_ptr<const HeldValue> of(QWidget* widget) {
        auto held = std::make_shared<HeldValue>();
        QLineEdit* edit = qobject_cast<QLineEdit*>(widget);
        if (!edit && widget &&
            (qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QComboBox*>(widget))) {
            edit = widget->findChild<QLineEdit*>();
        }
        if (edit) {
            held->edit = edit;
            held->text = edit->text();
            held->cursor = edit->cursorPosition();
            if (edit->hasSelectedText()) {
                held->selectionStart = edit->selectionStart();
                held->selectionLength = edit->selectionLength();
            }
        } else if (QTextDocument* document = documentOf(widget)) {
            held->multiLine = widget;
            held->plain = document->toPlainText();
            held->content = QTextDocumentFragment(document);
            const QTextCursor cursor = cursorOf(widget);
            held->anchor = cursor.anchor();
            held->position = cursor.position();
        } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
            held->list = list;
            held->index = list->currentIndex();
        } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            held->view = view;
            held->row = view->currentIndex();
            // The open list of a drop-down: the drop-down's value.
            if (auto* list = qobject_cast<QComboBox*>(view->window()->parentWidget())) {
                held->list = list;
                held->index = list->currentIndex();
            }
        }
        return held;
    }

    void restore() const {
        if (edit && edit->text() != text) {
            // As an edit, so what mirrors the field follows it too.
            edit->selectAll();
            edit->insert(text);
        }
        if (edit) {
            if (selectionStart >= 0) {
                // A value offered selected is replaced by what the cashier
                // types next, as before the run.
                edit->setSelection(selectionStart, selectionLength);
            } else {
                edit->setCursorPosition(cursor);
            }
        }
        if (QTextDocument* document = multiLine ? documentOf(multiLine) : nullptr) {
            if (document->toPlainText() != plain) {
                // As an edit too, which the field's undo and what mirrors it
                // follow.
                QTextCursor all(document);
                all.beginEditBlock();
                all.select(QTextCursor::Document);
                all.removeSelectedText();
                all.insertFragment(content);
                all.endEditBlock();
            }
            QTextCursor cursor(document);
            const int end = document->characterCount() - 1;
            cursor.setPosition(std::clamp(anchor, 0, end));
            cursor.setPosition(std::clamp(position, 0, end), QTextCursor::KeepAnchor);
            setCursorOf(multiLine, cursor);
        }
        if (list && list->currentIndex() != index) {
            list->setCurrentIndex(index);
        }
        if (view && row.isValid() && view->currentIndex() != row) {
            view->setCurrentIndex(row);
        }
    }
};

void KeyRun::_addGap(std::int64_t gap) {
    if (gap >= 0 && gap <= kScannerOwnGapMs) {
        ++_ownPaceGaps;
    }
    _slowestGap = std::max(_slowestGap, gap);
}

bool KeyRun::atScannerOwnPace(std::int64_t enterGap) const {
    const std::int64_t slowest = std::max(_slowestGap, enterGap);
    const int gaps = std::max(0, _length - 1) + (enterGap >= 0 ? 1 : 0);
    const int own = _ownPaceGaps + (enterGap >= 0 && enterGap <= kScannerOwnGapMs ? 1 : 0);
    if (_length >= kBarcodeMinLength) {
        return own * 4 >= gaps * 3;
    }
    if (gaps < 3) {
        return slowest <= kScannerOwnGapMs;
    }
    // One gap in four stretched, rounded up.
    return slowest <= kScannerKeyGapMs && gaps - own <= (gaps + 3) / 4;
}

void KeyRun::add(const QKeyEvent& key, const KeyReading& reading) {
    if (_length > 0) {
        _addGap(reading.gap);
    }
    ++_length;
    if (_secret) {
        return;
    }
    KeyReading plain = reading;
    plain.runSoFar.reset();
    // The key's text in storage of the run's own, so that overwriting it
    // (becomeSecret) touches no copy of the key still on its way.
    const QString typed = key.text();
    auto copy = std::make_shared<QKeyEvent>(
        key.type(), key.key(), key.modifiers(), key.nativeScanCode(), key.nativeVirtualKey(),
        key.nativeModifiers(), QString(typed.constData(), typed.size()), key.isAutoRepeat(),
        key.count(), key.device());
    copy->setTimestamp(key.timestamp());
    _keys.push_back(Key{std::move(copy), plain});
    _text.append(typed.constData(), typed.size());
}

void KeyRun::becomeSecret() {
    if (_secret) {
        return;
    }
    _secret = true;
    _turnedSecret = true;
    // A copy of the run (the run before of another) shares this storage:
    // it is overwritten there too.
    wipeSecret(_text);
    for (const Key& key : _keys) {
        if (key.event) {
            QString typed = key.event->text();
            wipeSecret(typed);
        }
    }
    _keys.clear();
    _stops.clear();
    _before.reset();
}

void KeyRun::beganElsewhere(std::shared_ptr<const KeyRun> head) {
    if (_secret && head && !head->secret()) {
        _head = std::move(head);
    }
}

void KeyRun::forgetRunBefore(std::uint64_t id) {
    if (_before && _before->_id == id) {
        _before.reset();
    }
}

void KeyRun::wentTo(QWidget* widget, int index) {
    if (_secret) {
        return;
    }
    const bool seen = std::any_of(_stops.begin(), _stops.end(),
                                  [widget](const Stop& each) { return each.widget == widget; });
    if (!seen) {
        _stops.push_back(Stop{widget, std::max(0, index), HeldValue::of(widget)});
    }
}

void KeyRun::follows(const KeyRun& before) {
    // A scanner held up more than once in mid-code (a busy machine) types
    // one code as several runs: a burst at scanner pace between two pauses
    // carries the runs before it, so the whole is judged at its Enter.
    std::shared_ptr<const KeyRun> joined;
    if (before._length > 1 && before._slowestGap <= kScannerKeyGapMs) {
        joined = before.withRunBefore();
    }
    auto copy = std::make_shared<KeyRun>(joined ? *joined : before);
    copy->_before.reset();
    _before = std::move(copy);
}

std::shared_ptr<const KeyRun> KeyRun::withRunBefore() const {
    if (!_before || _secret) {
        return nullptr;
    }
    auto whole = std::make_shared<KeyRun>(*_before);
    whole->_id = _id;
    const int offset = static_cast<int>(_before->_text.size());
    whole->_length += _length;
    whole->_slowestGap = std::max(whole->_slowestGap, _slowestGap);
    whole->_ownPaceGaps += _ownPaceGaps;
    // The pause between the two is a gap of the whole.
    whole->_addGap(_keys.empty() ? std::int64_t{-1} : _keys.front().reading.gap);
    whole->_text += _text;
    whole->_keys.insert(whole->_keys.end(), _keys.begin(), _keys.end());
    for (const Stop& stop : _stops) {
        const bool seen =
            std::any_of(whole->_stops.begin(), whole->_stops.end(),
                        [&stop](const Stop& each) { return each.widget == stop.widget; });
        if (!seen) {
            whole->_stops.push_back(Stop{stop.widget, stop.first + offset, stop.before});
        }
    }
    return whole;
}

bool KeyRun::reached(const QWidget* widget) const {
    return std::any_of(_stops.begin(), _stops.end(),
                       [widget](const Stop& each) { return each.widget == widget; });
}

QWidget* KeyRun::firstStop() const {
    const Stop* first = nullptr;
    for (const Stop& stop : _stops) {
        if (stop.widget && (!first || stop.first < first->first)) {
            first = &stop;
        }
    }
    if (first) {
        return first->widget;
    }
    return _keys.empty() ? nullptr : _keys.front().reading.typedInto.data();
}

bool KeyRun::scanWhereBegun() const {
    if (_secret || _text.isEmpty()) {
        return false;
    }
    const QWidget* first = firstStop();
    const KeyTarget target = first ? keyTargetOf(first) : _keys.front().reading.target;
    if (target == KeyTarget::secretField) {
        return false;
    }
    const bool names = target != KeyTarget::amountField && target != KeyTarget::spinBox &&
                       KeyRoad::namesCode(_text.trimmed());
    if (target == KeyTarget::codeField) {
        // A field for codes takes any code: one shaped like a barcode, known
        // or not, was scanned.
        return names || (oneWord(_text) && static_cast<int>(_text.size()) >= kBarcodeMinLength);
    }
    // An Enter held up behind a run shorter than a barcode is not at the
    // scanner's own pace: a person's.
    if (static_cast<int>(_text.size()) < kBarcodeMinLength) {
        return false;
    }
    return onlyAScan(_text, target, first, names, false);
}

int KeyRun::typedBefore(const QWidget* widget) const {
    const QWidget* layer = widget ? layerOf(widget) : nullptr;
    for (const Stop& stop : _stops) {
        if (stop.widget && layerOf(stop.widget) == layer) {
            return stop.first;
        }
    }
    return static_cast<int>(_text.size());
}

QString KeyRun::heldBefore(const QWidget* widget) const {
    for (const Stop& stop : _stops) {
        if (stop.widget == widget && stop.before && stop.before->edit) {
            const HeldValue& held = *stop.before;
            const int start = held.selectionStart >= 0 ? held.selectionStart : held.cursor;
            return held.text.left(start);
        }
    }
    return {};
}

void KeyRun::putBack() const {
    for (const Stop& stop : _stops) {
        if (!stop.before || !stop.widget || keyTargetOf(stop.widget) == KeyTarget::codeField) {
            continue;
        }
        stop.before->restore();
        if (stop.before->list) {
            // A drop-down may take its list's highlighted row as the list
            // closes: put back a turn later too.
            QTimer::singleShot(0, stop.before->list, [held = stop.before] { held->restore(); });
        }
    }
}

bool KeyReading::endsScan() const {
    return scannerPace && !autoRepeat && !runRepeated && run >= static_cast<int>(kScanMinLength);
}

bool KeyReading::atScannerOwnPace() const {
    // A character's own gap is the run's; an Enter's is one more.
    if (!runSoFar || (!text && gap < 0)) {
        return false;
    }
    return runSoFar->atScannerOwnPace(text ? -1 : gap);
}

}  // namespace lumbrisk
