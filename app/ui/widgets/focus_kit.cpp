#include "ui/widgets/focus_kit.h"

#include "ui/widgets/dialog_layer.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace lumbrisk {

namespace {

constexpr const char* kFirstFieldProperty = "firstField";

bool canTakeFocus(const QWidget* widget, const QWidget* root) {
    return widget && widget->isVisibleTo(root) && widget->isEnabled() &&
           (widget->focusPolicy() & Qt::TabFocus) != 0;
}

// Whether `focused` shows the focus in `dialog`: a control of it in sight
// that draws a focus frame. A scroll area draws none, nor does the dialog.
bool showsFocus(const QWidget* focused, const QWidget* dialog) {
    return focused && dialog->isAncestorOf(focused) && focused->isVisible() &&
           (focused->focusPolicy() & Qt::TabFocus) != 0 &&
           !(qobject_cast<const QAbstractScrollArea*>(focused) && !isInputField(focused));
}

// The action a dialog without fields opens on: its default button (Enter
// presses it wherever the focus is), else its first control.
QWidget* mainAction(QWidget* dialog) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->isDefault() && canTakeFocus(button, dialog)) {
            return button;
        }
    }
    return firstControl(dialog);
}

// Gives each dialog its first field once it is on screen (again after the
// frame: a dialog that builds its fields as it shows has them then).
class DialogFirstFieldFocus final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && isLayer(dialog)) {
                QPointer<QDialog> guard(dialog);
                QTimer::singleShot(0, dialog, [guard] {
                    if (guard && guard->isVisible()) {
                        giveDialogItsFocus(guard);
                    }
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

bool takesTabFocus(const QWidget* widget) {
    return widget && widget->isVisible() && widget->isEnabled() &&
           (widget->focusPolicy() & Qt::TabFocus) != 0;
}

// The widget Tab (or Shift+Tab) reaches after `area`: forwards, the first
// one inside it; backwards, the first one before it. Nothing when forwards
// the area holds none.
QWidget* tabTargetPast(QScrollArea* area, bool forward) {
    const int limit = static_cast<int>(area->window()->findChildren<QWidget*>().size()) + 1;
    QWidget* widget = forward ? area->nextInFocusChain() : area->previousInFocusChain();
    const QWidget* layer = layerOf(area);
    for (int left = limit; widget && widget != area && left > 0; --left) {
        if (takesTabFocus(widget) && layerOf(widget) == layer) {
            if (forward) {
                return area->isAncestorOf(widget) ? widget : nullptr;
            }
            if (!area->isAncestorOf(widget)) {
                return widget;
            }
        }
        widget = forward ? widget->nextInFocusChain() : widget->previousInFocusChain();
    }
    return nullptr;
}

class ScrollAreaTabPassThrough final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            const bool byTab = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
            // A field the program gives the focus (the page's first field
            // after a dialog) is brought into view as well; one the mouse
            // chose is already in sight, and scrolling would move it away
            // from the pointer.
            const bool byProgram =
                reason == Qt::OtherFocusReason || reason == Qt::ShortcutFocusReason;
            if (auto* area = qobject_cast<QScrollArea*>(watched); area && byTab) {
                if (QWidget* target = tabTargetPast(area, reason == Qt::TabFocusReason)) {
                    target->setFocus(reason);
                }
            } else if (auto* widget = qobject_cast<QWidget*>(watched);
                       widget && (byTab || byProgram)) {
                scrollIntoView(widget);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// The first of `root`'s own widgets in the tab order that can take the
// focus and passes `accept`. The tab order runs through the whole window:
// it is walked once round from the root.
template <typename Accept>
QWidget* firstInTabOrder(QWidget* root, Accept accept) {
    const int limit = static_cast<int>(root->findChildren<QWidget*>().size()) + 64;
    QWidget* widget = root->nextInFocusChain();
    for (int left = limit; widget && widget != root && left > 0;
         widget = widget->nextInFocusChain(), --left) {
        if (root->isAncestorOf(widget) && canTakeFocus(widget, root) && accept(widget)) {
            return widget;
        }
    }
    return nullptr;
}

}  // namespace

void giveDialogItsFocus(QWidget* dialog) {
    if (!dialog) {
        return;
    }
    // A dialog that chose its own field keeps it.
    QWidget* chosen = dialog->focusWidget();
    if (chosen && dialog->isAncestorOf(chosen) && isInputField(chosen) &&
        canTakeFocus(chosen, dialog)) {
        if (!chosen->hasFocus()) {
            chosen->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    if (focusFirstField(dialog)) {
        return;
    }
    if (showsFocus(chosen, dialog) && canTakeFocus(chosen, dialog)) {
        if (!chosen->hasFocus()) {
            chosen->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    // No field: the focus shows on the button Enter would press anyway, else
    // on the first control.
    if (QWidget* action = mainAction(dialog)) {
        action->setFocus(Qt::OtherFocusReason);
    }
}

void scrollIntoView(QWidget* widget) {
    for (QWidget* parent = widget->parentWidget(); parent && !isLayer(parent);
         parent = parent->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(parent);
        if (area && area->widget() && area->widget()->isAncestorOf(widget)) {
            area->ensureWidgetVisible(widget);
        }
    }
}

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
    return firstInTabOrder(root, isInputField);
}

QWidget* firstControl(QWidget* root) {
    // A scroll area shows no focus of its own; Tab passes through it too.
    return root ? firstInTabOrder(root,
                                  [](const QWidget* widget) {
                                      return qobject_cast<const QScrollArea*>(widget) == nullptr;
                                  })
                : nullptr;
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
    static QPointer<DialogFirstFieldFocus> installed;
    if (installed || !qApp) {
        return;
    }
    installed = new DialogFirstFieldFocus(qApp);
    qApp->installEventFilter(installed);
}

namespace {

bool takesAnyFocus(const QWidget* widget) {
    return widget->focusPolicy() != Qt::NoFocus;
}

// The widgets of `part` that take the focus, in their present tab order.
std::vector<QWidget*> focusChainOf(QWidget* part) {
    const auto children = part->findChildren<QWidget*>();
    const auto wanted =
        static_cast<std::size_t>(std::count_if(children.begin(), children.end(), takesAnyFocus) +
                                 (takesAnyFocus(part) ? 1 : 0));
    std::vector<QWidget*> widgets;
    widgets.reserve(wanted);
    QWidget* widget = part;
    do {
        if (takesAnyFocus(widget) && (widget == part || part->isAncestorOf(widget))) {
            widgets.push_back(widget);
        }
        widget = widget->nextInFocusChain();
    } while (widget && widget != part && widgets.size() < wanted);
    return widgets;
}

void chainAfter(QWidget* anchor, const std::vector<QWidget*>& widgets) {
    for (QWidget* next : widgets) {
        QWidget::setTabOrder(anchor, next);
        anchor = next;
    }
}

}  // namespace

void placeInTabOrder(QWidget* part) {
    QWidget* parent = part ? part->parentWidget() : nullptr;
    if (!parent) {
        return;
    }
    const auto inPart = [part](const QWidget* widget) {
        return widget == part || part->isAncestorOf(widget);
    };
    // The chain is a ring through the window: the walks end there at the
    // latest.
    QWidget* anchor = parent;
    while (anchor && !isLayer(anchor) && (!takesAnyFocus(anchor) || inPart(anchor))) {
        anchor = anchor->previousInFocusChain();
    }
    if (!anchor || isLayer(anchor)) {
        return;
    }
    // The part's widgets in their present order, read before any moves.
    chainAfter(anchor, focusChainOf(part));
}

void setTabChain(QWidget* mark, const std::vector<QWidget*>& parts) {
    if (!mark) {
        return;
    }
    QWidget* anchor = mark;
    for (QWidget* part : parts) {
        if (!part) {
            continue;
        }
        for (auto* area : part->findChildren<QAbstractScrollArea*>()) {
            if (!isInputField(area)) {
                area->setFocusPolicy(Qt::NoFocus);
            }
        }
        const std::vector<QWidget*> widgets = focusChainOf(part);
        if (!widgets.empty()) {
            chainAfter(anchor, widgets);
            anchor = widgets.back();
        }
    }
}

void installScrollAreaTabPassThrough() {
    static QPointer<ScrollAreaTabPassThrough> installed;
    if (installed || !qApp) {
        return;
    }
    installed = new ScrollAreaTabPassThrough(qApp);
    qApp->installEventFilter(installed);
}

}  // namespace lumbrisk
