/*
 * Shared pieces for the PIN dialogs: a title label, a snack bar host that falls back to the dialog
 * itself, and a guarded text copy.
 */
#include "startup/views/pin_dialog_parts.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>

namespace lumbrisk {

QLabel* pinDialogTitle(const QString& text) {
    auto* title = new QLabel(text);
    title->setObjectName(QStringLiteral("dialogTitle"));
    return title;
}

QWidget* snackHost(QDialog* dialog) {
    return dialog->parentWidget() ? dialog->parentWidget() : dialog;
}

void syncText(QLineEdit* edit, const QString& text) {
    // Setting equal text would still move the cursor to the end.
    if (edit->text() != text) {
        edit->setText(text);
    }
}

}  // namespace lumbrisk
