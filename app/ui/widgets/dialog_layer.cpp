#include "ui/widgets/dialog_layer.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "ui/widgets/focus_kit.h"
#include "ui/widgets/screen_fit.h"

namespace lumbrisk {

namespace {

constexpr const char* kPlacement = "dialogPlacement";
// Set on a widget of the window that a dialog's scrim disabled (and only
// then): the widget is enabled again once no dialog covers it.
constexpr const char* kDisabledUnder = "disabledUnderDialog";
// The room kept between a dialog and its window's edges.
constexpr int kEdge = 12;

DialogPlacement placementOf(const QDialog* dialog) {
    const QVariant placement = dialog->property(kPlacement);
    return placement.isValid() ? static_cast<DialogPlacement>(placement.toInt())
                               : DialogPlacement::centred;
}

// Messages and the busy layer stand above a dialog's scrim and stay as they
// are: they are shown over whatever the window shows.
bool staysOverDialogs(const QWidget* widget) {
    const QString name = widget->objectName();
    return name == QLatin1String("snackBar") || name == QLatin1String("billingOverlayMessage") ||
           name == QLatin1String("overlayMessage") || widget->isWindow();
}

// The window a dialog opened from `opener` is drawn in: the window the
// opener is in, or for a menu or a drop-down's list (windows of their own,
// which close as the dialog comes), the window they drop from.
QWidget* hostWindowOf(QWidget* opener) {
    QWidget* window = opener ? opener->window() : nullptr;
    while (window && (window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip) &&
           window->parentWidget()) {
        window = window->parentWidget()->window();
    }
    return window;
}

class DialogScrim;

// The scrims of `window`, bottom first (the order its children stand in).
std::vector<DialogScrim*> scrimsOf(const QWidget* window);

// The dim layer a drawn dialog stands on: it covers its window, takes every
// tap and wheel turn beside the dialog, and holds the dialog in a frame that
// carries the dialog's title where the dialog shows none of its own.
class DialogScrim final : public QWidget {
public:
    DialogScrim(QWidget* window, QDialog* dialog, QWidget* opener)
        : QWidget(window),
          _window(window),
          _dialog(dialog),
          _opener(opener),
          _focusBefore(QApplication::focusWidget()),
          _parentBefore(dialog->parentWidget()),
          _flagsBefore(dialog->windowFlags()),
          _callerSized(dialog->testAttribute(Qt::WA_Resized)),
          _dialogObject(dialog),
          _frame(new QFrame(this)),
          _title(new QLabel(_frame)) {
        setObjectName(QStringLiteral("dialogScrim"));
        setAttribute(Qt::WA_StyledBackground, true);
        const bool fill = placementOf(dialog) == DialogPlacement::fill;
        setProperty("fill", fill);
        _frame->setObjectName(QStringLiteral("dialogFrame"));
        _frame->setProperty("fill", fill);
        _title->setObjectName(QStringLiteral("dialogFrameTitle"));
        _title->setTextFormat(Qt::PlainText);
        _title->hide();
        // A key pressed on the scrim itself (none should be) goes nowhere.
        setFocusPolicy(Qt::NoFocus);
        const QSize before = dialog->size();
        dialog->setParent(_frame, Qt::SubWindow);
        if (_callerSized) {
            dialog->resize(before);
        }
        dialog->setProperty("drawnInWindow", true);
        dialog->installEventFilter(this);
        window->installEventFilter(this);
        connect(dialog, &QObject::destroyed, this, [this] {
            // Only its QObject is left now: nothing may reach it as a dialog.
            _gone = true;
            if (!_closing) {
                _close();
            }
        });
        setGeometry(window->rect());
    }

    QDialog* dialog() const { return _gone ? nullptr : _dialog.data(); }
    QWidget* opener() const { return _opener; }
    bool closing() const { return _closing; }

    void open() {
        show();
        raise();
        _place();
        _dialog->show();
        _place();
        // The keys are the dialog's from this moment: nothing under it may
        // take them back while it comes up.
        if (!_dialog->isAncestorOf(QApplication::focusWidget())) {
            giveDialogItsFocus(_dialog);
        }
        if (!_dialog->isAncestorOf(QApplication::focusWidget())) {
            _dialog->setFocus(Qt::OtherFocusReason);
        }
        restack(_window);
    }

    // Disables what lies under the top scrim of `window` and enables again
    // what a scrim disabled and no scrim covers any more.
    static void restack(QWidget* window) {
        if (!window) {
            return;
        }
        const std::vector<DialogScrim*> scrims = scrimsOf(window);
        DialogScrim* top = scrims.empty() ? nullptr : scrims.back();
        for (QObject* child : window->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (!widget || widget == top || staysOverDialogs(widget)) {
                continue;
            }
            const bool covered = top != nullptr;
            if (covered && widget->isEnabled()) {
                widget->setProperty(kDisabledUnder, true);
                widget->setEnabled(false);
            } else if (!covered && widget->property(kDisabledUnder).toBool()) {
                widget->setProperty(kDisabledUnder, QVariant());
                widget->setEnabled(true);
            }
        }
        if (top && top->property(kDisabledUnder).toBool()) {
            top->setProperty(kDisabledUnder, QVariant());
            top->setEnabled(true);
        }
        // Messages stay over every dialog.
        for (QObject* child : window->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (widget && !widget->isWindow() && staysOverDialogs(widget) && widget->isVisible()) {
                widget->raise();
            }
        }
    }

protected:
    bool event(QEvent* event) override {
        if (isPointerInput(event->type())) {
            // A tap beside the dialog does nothing, as on the window under a
            // modal dialog.
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            // A key the dialog left goes no further, as at a window's edge:
            // never on to the window under it.
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent*) override {
        QStyleOption option;
        option.initFrom(this);
        QPainter painter(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == _window) {
            if (type == QEvent::Resize) {
                setGeometry(_window->rect());
                _place();
            }
            return false;
        }
        // (Events sent while the dialog is destroyed come to a widget that
        // is no dialog any more: compared by address, never reached.)
        if (watched != _dialogObject || !qobject_cast<QDialog*>(watched)) {
            return false;
        }
        switch (type) {
            case QEvent::Hide:
                if (!_closing && !_dialog->isVisibleTo(_frame)) {
                    _close();
                }
                break;
            case QEvent::Resize:
            case QEvent::LayoutRequest:
            case QEvent::WindowTitleChange:
                _place();
                break;
            default:
                break;
        }
        return false;
    }

private:
    // The title the dialog's window would show, where the dialog shows no
    // label of that text itself.
    QString _titleShown() const {
        const QString title = _dialog->windowTitle();
        if (title.isEmpty() || placementOf(_dialog) != DialogPlacement::centred) {
            return {};
        }
        for (const QLabel* label : _dialog->findChildren<QLabel*>()) {
            if (label->text() == title && !label->isHidden()) {
                return {};
            }
        }
        return title;
    }

    void _place() {
        if (_placing || !_dialog || !_window) {
            return;
        }
        _placing = true;
        const QRect area = rect();
        const DialogPlacement placement = placementOf(_dialog);
        if (placement == DialogPlacement::fill) {
            _title->hide();
            _frame->setGeometry(area);
            _dialog->setGeometry(QRect(QPoint(0, 0), area.size()));
            _placing = false;
            return;
        }
        const QString title = _titleShown();
        _title->setText(title);
        _title->setVisible(!title.isEmpty());
        if (_frame->property("titled").toBool() != !title.isEmpty()) {
            _frame->setProperty("titled", !title.isEmpty());
            repolishTree(_frame);
        }
        // A dialog without a title of ours draws its own frame.
        const int border = title.isEmpty() ? 0 : 1;
        const int titleHeight = title.isEmpty() ? 0 : _title->sizeHint().height() + 8;
        // As a window would be: the size its caller gave it or the one its
        // content asks, never less than its content needs, within the window.
        QSize wanted = _callerSized || _shownOnce ? _dialog->size() : _dialog->sizeHint();
        wanted = wanted.expandedTo(_dialog->minimumSizeHint()).expandedTo(_dialog->minimumSize());
        wanted = wanted.boundedTo(_dialog->maximumSize());
        const int edge = placement == DialogPlacement::bottom ? 0 : kEdge;
        const QSize room(std::max(area.width() - 2 * edge - 2 * border, 80),
                         std::max(area.height() - 2 * edge - 2 * border - titleHeight, 60));
        wanted = wanted.boundedTo(room);
        _shownOnce = _shownOnce || _dialog->isVisible();
        if (_dialog->size() != wanted) {
            _dialog->resize(wanted);
        }
        const QSize frame(wanted.width() + 2 * border, wanted.height() + titleHeight + 2 * border);
        const int x = (area.width() - frame.width()) / 2;
        const int y = placement == DialogPlacement::bottom ? area.height() - frame.height()
                                                           : (area.height() - frame.height()) / 2;
        _frame->setGeometry(x, y, frame.width(), frame.height());
        if (!title.isEmpty()) {
            _title->setGeometry(16, 8, std::max(wanted.width() - 32, 0), titleHeight - 8);
        }
        _dialog->move(border, border + titleHeight);
        _placing = false;
    }

    // The dialog hid (answered, closed, or hidden by its owner): the window
    // is the layer under it again, and the focus goes back where it was.
    void _close() {
        _closing = true;
        hide();
        restack(_window);
        QWidget* back = _focusBefore;
        if (back && back->isVisible() && back->isEnabled()) {
            back->setFocus(Qt::OtherFocusReason);
        }
        // Handed back to its parent as it was, after its own hiding ends (a
        // dialog deleted on close goes by itself).
        const QPointer<DialogScrim> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) {
                self->_handBack();
            }
        });
    }

    void _handBack() {
        if (_dialog && !_dialog->isVisible()) {
            _dialog->removeEventFilter(this);
            _dialog->setProperty("drawnInWindow", QVariant());
            _dialog->setParent(_parentBefore, _flagsBefore);
        }
        deleteLater();
    }

    QPointer<QWidget> _window;
    QPointer<QDialog> _dialog;
    QPointer<QWidget> _opener;
    QPointer<QWidget> _focusBefore;
    QPointer<QWidget> _parentBefore;
    Qt::WindowFlags _flagsBefore;
    bool _callerSized;
    bool _shownOnce = false;
    bool _placing = false;
    bool _closing = false;
    bool _gone = false;
    const QObject* _dialogObject;
    QFrame* _frame;
    QLabel* _title;
};

std::vector<DialogScrim*> scrimsOf(const QWidget* window) {
    std::vector<DialogScrim*> scrims;
    if (!window) {
        return scrims;
    }
    for (QObject* child : window->children()) {
        auto* scrim = dynamic_cast<DialogScrim*>(child);
        // A scrim set aside (hidden behind a screen pushed from its dialog)
        // covers nothing until it shows again.
        if (scrim && !scrim->closing() && !scrim->isHidden() && scrim->dialog() &&
            scrim->dialog()->isVisibleTo(scrim)) {
            scrims.push_back(scrim);
        }
    }
    return scrims;
}

DialogScrim* scrimOf(const QWidget* dialog) {
    for (QWidget* up = dialog ? dialog->parentWidget() : nullptr; up; up = up->parentWidget()) {
        if (auto* scrim = dynamic_cast<DialogScrim*>(up)) {
            return scrim->dialog() == dialog ? scrim : nullptr;
        }
    }
    return nullptr;
}

}  // namespace

bool isPointerInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
            return true;
        default:
            return false;
    }
}

void setDialogPlacement(QDialog* dialog, DialogPlacement placement) {
    if (dialog) {
        dialog->setProperty(kPlacement, static_cast<int>(placement));
    }
}

void setDialogAside(QWidget* dialog, bool aside) {
    DialogScrim* scrim = scrimOf(dialog);
    if (!scrim || scrim->closing()) {
        return;
    }
    scrim->setVisible(!aside);
    if (!aside) {
        scrim->raise();
    }
    DialogScrim::restack(scrim->parentWidget());
}

void showInWindow(QDialog* dialog) {
    if (!dialog) {
        return;
    }
    if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
        // The platform's own chooser would be a window of its own.
        files->setOption(QFileDialog::DontUseNativeDialog, true);
    }
    QWidget* opener = dialog->parentWidget();
    if (!opener) {
        // Asked without a parent: over the layer the user works in.
        if (QWidget* active = activeLayer(); active && active != dialog) {
            opener = active;
        }
    }
    QWidget* window = hostWindowOf(opener);
    if (!window || !window->isVisible()) {
        // No window to draw it in (before the first screen shows, or over a
        // window not shown): a window of its own, blocking the others only
        // when it has no window at all.
        dialog->setWindowModality(window ? Qt::NonModal : Qt::ApplicationModal);
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
        return;
    }
    if (!dialog->parentWidget()) {
        dialog->setParent(opener, dialog->windowFlags());
    }
    // A menu or list still open over the window (a question that came up on
    // its own while it was) closes: under the scrim it would stand disabled,
    // deaf to Escape, its first tap spent on closing it.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (hostWindowOf(popup) != window || !popup->close()) {
            break;
        }
    }
    auto* scrim = new DialogScrim(window, dialog, opener);
    // A dialog goes with the widget it was opened from, as a child does.
    QObject::connect(opener, &QObject::destroyed, dialog, [dialog] { delete dialog; });
    scrim->open();
}

bool isDrawnDialog(const QWidget* widget) {
    return widget && !widget->isWindow() && widget->property("drawnInWindow").toBool() &&
           scrimOf(widget) != nullptr;
}

QWidget* layerOf(const QWidget* widget) {
    for (const QWidget* up = widget; up; up = up->parentWidget()) {
        if (up->isWindow() || isDrawnDialog(up)) {
            return const_cast<QWidget*>(up);
        }
    }
    return nullptr;
}

bool isLayer(const QWidget* widget) {
    return widget && (widget->isWindow() || isDrawnDialog(widget));
}

QWidget* openerOf(const QWidget* dialog) {
    const DialogScrim* scrim = scrimOf(dialog);
    return scrim ? scrim->opener() : nullptr;
}

QWidget* layerBelow(const QWidget* layer) {
    if (!layer) {
        return nullptr;
    }
    if (isDrawnDialog(layer)) {
        return layerOf(openerOf(layer));
    }
    return layer->parentWidget() ? layerOf(layer->parentWidget()) : nullptr;
}

QWidget* dialogAnsweringOver(const QWidget* layer) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible()) {
        return modal;
    }
    if (!layer) {
        return nullptr;
    }
    const QWidget* base = layerOf(layer);
    QWidget* window = layer->window();
    // The top dialog drawn in the window that stands over `layer` (it, or
    // a dialog opened from a dialog over it).
    const std::vector<DialogScrim*> scrims = scrimsOf(window);
    for (auto it = scrims.rbegin(); it != scrims.rend(); ++it) {
        QWidget* dialog = (*it)->dialog();
        for (const QWidget* below = dialog; below; below = layerBelow(below)) {
            if (below == base && dialog != base) {
                return dialog;
            }
        }
    }
    // A dialog shown as a window of its own over a window not shown.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != window && qobject_cast<QDialog*>(top) && top->isVisible() &&
            top->parentWidget() && top->parentWidget()->window() == window) {
            return top;
        }
    }
    return nullptr;
}

QWidget* activeLayer() {
    if (QWidget* focused = QApplication::focusWidget()) {
        return layerOf(focused);
    }
    QWidget* active = QApplication::activeWindow();
    if (!active) {
        return nullptr;
    }
    const std::vector<DialogScrim*> scrims = scrimsOf(active);
    return scrims.empty() ? active : scrims.back()->dialog();
}

}  // namespace lumbrisk
