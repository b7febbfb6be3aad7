#pragma once

#include <QString>

class QDialog;
class QLabel;
class QLineEdit;
class QWidget;

namespace lumbrisk {

// The title line of a PIN dialog.
QLabel* pinDialogTitle(const QString& text);

// Where a snack bar goes once a dialog has closed: its opener's window.
QWidget* snackHost(QDialog* dialog);

// Puts the controller's text in the field when it differs (typing never
// loops back into the field).
void syncText(QLineEdit* edit, const QString& text);

}  // namespace lumbrisk
