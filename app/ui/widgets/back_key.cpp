#include "ui/widgets/back_key.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include "async/detach.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/key_road.h"
#include "ui/widgets/navigator.h"

namespace lumbrisk {
namespace {

// Lives on the screen as its child; the key road's back stage hands it the
// Escape that reached the screen.
class ScreenBackKey : public QObject {
public:
    ScreenBackKey(QWidget* screen, QAbstractButton* arrow, std::function<bool()> unsavedWork)
        : QObject(screen), _screen(screen), _arrow(arrow), _unsavedWork(std::move(unsavedWork)) {
        // The screen may not be in its window yet: its key is looked for on
        // every window's road.
        KeyRoad::addEverywhere(KeyStage::backKey, "backKey", this,
                               [this](KeyVisit& visit) { return _takeKey(visit); });
    }

    static ScreenBackKey* of(QWidget* screen) {
        for (QObject* child : screen->children()) {
            if (auto* key = dynamic_cast<ScreenBackKey*>(child)) {
                return key;
            }
        }
        return nullptr;
    }

    QCoro::Task<bool> leave() {
        QPointer<ScreenBackKey> self(this);
        if (_asking || !_arrowWorks()) {
            co_return false;
        }
        if (_unsavedWork && _unsavedWork()) {
            _asking = true;
            auto asking = showConfirmDialog(
                _screen, QStringLiteral("Discard changes?"),
                QStringLiteral("What you changed here is not saved. Leave without saving?"),
                QStringLiteral("Keep editing"), QStringLiteral("Discard"));
            const bool discard = co_await asking;
            if (!self) {
                co_return false;
            }
            _asking = false;
            if (!discard || !_arrowWorks()) {
                co_return false;
            }
        }
        _arrow->click();
        co_return true;
    }

    // The arrow's own way, without the question Escape asks first: the
    // platform's back key is pressed to go back, not by habit.
    void clickArrow() {
        if (!_asking && _arrowWorks()) {
            _arrow->click();
        }
    }

private:
    // Escape that no widget of the screen took (it passed up to the screen).
    bool _takeKey(KeyVisit& visit) {
        const QKeyEvent* key = visit.event;
        if (visit.receiver != _screen || !visit.isPress() || key->key() != Qt::Key_Escape ||
            (key->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier)) !=
                Qt::NoModifier) {
            return false;
        }
        // A held key must not go on to leave the screen below as well.
        if (!key->isAutoRepeat()) {
            detach(leave());
        }
        return true;
    }

    bool _arrowWorks() const {
        return _arrow && _arrow->isEnabled() && _arrow->isVisibleTo(_screen);
    }

    QWidget* _screen;
    QPointer<QAbstractButton> _arrow;
    std::function<bool()> _unsavedWork;
    bool _asking = false;
};

}  // namespace

void bindBackKey(QWidget* screen, QAbstractButton* arrow, std::function<bool()> unsavedWork) {
    delete ScreenBackKey::of(screen);
    new ScreenBackKey(screen, arrow, std::move(unsavedWork));
}

void bindPlatformBackKey(QWidget* scope, Navigator* navigator) {
    const QPointer<Navigator> held(navigator);
    KeyRoad::add(KeyStage::backKey, "platformBack", scope, [held](KeyVisit& visit) {
        const QKeyEvent* key = visit.event;
        // Alt+Left or the Back key only: the platform's own list of back
        // keys holds Backspace under some schemes, which a field types.
        const Qt::KeyboardModifiers modifiers =
            key->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
        const bool back = (key->key() == Qt::Key_Left && modifiers == Qt::AltModifier &&
                           !(key->modifiers() & Qt::KeypadModifier)) ||
                          (key->key() == Qt::Key_Back && modifiers == Qt::NoModifier);
        if (!held || !visit.firstStop || visit.type() == QEvent::KeyRelease || !back) {
            return false;
        }
        if (visit.isPress() && !key->isAutoRepeat()) {
            QWidget* top = held->top();
            if (ScreenBackKey* arrow = top ? ScreenBackKey::of(top) : nullptr) {
                arrow->clickArrow();
            } else {
                held->back();
            }
        }
        // Its preview too: no shortcut of the screen takes it.
        return true;
    });
}

QCoro::Task<bool> leaveByBackKey(QWidget* screen) {
    ScreenBackKey* key = screen ? ScreenBackKey::of(screen) : nullptr;
    if (!key) {
        co_return false;
    }
    auto leaving = key->leave();
    const bool left = co_await leaving;
    co_return left;
}

}  // namespace lumbrisk
