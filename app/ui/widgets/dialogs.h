#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QWidget>
#include <functional>

namespace lumbrisk {

// A dialog with a title, a text and two buttons; gives true for the
// confirming button. Cancel, Escape and closing the dialog give false.
QCoro::Task<bool> showConfirmDialog(QWidget* parent, QString title, QString text,
                                    QString cancelLabel, QString confirmLabel);

// A short message at the bottom of the window for `milliseconds`; a new one
// replaces the one showing. Shown over the modal dialog when one is open.
void showSnackBar(QWidget* anyWidgetOfWindow, const QString& text, int milliseconds = 4000);

// The window a message about `anyWidgetOfWindow` shows over: the modal
// dialog open at the moment (the user looks at it, and a message drawn on
// the window behind it goes unseen), else the widget's own window.
QWidget* messageWindowFor(QWidget* anyWidgetOfWindow);

// For a message shown over a dialog: when the dialog answers while the
// message is still up (a message given just as its dialog ends), it moves
// to `home`, where `place` lays it out again.
void keepMessageWhenDialogCloses(QWidget* message, QWidget* home, std::function<void()> place);

// Where a save dialog starts for `fileName`: in the user's documents folder,
// or in the home folder when there is no documents folder (a fresh home has
// none, and a name in a missing folder can only fail to save).
QString saveDialogStartPath(const QString& fileName);

}  // namespace lumbrisk
