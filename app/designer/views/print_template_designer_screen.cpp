/*
 * Builds the receipt designer page and runs it for a caller until it closes. Toolbar, canvas,
 * panel and Reset all edit through `apply`, which changes the one `_state` and then refills canvas
 * and panel from it. `_save` or `_leave` ends the page once: `_closed` is set, and `closed` makes
 * `runPrintTemplateDesigner` copy the result and take the page down. That function also hides the
 * dialogs the designer was opened from and brings them back with their focus afterwards.
 */
#include "designer/views/print_template_designer_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <vector>

#include "async/async.h"
#include "core/clock.h"
#include "designer/views/designer_properties_panel.h"
#include "designer/views/receipt_canvas.h"
#include "platform/folders.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/back_key.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/focus_kit.h"
#include "ui/widgets/glyph_icon.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

// The strings are UTF-8 and must be read as such. A type without a case gets the last glyph, so a
// new toolbar type still shows an icon.
const char* glyphFor(const std::string& type) {
    if (type == "text") {
        return "T";
    }
    if (type == "field") {
        return "{}";
    }
    if (type == "qrcode") {
        return "▦";
    }
    if (type == "line") {
        return "—";
    }
    if (type == "box") {
        return "□";
    }
    if (type == "image") {
        return "🖼";
    }
    return "▤";
}

// A row of widgets that wraps onto further lines when it runs out of width,
// `gap` apart in both directions.
class WrapRow : public QWidget {
public:
    // The height depends on how many lines the children wrap onto, so the policy announces it and
    // the surrounding layout asks `heightForWidth` instead of relying on the size hint alone.
    explicit WrapRow(int gap) : _gap(gap) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // The row becomes the Qt parent and so owns the child. `_children` holds plain pointers, so a
    // child has to stay for as long as the row does. No layout object watches the row, hence the
    // explicit `updateGeometry`.
    void add(QWidget* child) {
        child->setParent(this);
        _children.push_back(child);
        updateGeometry();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return _place(width, false); }
    // Asks for the width that holds everything on one line. Children 60 and 80 wide with a gap of
    // 8 add up to 156, less the trailing gap 148, and at 148 `_place` does not wrap. The `max`
    // covers an empty row, where the sum would be minus one gap.
    QSize sizeHint() const override {
        int width = 0;
        for (QWidget* child : _children) {
            width += child->sizeHint().width() + _gap;
        }
        return {std::max(0, width - _gap), heightForWidth(std::max(1, width))};
    }
    // A minimum width of 0 lets the window narrow the row freely; the height follows the current
    // width so that wrapped lines keep their room.
    QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

protected:
    void resizeEvent(QResizeEvent*) override { _place(width(), true); }

private:
    // Lays the children out (when `apply`) and answers the height they take.
    int _place(int width, bool apply) const {
        int x = 0;
        int y = 0;
        int lineHeight = 0;
        for (QWidget* child : _children) {
            const QSize size = child->sizeHint();
            // With a gap of 8 and a width of 200, three children of 90 by 30 start at x 0 and 98,
            // and the third, at 196, wraps to y 38, giving a height of 68. The `x > 0` test keeps
            // a child wider than the row on its own line instead of leaving an empty line above
            // it.
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += lineHeight + _gap;
                lineHeight = 0;
            }
            if (apply) {
                child->setGeometry(x, y, size.width(), size.height());
            }
            x += size.width() + _gap;
            lineHeight = std::max(lineHeight, size.height());
        }
        return y + lineHeight;
    }

    int _gap;
    std::vector<QWidget*> _children;
};

// A dialog the designer was opened from, hidden while the designer shows,
// and the control in it that had the focus.
struct AsideWindow {
    // Guarded pointers: the dialog or its control may be destroyed while the designer is open, and
    // they then read as null.
    QPointer<QWidget> window;
    QPointer<QWidget> focus;
};

// The navigator of the screen `widget` is on: up its parents, or, for a sheet
// in a dialog, the navigator of the screen the dialog was opened from (each
// dialog on the way noted in `aside`).
Navigator* navigatorUnder(QWidget* widget, std::vector<AsideWindow>& aside) {
    for (QWidget* at = widget; at != nullptr;) {
        if (Navigator* navigator = Navigator::of(at)) {
            return navigator;
        }
        QWidget* layer = layerOf(at);
        if (!isDrawnDialog(layer)) {
            return layer->findChild<Navigator*>();
        }
        // Dialogs are noted from the nearest one outwards, together with the focus they have now,
        // before anything hides them. The restoring loop depends on this order.
        aside.push_back(AsideWindow{layer, layer->focusWidget()});
        QWidget* opener = openerOf(layer);
        if (opener == nullptr) {
            return layer->window()->findChild<Navigator*>();
        }
        at = opener;
    }
    return nullptr;
}

}  // namespace

// `_opened` is read from `_state`, not from `options`, which has been moved from by then. This
// needs `_state` to stay declared before `_opened` in the class.
PrintTemplateDesignerScreen::PrintTemplateDesignerScreen(PrintTemplateDesignerOptions options,
                                                         QWidget* parent)
    : QWidget(parent), _state(std::move(options)), _opened(_state.templateMap()) {
    setObjectName(QStringLiteral("printTemplateDesigner"));
    setWindowTitle(qtext(_state.options().title));
    // A QWidget subclass paints no style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* appBar = new QWidget;
    appBar->setObjectName(QStringLiteral("appBar"));
    appBar->setAttribute(Qt::WA_StyledBackground);
    auto* bar = new QHBoxLayout(appBar);
    bar->setContentsMargins(8, 6, 12, 6);
    auto* back = new QToolButton;
    back->setObjectName(QStringLiteral("designerBack"));
    back->setText(QStringLiteral("←"));
    back->setToolTip(QStringLiteral("Back"));
    back->setAutoRaise(true);
    auto* title = new QLabel(qtext(_state.options().title));
    title->setObjectName(QStringLiteral("designerTitle"));
    setRole(title, "title");
    auto* reset = new QPushButton(glyphIcon(QStringLiteral("↺")), qtext(_state.resetLabel()));
    reset->setObjectName(QStringLiteral("designerReset"));
    reset->setFlat(true);
    auto* save = new QPushButton(glyphIcon(QStringLiteral("✓"), currentTheme().onPrimary),
                                 QStringLiteral("Save Template"));
    save->setObjectName(QStringLiteral("designerSave"));
    setRole(save, "primary");
    bar->addWidget(back);
    bar->addWidget(title, 1);
    bar->addWidget(reset);
    bar->addWidget(save);
    root->addWidget(appBar);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    root->addLayout(body, 1);

    auto* editing = new QVBoxLayout;
    editing->setContentsMargins(16, 16, 16, 16);
    editing->setSpacing(0);
    if (_state.options().stockReportMode) {
        auto* notice = new QLabel(QStringLiteral(
            "Lumbrisk branding is added automatically to every stock print and cannot be "
            "removed."));
        notice->setObjectName(QStringLiteral("designerNotice"));
        notice->setWordWrap(true);
        editing->addWidget(notice);
        editing->addSpacing(8);
    }
    auto* toolbar = new WrapRow(8);
    toolbar->setObjectName(QStringLiteral("designerToolbar"));
    for (const auto& button : _state.toolbarButtons()) {
        auto* tool = new QToolButton;
        tool->setObjectName(qtext("designerAdd_" + button.type));
        tool->setText(qtext(button.label));
        tool->setIcon(glyphIcon(QString::fromUtf8(glyphFor(button.type))));
        tool->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // Copied because the handler runs long after the loop's `button` reference is gone.
        const std::string type = button.type;
        connect(tool, &QToolButton::clicked, this, [this, type] {
            // An image needs a file chosen first, so it runs as a detached coroutine that applies
            // its edit later; the other types are added at once.
            if (type == "image") {
                detach(_addImageElement());
            } else if (type == "billItemsArea") {
                apply([](PrintTemplateDesignerState& s) { s._addBillItemsAreaLayout(); });
            } else {
                apply([type](PrintTemplateDesignerState& s) { s._addElement(type); });
            }
        });
        toolbar->add(tool);
    }
    editing->addWidget(toolbar);
    editing->addSpacing(12);

    _canvas = new ReceiptCanvas;
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("designerCanvasScroll"));
    scroll->setWidget(_canvas);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setContentsMargins(12, 0, 12, 0);
    editing->addWidget(scroll, 1);
    body->addLayout(editing, 1);

    _panel = new DesignerPropertiesPanel;
    body->addWidget(_panel);

    _panel->setActions({
        .change =
            [this](const Json& changes) {
                // The panel's change map names no element, so it goes to whichever one is selected
                // at that moment, and is dropped when none is.
                if (const auto id = _state.selectedId()) {
                    const std::string selected = *id;
                    apply([&](PrintTemplateDesignerState& s) {
                        s._updateElement(selected, changes);
                    });
                }
            },
        .duplicate =
            [this] { apply([](PrintTemplateDesignerState& s) { s._duplicateSelected(); }); },
        .remove = [this] { apply([](PrintTemplateDesignerState& s) { s._deleteSelected(); }); },
        // The value typed so far stays; the keys go to the page.
        .endEdit = [this] { _canvas->setFocus(Qt::OtherFocusReason); },
    });
    connect(_canvas, &ReceiptCanvas::selectRequested, this, [this](const QString& id) {
        apply([id](PrintTemplateDesignerState& s) { s.select(utf8(id)); });
    });
    connect(_canvas, &ReceiptCanvas::moveRequested, this,
            [this](const QString& id, double dx, double dy) {
                // `dx` and `dy` are steps since the previous mouse event, already in page units,
                // so the state adds them up over a drag.
                apply([&](PrintTemplateDesignerState& s) { s._moveElement(utf8(id), dx, dy); });
            });
    connect(
        _canvas, &ReceiptCanvas::resizeRequested, this,
        [this](const QString& id, double dx, double dy, bool w, bool h) {
            apply([&](PrintTemplateDesignerState& s) { s._resizeElement(utf8(id), dx, dy, w, h); });
        });
    connect(back, &QToolButton::clicked, this, &PrintTemplateDesignerScreen::_leave);
    // Escape leaves as the back arrow does, but asks before it drops a
    // changed design; inside a field of the panel it only ends that edit.
    bindBackKey(this, back, [this] { return hasChanges(); });
    connect(reset, &QPushButton::clicked, this,
            [this] { apply([](PrintTemplateDesignerState& s) { s._resetTemplate(); }); });
    connect(save, &QPushButton::clicked, this, &PrintTemplateDesignerScreen::_save);

    // Canvas and panel are empty until this first fill.
    _rebuild();
}

void PrintTemplateDesignerScreen::apply(
    const std::function<void(PrintTemplateDesignerState&)>& operation) {
    // Runs to its end before `apply` returns, which is why callers may capture their arguments by
    // reference.
    operation(_state);
    _rebuild();
}

void PrintTemplateDesignerScreen::_rebuild() {
    _canvas->setContent(_state);
    _panel->setElement(_state._selectedElement(), _state.options().helpText);
}

void PrintTemplateDesignerScreen::_save() {
    if (_closed) {
        return;
    }
    // Set before `closed` is emitted, because the listener reads `result()` inside its slot. The
    // `_closed` test above stops a second click from ending the page twice.
    _result = _state._saveJson();
    _closed = true;
    emit closed();
}

void PrintTemplateDesignerScreen::_leave() {
    if (_closed) {
        return;
    }
    // `_result` stays empty here, which is how the caller tells leaving from saving.
    _closed = true;
    emit closed();
}

QCoro::Task<void> PrintTemplateDesignerScreen::_addImageElement() {
    // The screen can be destroyed during either `co_await`, so `self` is tested after each one
    // before any member is used.
    QPointer<PrintTemplateDesignerScreen> self(this);
    auto asking =
        askOpenFileName(this, QString(), QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp)"));
    const QString chosen = co_await asking;
    const QString picked = chosen.trimmed();
    if (!self || picked.isEmpty()) {
        co_return;
    }
    const std::filesystem::path source(utf8(picked));
    // With an error code the check reports a failure as "not there" instead of throwing out of the
    // coroutine.
    std::error_code error;
    if (!std::filesystem::exists(source, error)) {
        co_return;  // a missing file adds nothing and says nothing
    }
    const std::filesystem::path folder = Folders::applicationSupport() / "print-design-assets";
    const std::int64_t millis = clock().nowMicros() / 1000;
    // Everything is captured by value and `this` is left out, so the worker does not touch the
    // screen or this frame.
    auto copying = onWorker([source, folder, millis] {
        return PrintTemplateDesignerState::_copyDesignImage(source, folder, millis);
    });
    const auto copy = co_await copying;
    if (!self) {
        co_return;
    }
    if (!copy) {
        showSnackBar(this, QStringLiteral("Image could not be added."));
        co_return;
    }
    // The element is given the path of the copy, not of the file the user picked.
    const std::string path = copy->string();
    apply([&path](PrintTemplateDesignerState& s) { s._addImageElement(path); });
}

QCoro::Task<std::optional<std::string>> runPrintTemplateDesigner(
    QWidget* parent, PrintTemplateDesignerOptions options) {
    auto* screen = new PrintTemplateDesignerScreen(std::move(options));
    auto result = std::make_shared<std::optional<std::string>>();
    // Connected before the handlers that pop or close the page: slots run in connection order, so
    // the result is copied while the screen still exists. The shared pointer keeps it for the
    // coroutine, which resumes later.
    QObject::connect(screen, &PrintTemplateDesignerScreen::closed, screen,
                     [screen, result] { *result = screen->result(); });
    std::vector<AsideWindow> aside;
    if (Navigator* navigator = navigatorUnder(parent, aside)) {
        QPointer<Navigator> nav(navigator);
        QObject::connect(screen, &PrintTemplateDesignerScreen::closed, screen, [screen, nav] {
            // Pops only while the designer is the top page, so that another page is not taken down
            // in its place.
            if (nav && nav->top() == screen) {
                nav->pop();
            }
        });
        // The sheets it was opened from wait behind it, as pages under a
        // page: drawn over the window, they would cover it. The designer is
        // in the same window, so the keys go straight on to it.
        for (const AsideWindow& window : aside) {
            window.window->setProperty(kSetAsideBehindScreen, true);
            setDialogAside(window.window, true);
        }
        // Pushed here but awaited only after the focus is set, since the await lasts until the
        // page is gone. Without a field to focus, the screen itself takes the keys.
        auto showing = navigator->pushAndWait(screen);
        if (!focusFirstField(screen)) {
            screen->setFocus(Qt::OtherFocusReason);
        }
        co_await showing;
        // Goes from the outermost dialog to the nearest, so the one that opened the designer comes
        // back last and ends up with the focus.
        for (auto it = aside.rbegin(); it != aside.rend(); ++it) {
            if (it->window) {
                // An invalid QVariant removes the dynamic property again.
                it->window->setProperty(kSetAsideBehindScreen, QVariant());
                setDialogAside(it->window, false);
                if (it->focus) {
                    it->focus->setFocus(Qt::OtherFocusReason);
                    // A dialog shown gets its first field after the frame:
                    // the control that opened the designer takes the keys
                    // back after that.
                    QTimer::singleShot(0, it->focus, [focus = it->focus] {
                        if (focus && focus->isVisible()) {
                            focus->setFocus(Qt::OtherFocusReason);
                            scrollIntoView(focus);
                        }
                    });
                }
            }
        }
    } else {
        // No screen to push it on (the designer shown by itself): a window
        // of its own, which blocks no other.
        screen->setParent(parent != nullptr ? parent->window() : nullptr, Qt::Window);
        // Closing has to destroy the screen, since the wait below ends on its destruction. Closing
        // by the window's own button emits no `closed`, so the result stays empty, as when
        // leaving.
        screen->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(screen, &PrintTemplateDesignerScreen::closed, screen, &QWidget::close);
        screen->showMaximized();
        co_await objectDestroyed(screen);
    }
    std::optional<std::string> saved = *result;
    co_return saved;
}

}  // namespace lumbrisk
