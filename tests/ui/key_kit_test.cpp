#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>
#include <vector>

#include "ui/widgets/key_kit.h"

namespace lumbrisk {
namespace {

void showActive(QWidget& window) {
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

TEST(EnterClicksFocusedButton, EnterAndKeypadEnterClickEveryKindOfButtonOnce) {
    installEnterClicksFocusedButton();
    struct Case {
        const char* what;
        std::function<QAbstractButton*()> make;
    };
    const std::vector<Case> buttons = {
        {"push button outside a dialog", [] { return new QPushButton(QStringLiteral("Add")); }},
        {"tool button",
         [] {
             auto* tool = new QToolButton;
             tool->setText(QStringLiteral("Supplier"));
             return tool;
         }},
        {"checkable chip",
         [] {
             auto* chip = new QPushButton(QStringLiteral("Today"));
             chip->setCheckable(true);
             return chip;
         }},
    };
    const std::pair<const char*, Qt::KeyboardModifiers> keys[] = {
        {"Enter", Qt::NoModifier}, {"keypad Enter", Qt::KeypadModifier}};
    for (const Case& c : buttons) {
        for (const auto& [keyName, modifiers] : keys) {
            SCOPED_TRACE(std::string(c.what) + ", " + keyName);
            QWidget window;
            auto* layout = new QHBoxLayout(&window);
            auto* field = new QLineEdit;
            QAbstractButton* button = c.make();
            layout->addWidget(field);
            layout->addWidget(button);
            int clicks = 0;
            QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
            showActive(window);
            button->setFocus(Qt::TabFocusReason);
            const int key = modifiers == Qt::KeypadModifier ? Qt::Key_Enter : Qt::Key_Return;
            QTest::keyClick(button, static_cast<Qt::Key>(key), modifiers);
            EXPECT_EQ(clicks, 1);
            EXPECT_EQ(button->isChecked(), button->isCheckable());
            // A held key repeats without clicking again.
            QKeyEvent repeat(QEvent::KeyPress, key, modifiers, QString(), true);
            QApplication::sendEvent(button, &repeat);
            EXPECT_EQ(clicks, 1);
            // Enter with another modifier held, or typed in a field, clicks nothing.
            QTest::keyClick(button, Qt::Key_Return, Qt::ShiftModifier);
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Return);
            EXPECT_EQ(clicks, 1);
        }
    }
}

// A chip in a dialog with a default button: Enter toggles the chip once and
// the default button does not fire as well (Qt alone would press it).
TEST(EnterClicksFocusedButton, InADialogOnlyTheFocusedButtonFires) {
    installEnterClicksFocusedButton();
    QDialog dialog;
    auto* layout = new QHBoxLayout(&dialog);
    auto* chip = new QToolButton;
    chip->setText(QStringLiteral("Supplier"));
    chip->setCheckable(true);
    auto* save = new QPushButton(QStringLiteral("Save"));
    save->setDefault(true);
    layout->addWidget(chip);
    layout->addWidget(save);
    int chipClicks = 0;
    int saveClicks = 0;
    QObject::connect(chip, &QToolButton::clicked, [&chipClicks] { ++chipClicks; });
    QObject::connect(save, &QPushButton::clicked, [&saveClicks] { ++saveClicks; });
    showActive(dialog);
    chip->setFocus(Qt::TabFocusReason);
    QTest::keyClick(chip, Qt::Key_Return);
    EXPECT_EQ(chipClicks, 1);
    EXPECT_TRUE(chip->isChecked());
    EXPECT_EQ(saveClicks, 0);
    EXPECT_TRUE(dialog.isVisible());
}

TEST(MenuFirstItemActive, AMenuOpensWithItsFirstEnabledItemActive) {
    installMenuFirstItemActive();
    QWidget window;
    window.resize(200, 100);
    showActive(window);
    QMenu menu(&window);
    QAction* off = menu.addAction(QStringLiteral("Off"));
    off->setEnabled(false);
    menu.addSeparator();
    QAction* first = menu.addAction(QStringLiteral("First"));
    menu.addAction(QStringLiteral("Second"));
    bool triggered = false;
    QObject::connect(first, &QAction::triggered, [&triggered] { triggered = true; });
    menu.popup(window.mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_EQ(menu.activeAction(), first);
    QTest::keyClick(&menu, Qt::Key_Return);
    EXPECT_TRUE(triggered);
}

}  // namespace
}  // namespace lumbrisk
