#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <cstdint>
#include <string>

#include "support/event_loop.h"
#include "ui/widgets/key_road.h"

namespace lumbrisk::testing {

// Keys timed by the road's test clock, stepped here: a test says how fast a
// run comes and how late its Enter, and no wall-clock time passes.
class PacedKeys {
public:
    // Installs the clock for the test's life.
    PacedKeys() {
        KeyRoad::setClockForTesting([this] { return _clockMs; });
    }
    ~PacedKeys() { KeyRoad::setClockForTesting({}); }
    PacedKeys(const PacedKeys&) = delete;
    PacedKeys& operator=(const PacedKeys&) = delete;

    // After a pause, `keys` `gapMs` apart, then Enter `enterMs` after the
    // last of them: each to the focused widget as it comes, or to `window`
    // as the window system sends them.
    void type(const std::string& keys, int gapMs, int enterMs, QWindow* window = nullptr) {
        _clockMs += 1000;
        for (const char key : keys) {
            _press(static_cast<Qt::Key>(key), window);
            _clockMs += gapMs;
        }
        _clockMs += enterMs - gapMs;
        _press(Qt::Key_Return, window);
        spinEventLoop();
    }

    // After a pause, `keys` `gapMs` apart into `field`, with no Enter: a
    // person types a PIN at 20 ms a key and slower, a scanner faster.
    void typeInto(QWidget* field, const std::string& keys, int gapMs = 60) {
        _clockMs += 1000;
        for (const char key : keys) {
            QTest::keyClick(field, key);
            _clockMs += gapMs;
        }
    }
    // One key into `target` (a widget, or a window as the window system
    // sends it), `afterMs` after the key before.
    template <typename Target>
    void pressInto(Target* target, Qt::Key key, int afterMs = 60) {
        _clockMs += afterMs;
        QTest::keyClick(target, key);
    }

private:
    static void _press(Qt::Key key, QWindow* window) {
        if (window) {
            QTest::keyClick(window, key);
        } else {
            QTest::keyClick(QApplication::focusWidget(), key);
        }
    }

    std::int64_t _clockMs = 1'000'000;
};

}  // namespace lumbrisk::testing
