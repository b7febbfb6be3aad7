/*
 * Steers the mouse wheel past unfocused fields and keeps dialogs inside their screen, through
 * event filters on the application that see events before the widgets do. Each install function
 * adds its filter once, as a named child of the application. The dialog filter hands its dialog to
 * fitWindowInto, which asks fitFrameInto for the rectangle and then resizes and moves the window.
 * repolishTree stands apart from both and reapplies the style to a widget and its descendants.
 */
#include "ui/widgets/screen_fit.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>

namespace lumbrisk {
namespace {

bool takesWheelAsValue(const QObject* object) {
    return qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object);
}

QAbstractScrollArea* enclosingScrollArea(QWidget* widget) {
    // The search starts at the parent and stops at the window, so a field in a dialog never
    // scrolls an area of the window behind it.
    for (QWidget* up = widget->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) {
            return area;
        }
    }
    return nullptr;
}

class FormWheelGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Polish reaches a widget after its constructors and before it is first shown, so the
        // default focus policy is already there to be replaced.
        if (event->type() == QEvent::Polish && takesWheelAsValue(watched)) {
            // A combo box takes the focus from the wheel by default; the
            // wheel should only scroll past it.
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->focusPolicy() == Qt::WheelFocus) {
                widget->setFocusPolicy(Qt::StrongFocus);
            }
            return false;
        }
        if (event->type() != QEvent::Wheel || !takesWheelAsValue(watched)) {
            return false;
        }
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->hasFocus()) {
            return false;
        }
        QAbstractScrollArea* area = enclosingScrollArea(widget);
        if (!area) {
            return false;
        }
        // Handed to the form itself: a synthetic event would not travel up
        // on its own, and the form's own wheel handling (smooth scrolling)
        // sits on its viewport.
        const auto* wheel = static_cast<QWheelEvent*>(event);
        QWidget* viewport = area->viewport();
        const QPointF at = viewport->mapFromGlobal(wheel->globalPosition());
        QWheelEvent forwarded(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                              wheel->buttons(), wheel->modifiers(), wheel->phase(),
                              wheel->inverted(), wheel->source());
        // sendEvent delivers before it returns, so an event on the stack will do. Accepting the
        // original and returning true then keeps the field from seeing the wheel as well.
        QCoreApplication::sendEvent(viewport, &forwarded);
        event->accept();
        return true;
    }
};

class DialogScreenFit : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize) {
            return false;
        }
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || !dialog->isWindow() || !dialog->screen()) {
            return false;
        }
        const char* kFramePending = "lumbriskFramePending";
        // Until the window manager adds a frame, both rectangles are equal. The pending flag lives
        // on the dialog as a property, so one filter serves many dialogs.
        const bool frameKnown = dialog->frameGeometry() != dialog->geometry();
        if (type == QEvent::Show) {
            dialog->setProperty(kFramePending, !frameKnown);
        } else if (!dialog->property(kFramePending).toBool() || !frameKnown) {
            return false;
        } else {
            // The window manager has framed it: fit once more, title bar included.
            dialog->setProperty(kFramePending, false);
        }
        // The resize and move in here send Resize and Move events back through this filter. They
        // stop at the check above, since by now either the flag is false or the frame is still
        // unknown.
        fitWindowInto(dialog, dialog->screen()->availableGeometry());
        return false;
    }
};

void repolish(QWidget* widget) {
    QStyle* style = widget->style();
    style->unpolish(widget);
    style->polish(widget);
}

}  // namespace

void installFormWheelGuard(QApplication& application) {
    const QString name = QStringLiteral("formWheelGuard");
    if (!application.findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) {
        auto* guard = new FormWheelGuard(&application);
        guard->setObjectName(name);
        application.installEventFilter(guard);
    }
}

QRect fitFrameInto(const QRect& frame, const QRect& available) {
    if (available.isEmpty()) {
        return frame;
    }
    // The size is cut first, so that the upper bound of each clamp is never below the lower one.
    // With 1000 available from 0, a frame 300 wide at 900 moves to 700; one 1300 wide becomes 1000
    // wide at 0.
    const int width = std::min(frame.width(), available.width());
    const int height = std::min(frame.height(), available.height());
    const int x =
        std::clamp(frame.x(), available.left(), available.left() + available.width() - width);
    const int y =
        std::clamp(frame.y(), available.top(), available.top() + available.height() - height);
    return QRect(x, y, width, height);
}

void fitWindowInto(QWidget* window, const QRect& available) {
    const QRect frame = window->frameGeometry();
    const QRect fitted = fitFrameInto(frame, available);
    if (fitted == frame) {
        return;
    }
    // resize() counts without the frame: a frame of 820x640 around 800x600 has 20x40 extra, so a
    // fitted frame of 820x500 needs 800x460.
    const QSize frameExtra = frame.size() - window->geometry().size();
    window->resize(fitted.size() - frameExtra);
    // For a window, the position is that of its frame.
    window->move(fitted.topLeft());
}

void installDialogScreenFit(QApplication& application) {
    const QString name = QStringLiteral("dialogScreenFit");
    if (!application.findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) {
        auto* fit = new DialogScreenFit(&application);
        fit->setObjectName(name);
        application.installEventFilter(fit);
    }
}

void repolishTree(QWidget* widget) {
    repolish(widget);
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        repolish(child);
    }
}

}  // namespace lumbrisk
