#pragma once

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QWidget>

namespace lumbrisk::testing {

// The child of `root` with that object name; a test failure when missing.
template <typename W>
W* child(QWidget* root, const char* name) {
    W* found = root->findChild<W*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Types into a field as the user does, replacing its text.
inline void retype(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

}  // namespace lumbrisk::testing
