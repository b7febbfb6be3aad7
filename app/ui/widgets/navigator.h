#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QStackedWidget>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace lumbrisk {

// A window over a navigator's window (a sheet over the screen below) that a
// screen pushed from it sets aside while it shows holds this property true
// from the push until it is shown again: what reached it meanwhile was
// typed where it stood, over the screen it was opened on.
inline constexpr const char* kSetAsideBehindScreen = "setAsideBehindScreen";

// A stack of pages: push, pop and replace-all. A page may be awaited until
// it leaves the stack. The back action pops the top page; on the root page
// it is offered to the root's back handler instead (the exit guard).
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // The navigator that holds `widget`, searching its parents.
    static Navigator* of(QWidget* widget);

    void push(QWidget* page);
    // Pushes `page` and completes when it has left the stack.
    QCoro::Task<void> pushAndWait(QWidget* page);
    // Removes the top page (never the last one); returns whether it did.
    bool pop();
    // Removes every page and shows `page` as the only one.
    void replaceAll(QWidget* page);

    // The back action: pops the top page, or asks the root's back handler.
    void back();
    // Decides the back action on the root page (returns nothing; the handler
    // may close the application).
    void setRootBackHandler(std::function<void()> handler) { _rootBack = std::move(handler); }

    QWidget* top() const;
    int depth() const { return count(); }

signals:
    void pageRemoved(QWidget* page);

private:
    void _remove(QWidget* page);

    std::function<void()> _rootBack;
};

}  // namespace lumbrisk
