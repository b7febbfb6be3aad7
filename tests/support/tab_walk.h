#pragma once

// The keyboard's way through a window in offscreen tests: the object names
// Tab reaches, in order.

#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <optional>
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

// A cashier picking from a list under a search field: types `typed` (if
// any) into `search` and Tabs into the list below it. With `again` the
// keys go back to the search (Shift+Tab), type on at its end (a blank, so
// the list is drawn anew with the same rows) and Tab into the list once
// more. Then Down, as a cashier does. False when the list did not take the
// keys.
inline bool keyIntoList(QLineEdit* search, QWidget* list, const QString& typed, bool again) {
    search->setFocus();
    QTest::keyClicks(search, typed);
    QTest::keyClick(search, Qt::Key_Tab);
    if (again && list->hasFocus()) {
        QTest::keyClick(list, Qt::Key_Tab, Qt::ShiftModifier);
        QTest::keyClick(search, Qt::Key_End);
        QTest::keyClick(search, Qt::Key_Space);
        QTest::keyClick(search, Qt::Key_Tab);
    }
    const bool entered = list->hasFocus();
    QTest::keyClick(list, Qt::Key_Down);
    return entered;
}

// The ways a cashier picks from such a list by keys: the second row, then
// Enter, Space or nothing (Save straight away); and the one row a search
// for `oneRow` leaves, the list entered once and entered again.
struct ListKeyWay {
    std::optional<Qt::Key> key;
    QString search;
    bool again = false;

    std::string name() const {
        return (key ? QKeySequence(*key).toString().toStdString() : std::string("no key")) + " '" +
               search.toStdString() + "'" + (again ? " again" : "");
    }
};

inline std::vector<ListKeyWay> listKeyWays(const QString& oneRow) {
    return {{Qt::Key_Return, {}, false},
            {Qt::Key_Space, {}, false},
            {std::nullopt, {}, false},
            {std::nullopt, oneRow, false},
            {std::nullopt, oneRow, true}};
}

}  // namespace lumbrisk::testing
