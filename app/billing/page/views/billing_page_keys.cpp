#include "billing/page/views/billing_page_keys.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include "async/object_awaiters.h"
#include "ui/widgets/focus_kit.h"
#include "ui/widgets/key_kit.h"
#include "ui/widgets/key_road.h"

namespace lumbrisk {

namespace {

// The modifiers held, the keypad flag aside (both Enter keys and the keypad
// arrows count alike).
Qt::KeyboardModifiers heldModifiers(Qt::KeyboardModifiers modifiers) {
    return modifiers &
           (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
}

// The drop-down or spin box that `widget` is, or whose text field it is.
template <typename Outer>
const Outer* outerOf(const QWidget* widget) {
    if (const auto* outer = qobject_cast<const Outer*>(widget)) {
        return outer;
    }
    return widget ? qobject_cast<const Outer*>(widget->parentWidget()) : nullptr;
}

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

bool keepsTypedText(const QWidget* widget) {
    // A list takes letters only to jump in itself (the suggestions): they
    // belong in the product field.
    return isInputField(widget) && !qobject_cast<const QAbstractItemView*>(widget);
}

bool usesOwnKey(const QWidget* widget, int key, Qt::KeyboardModifiers modifiers) {
    const Qt::KeyboardModifiers held = heldModifiers(modifiers);
    const bool altArrow = held == Qt::AltModifier && (key == Qt::Key_Up || key == Qt::Key_Down);
    if (outerOf<QComboBox>(widget)) {
        return altArrow || (held == Qt::NoModifier && key == Qt::Key_F4);
    }
    if (outerOf<QAbstractSpinBox>(widget)) {
        return altArrow;
    }
    return false;
}

EntryTyping::EntryTyping(QObject* parent) : QObject(parent) {
    _idle.setObjectName(QStringLiteral("billingEntryIdleTimer"));
    _idle.setSingleShot(true);
    _idle.setInterval(kIdleAfter);
    connect(&_idle, &QTimer::timeout, this, [this] { _becomeIdle(); });
}

void EntryTyping::_becomeIdle() {
    // A pause ends the typing: an Enter after it is the cashier's own.
    _idle.stop();
    _run = false;
    emit becameIdle();
}

void EntryTyping::noteKey(const QKeyEvent& key) {
    if (key.type() != QEvent::KeyPress || isModifierKey(key.key())) {
        return;
    }
    const std::int64_t at = KeyRoad::stampOf(key);
    const std::optional<std::int64_t> before = std::exchange(_lastKeyAt, at);
    const std::int64_t gap = before ? at - *before : kScannerKeyGapMs + 1;
    _lastAtScannerPace = gap >= 0 && gap <= kScannerKeyGapMs;
    if (!isPlainEnter(key)) {
        _idle.start();
        return;
    }
    // The wait counts from the key before the Enter; an Enter on its own,
    // after a person's pause, ends the typing now.
    if (!_lastAtScannerPace && !key.isAutoRepeat()) {
        _becomeIdle();
    }
}

QCoro::Task<void> EntryTyping::untilIdle() {
    if (idle()) {
        co_return;
    }
    auto waiting = signalOrDestroyed(this, &EntryTyping::becameIdle);
    co_await waiting;
}

namespace {

// What a field held before a run was typed into it, to be put back when the
// run turns out to be a scan.
struct FieldBefore {
    QPointer<QLineEdit> edit;
    QString text;
    int cursor = 0;
    QPointer<QComboBox> list;
    int index = -1;

    static FieldBefore of(QWidget* widget) {
        FieldBefore before;
        QLineEdit* edit = qobject_cast<QLineEdit*>(widget);
        if (!edit &&
            (qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QComboBox*>(widget))) {
            edit = widget->findChild<QLineEdit*>();
        }
        if (edit) {
            before.edit = edit;
            before.text = edit->text();
            before.cursor = edit->cursorPosition();
        } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
            before.list = list;
            before.index = list->currentIndex();
        }
        return before;
    }

    void restore() const {
        if (edit && edit->text() != text) {
            // As an edit, so what mirrors the field follows it too.
            edit->selectAll();
            edit->insert(text);
            edit->setCursorPosition(cursor);
        }
        if (list && list->currentIndex() != index) {
            list->setCurrentIndex(index);
        }
    }
};

bool firstDelivery(const KeyVisit& visit) {
    QWidget* receiver = visit.receiver;
    if (receiver->hasFocus()) {
        return true;
    }
    // A menu takes its keys itself; a dialog whose field has the focus
    // sees them again as they pass up to it.
    return receiver->isWindow() &&
           (receiver == QApplication::activePopupWidget() || !receiver->focusWidget());
}

}  // namespace

struct ScanGuard::Run {
    QPointer<QWidget> widget;
    FieldBefore before;
    std::vector<std::unique_ptr<QKeyEvent>> keys;
    std::int64_t lastAt = 0;
};

ScanGuard::ScanGuard(HandOn handOn) : _handOn(std::move(handOn)) {}

ScanGuard::~ScanGuard() = default;

bool ScanGuard::take(const KeyVisit& visit) {
    const QKeyEvent& key = *visit.event;
    if (!visit.isPress() || !firstDelivery(visit) || isModifierKey(key.key())) {
        return false;
    }
    const std::int64_t at = KeyRoad::stampOf(key);
    const bool close = _run && _run->widget == visit.receiver && at - _run->lastAt >= 0 &&
                       at - _run->lastAt <= kScannerKeyGapMs;
    if (typesText(key)) {
        // The character goes where it was typed, as any other: only an
        // Enter at the end makes the run a scan.
        if (!close) {
            _run = std::make_unique<Run>();
            _run->widget = visit.receiver;
            _run->before = FieldBefore::of(visit.receiver);
        }
        _run->keys.push_back(std::unique_ptr<QKeyEvent>(key.clone()));
        _run->lastAt = at;
        return false;
    }
    std::unique_ptr<Run> run = std::move(_run);
    if (!close || !isPlainEnter(key) || key.isAutoRepeat() || run->keys.size() < kScanMinLength) {
        return false;
    }
    run->before.restore();
    run->keys.push_back(std::unique_ptr<QKeyEvent>(key.clone()));
    // A copy: handing on may close the dialog, and this with it.
    const auto handOn = _handOn;
    handOn(std::move(run->keys), run->widget);
    return true;
}

}  // namespace lumbrisk
