#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QWidget>

namespace lumbrisk {

// A dialog with a title, a text and two buttons; gives true for the
// confirming button. Cancel, Escape and closing the dialog give false.
QCoro::Task<bool> showConfirmDialog(QWidget* parent, QString title, QString text,
                                    QString cancelLabel, QString confirmLabel);

// A short message at the bottom of the window for `milliseconds`; a new one
// replaces the one showing.
void showSnackBar(QWidget* anyWidgetOfWindow, const QString& text, int milliseconds = 4000);

// Where a save dialog starts for `fileName`: in the user's documents folder,
// or in the home folder when there is no documents folder (a fresh home has
// none, and a name in a missing folder can only fail to save).
QString saveDialogStartPath(const QString& fileName);

}  // namespace lumbrisk
