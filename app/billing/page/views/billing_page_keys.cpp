#include "billing/page/views/billing_page_keys.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>

#include "async/object_awaiters.h"
#include "ui/widgets/focus_kit.h"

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
    connect(&_idle, &QTimer::timeout, this, [this] {
        // A pause ends the typing: an Enter after it is the cashier's own.
        _run = false;
        emit becameIdle();
    });
}

void EntryTyping::noteKey() {
    _idle.start();
}

QCoro::Task<void> EntryTyping::untilIdle() {
    if (idle()) {
        co_return;
    }
    auto waiting = signalOrDestroyed(this, &EntryTyping::becameIdle);
    co_await waiting;
}

}  // namespace lumbrisk
