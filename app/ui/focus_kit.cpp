/*
 * Moves the keyboard focus to one field under a root widget, on request or, through an
 * application-wide event filter, for each dialog window as it shows. Both ways end in
 * focusFirstField(), which takes its target from firstField(): a marked widget wins, otherwise the
 * first editable one in tab order. The mark is a dynamic property, so no list of fields is kept
 * here.
 */
#include "ui/focus_kit.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>

namespace lumbrisk {

namespace {

constexpr const char* kFirstFieldProperty = "firstField";

// isVisibleTo() asks whether the widget would show once root does, so a field counts even before
// root is on screen. Qt::StrongFocus holds the TabFocus bit and passes; Qt::ClickFocus alone does
// not.
bool canTakeFocus(const QWidget* widget, const QWidget* root) {
    return widget && widget->isVisibleTo(root) && widget->isEnabled() &&
           (widget->focusPolicy() & Qt::TabFocus) != 0;
}

// Gives each dialog its first field once it is on screen.
class DialogFirstFieldFocus final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow()) {
                QPointer<QDialog> guard(dialog);
                // The filter sees the event before the dialog handles it, so the choice waits for
                // the event loop; by then the dialog may be hidden.
                QTimer::singleShot(0, dialog, [guard] {
                    if (!guard || !guard->isVisible()) {
                        return;
                    }
                    // A dialog that chose its own field keeps it.
                    QWidget* focused = guard->focusWidget();
                    // A focused button does not count as a choice: the first field takes the focus
                    // from it.
                    if (focused && guard->isAncestorOf(focused) && isInputField(focused)) {
                        return;
                    }
                    focusFirstField(guard);
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void markFirstField(QWidget* field) {
    if (field) {
        field->setProperty(kFirstFieldProperty, true);
    }
}

bool isInputField(const QWidget* widget) {
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
        return !line->isReadOnly();
    }
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(widget)) {
        return !text->isReadOnly();
    }
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) {
        return !text->isReadOnly();
    }
    return qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractItemView*>(widget);
}

QWidget* firstField(QWidget* root) {
    if (!root) {
        return nullptr;
    }
    const auto children = root->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (child->property(kFirstFieldProperty).toBool() && canTakeFocus(child, root)) {
            return child;
        }
    }
    // The tab order runs through the whole window: walk it once round from
    // the root, keeping to the root's own widgets.
    QWidget* widget = root->nextInFocusChain();
    // The limit ends the walk even if root is not met again: with 10 descendants, at most 74
    // widgets are looked at.
    for (int left = static_cast<int>(children.size()) + 64; widget && widget != root && left > 0;
         widget = widget->nextInFocusChain(), --left) {
        if (root->isAncestorOf(widget) && canTakeFocus(widget, root) && isInputField(widget)) {
            return widget;
        }
    }
    return nullptr;
}

bool focusFirstField(QWidget* root) {
    QWidget* field = firstField(root);
    if (!field) {
        return false;
    }
    field->setFocus(Qt::OtherFocusReason);
    return true;
}

void focusFirstFieldAfterFrame(QWidget* root) {
    QPointer<QWidget> guard(root);
    QTimer::singleShot(0, root, [guard] {
        if (guard && guard->isVisible()) {
            focusFirstField(guard);
        }
    });
}

void installDialogFirstFieldFocus() {
    // The application owns the filter; once it is deleted the QPointer turns null and a later call
    // can install another.
    static QPointer<DialogFirstFieldFocus> installed;
    if (installed || !qApp) {
        return;
    }
    installed = new DialogFirstFieldFocus(qApp);
    qApp->installEventFilter(installed);
}

}  // namespace lumbrisk
