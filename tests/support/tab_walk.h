#pragma once

// The keyboard's way through a window in offscreen tests: the object names
// Tab reaches, in order.

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

namespace lumbrisk::testing {

// The object names Tab reaches from the focused widget inside `root`, in
// order, until it comes round to where it started or leaves `root` (at most
// `limit` presses).
inline std::vector<std::string> tabWalk(const QWidget& root, int limit = 40) {
    std::vector<std::string> names;
    QWidget* start = QApplication::focusWidget();
    for (int i = 0; i < limit && start; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now || now == start || !root.isAncestorOf(now)) {
            break;
        }
        names.push_back(now->objectName().toStdString());
    }
    return names;
}

}  // namespace lumbrisk::testing
