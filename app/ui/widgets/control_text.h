#pragma once

#include <QString>

class QAbstractButton;
class QAction;

namespace lumbrisk {

// Texts on buttons, tabs, menu items and check boxes show as given. Qt
// reads a lone "&" there as the mark of a keyboard mnemonic and hides it:
// "Verify & permanently delete" would show as "Verify _permanently delete".
// Every such text that can hold an "&" (a fixed text with one, or a name a
// user typed: a product, a category, a slot, a party) is set through here.

// `text` as such a control takes it: each "&" doubled, so it shows once.
QString controlText(const QString& text);

// Sets `text` on a button (push, tool, check box, radio) or on a menu item
// (an action), shown as given.
void setControlText(QAbstractButton* button, const QString& text);
void setControlText(QAction* action, const QString& text);

}  // namespace lumbrisk
