/*
 * Watches the window's keys while other screens cover Billing Mode's shell, and turns a section
 * key into leaving those screens one at a time and then selecting the section. A key that comes
 * while a line is being written is held instead, through the same hold functions that outside
 * callers use for keys and taps. Each hold has one detached waiter that ends it when the
 * controller reports no more writing. Both waits keep QPointers, since the screen, navigator,
 * controller or window may be destroyed meanwhile.
 */
#include "dashboard/views/dashboard_section_keys_above.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "async/detach.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/kit/shell_context.h"
#include "ui/widgets/back_key.h"
#include "ui/widgets/key_hold.h"
#include "ui/widgets/key_road.h"
#include "ui/widgets/navigator.h"

namespace lumbrisk {
namespace {

// The section a key names: Ctrl or Alt alone with a main-row digit 1-8.
// Keypad digits carry the keypad modifier and never match.
std::optional<int> sectionOfKey(const QKeyEvent& event) {
    // The comparison below is exact, so Ctrl+Shift+3 or Ctrl+Alt+3 does not match; the group
    // switch bit is dropped first and cannot spoil a match.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::GroupSwitchModifier;
    if (modifiers != Qt::ControlModifier && modifiers != Qt::AltModifier) {
        return std::nullopt;
    }
    if (event.key() < Qt::Key_1 || event.key() > Qt::Key_8) {
        return std::nullopt;
    }
    // Sections count from zero: Ctrl+3 gives 2, and Ctrl+8 gives 7.
    return event.key() - Qt::Key_1;
}

class SectionKeysAbove : public QObject {
public:
    explicit SectionKeysAbove(ShellContext& context)
        : QObject(context.screen), _context(context), _shell(context.screen) {
        // Dialogs and menus are windows of their own and keep their keys.
        KeyRoad::add(
            KeyStage::sectionKeys, "sectionKeysAbove", _shell,
            [this](KeyVisit& visit) { return _takeKey(visit); }, KeyReach::window, this);
    }

private:
    bool _takeKey(const KeyVisit& visit) {
        // While a run is leaving screens, further section keys are not taken, so two runs never
        // compete; a visible shell handles its own keys.
        if (!visit.isPress() || _leaving || _shell->isVisible()) {
            return false;
        }
        Navigator* navigator = Navigator::of(_shell);
        if (!navigator || navigator->top() == _shell || navigator->indexOf(_shell) < 0 ||
            _shell->isAncestorOf(visit.receiver)) {
            return false;
        }
        const std::optional<int> section = sectionOfKey(*visit.event);
        BillingDashboardController& controller = _context.controller;
        if (!section || controller.storeLoadError()) {
            return false;
        }
        if (controller.isMutatingDraft()) {
            holdUntilLinesWritten(controller, visit);
            return true;
        }
        auto leaving = _leaveAndSelect(QPointer<SectionKeysAbove>(this), *section);
        detach(std::move(leaving));
        return true;
    }

    static QCoro::Task<void> _leaveAndSelect(QPointer<SectionKeysAbove> self, int section) {
        QPointer<Navigator> navigator(Navigator::of(self->_shell));
        self->_leaving = true;
        // With two screens above the shell this runs twice. It stops when a screen stays, and also
        // when the same screen is still on top after a reported leave, which would otherwise
        // repeat without end.
        while (self && navigator && navigator->top() != self->_shell &&
               navigator->indexOf(self->_shell) >= 0) {
            QWidget* top = navigator->top();
            auto leaving = leaveByBackKey(top);
            const bool left = co_await leaving;
            if (!left || !self || !navigator || navigator->top() == top) {
                break;
            }
        }
        if (!self) {
            co_return;
        }
        // Cleared also when a screen stayed, or no later section key would be taken.
        self->_leaving = false;
        if (navigator && navigator->top() == self->_shell) {
            self->_context.selectSection(section);
        }
    }

    ShellContext& _context;
    QWidget* _shell;
    bool _leaving = false;
};

}  // namespace

namespace {

QCoro::Task<void> endHoldOnceLinesWritten(QPointer<BillingDashboardController> controller,
                                          QPointer<QWidget> window) {
    // Another write may have begun by the time this resumes, so the state is asked again after
    // each wait.
    while (controller && controller->isMutatingDraft()) {
        auto writing = controller->_draftChangesEnded();
        co_await writing;
    }
    if (KeyHold* hold = KeyHold::of(window)) {
        hold->end(HoldReason::lineWrite, controller);
    }
}

}  // namespace

namespace {

// The window's hold for the line write, ended once no line is written.
KeyHold& holdForLineWrite(BillingDashboardController& controller, QWidget* window) {
    const KeyHold* running = KeyHold::of(window);
    // Must be read before begin() starts the hold; only the key or tap that opens the hold starts
    // a waiter.
    const bool first = !running || !running->holds(HoldReason::lineWrite);
    KeyHold& hold = KeyHold::begin(window, HoldReason::lineWrite, &controller);
    if (first) {
        detach(endHoldOnceLinesWritten(QPointer<BillingDashboardController>(&controller),
                                       QPointer<QWidget>(window)));
    }
    return hold;
}

}  // namespace

void holdUntilLinesWritten(BillingDashboardController& controller, const KeyVisit& visit) {
    holdForLineWrite(controller, visit.window).hold(visit);
}

void holdTapUntilLinesWritten(BillingDashboardController& controller, QWidget* window,
                              QMouseEvent* tap) {
    holdForLineWrite(controller, window).holdTap(window->window(), tap);
}

void attachSectionKeysAbove(ShellContext& context) {
    if (context.screen) {
        new SectionKeysAbove(context);
    }
}

}  // namespace lumbrisk
