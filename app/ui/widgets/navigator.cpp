/*
 * Keeps a stack of pages in which the last index is the one shown. Pages enter through push and
 * leave through `_remove`, which both move the focus to the page now on top. Each removal is
 * announced by pageRemoved, and that signal is what wakes a coroutine waiting on a page.
 */
#include "ui/widgets/navigator.h"

#include <qcoro/qcorosignal.h>

#include "async/object_awaiters.h"
#include "ui/widgets/focus_kit.h"

namespace lumbrisk {

Navigator::Navigator(QWidget* parent) : QStackedWidget(parent) {
    setObjectName(QStringLiteral("navigator"));
}

Navigator::~Navigator() = default;

Navigator* Navigator::of(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(w)) {
            return navigator;
        }
    }
    return nullptr;
}

void Navigator::push(QWidget* page) {
    addWidget(page);
    setCurrentWidget(page);
    page->setFocus();
    // Typing starts in the screen's first field, not on its back arrow.
    focusFirstFieldAfterFrame(page);
}

QCoro::Task<void> Navigator::pushAndWait(QWidget* page) {
    QPointer<QWidget> watched(page);
    push(page);
    // The navigator may be destroyed while this is suspended, so it is checked before members are
    // touched again.
    const QPointer<Navigator> self(this);
    while (self && watched && indexOf(watched) >= 0) {
        // Ends as well when the navigator goes with the page still on it.
        auto removing = signalOrDestroyed(this, &Navigator::pageRemoved);
        const std::optional<QWidget*> removed = co_await removing;
        // Another page's removal wakes this too; the loop then waits again.
        if (!removed || *removed == watched.data()) {
            break;
        }
    }
}

bool Navigator::pop() {
    if (count() <= 1) {
        return false;
    }
    _remove(widget(count() - 1));
    return true;
}

void Navigator::replaceAll(QWidget* page) {
    std::vector<QWidget*> old;
    for (int i = 0; i < count(); ++i) {
        old.push_back(widget(i));
    }
    // Pushed before the old pages go, so the stack is never empty and no old page is current when
    // removed, which leaves the focus on the new page.
    push(page);
    for (QWidget* w : old) {
        _remove(w);
    }
}

void Navigator::back() {
    if (count() > 1) {
        pop();
    } else if (_rootBack) {
        _rootBack();
    }
}

QWidget* Navigator::top() const {
    return count() ? widget(count() - 1) : nullptr;
}

void Navigator::_remove(QWidget* page) {
    // Read first, since removeWidget makes another page current by itself.
    const bool wasShown = currentWidget() == page;
    removeWidget(page);
    if (count() > 0) {
        setCurrentIndex(count() - 1);
        if (wasShown) {
            // The focus was in the page that went: back to the screen below.
            QWidget* below = currentWidget();
            below->setFocus();
            focusFirstFieldAfterFrame(below);
        }
    }
    emit pageRemoved(page);
    // Deleted later because a control of the page itself may have started the removal, and
    // listeners to the signal still get a live pointer.
    page->deleteLater();
}

}  // namespace lumbrisk
