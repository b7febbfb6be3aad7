#pragma once

// Whether the texts on buttons, menu items, tabs and check boxes show every
// "&" they were given. Qt reads a lone "&" there as a mnemonic mark and
// hides it ("Verify & permanently delete" shows as "Verify _permanently
// delete"); a doubled one shows once.

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QTabBar>
#include <QToolButton>
#include <QWidget>
#include <string>
#include <vector>

namespace lumbrisk::testing {

// True when `text`, set on such a control, hides an "&".
inline bool losesAnAmpersand(QString text) {
    return text.replace(QStringLiteral("&&"), QString()).contains(QLatin1Char('&'));
}

// The texts under `root` (its own menus included) that hide an "&", each
// with the object name of the control it is on. Buttons that draw their own
// text (not a push, tool, check or radio button) are left out: they show
// the text as it is.
inline std::vector<std::string> textsLosingAnAmpersand(const QWidget* root) {
    std::vector<std::string> lost;
    const auto note = [&lost](const QObject* control, const QString& text) {
        if (losesAnAmpersand(text)) {
            lost.push_back((control->objectName() + QStringLiteral(": ") + text).toStdString());
        }
    };
    const auto noteMenu = [&note](const QMenu* menu) {
        for (const QAction* action : menu->actions()) {
            note(menu, action->text());
        }
    };
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (qobject_cast<const QPushButton*>(button) || qobject_cast<const QToolButton*>(button) ||
            qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button)) {
            note(button, button->text());
        }
        if (const auto* push = qobject_cast<const QPushButton*>(button); push && push->menu()) {
            noteMenu(push->menu());
        }
        if (const auto* tool = qobject_cast<const QToolButton*>(button); tool && tool->menu()) {
            noteMenu(tool->menu());
        }
    }
    for (const QMenu* menu : root->findChildren<QMenu*>()) {
        noteMenu(menu);
    }
    if (const auto* menu = qobject_cast<const QMenu*>(root)) {
        noteMenu(menu);
    }
    for (const QTabBar* tabs : root->findChildren<QTabBar*>()) {
        for (int i = 0; i < tabs->count(); ++i) {
            note(tabs, tabs->tabText(i));
        }
    }
    for (const QGroupBox* box : root->findChildren<QGroupBox*>()) {
        note(box, box->title());
    }
    return lost;
}

}  // namespace lumbrisk::testing
