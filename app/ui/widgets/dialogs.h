#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QWidget>
#include <functional>

class QFileDialog;

namespace lumbrisk {

// A dialog with a title, a text and two buttons; gives true for the
// confirming button. Cancel, Escape and closing the dialog give false.
QCoro::Task<bool> showConfirmDialog(QWidget* parent, QString title, QString text,
                                    QString cancelLabel, QString confirmLabel);

// A short message at the bottom of the window for `milliseconds`; a new one
// replaces the one showing. Shown over the modal dialog when one is open.
// It stands above every shown widget marked by keepClearOfMessages.
void showSnackBar(QWidget* anyWidgetOfWindow, const QString& text, int milliseconds = 4000);

// Marks `widget` as a part the snack bar never covers (the bar with a
// bill's actions, which a cashier presses while the message shows).
void keepClearOfMessages(QWidget* widget);

// The window a message about `anyWidgetOfWindow` shows over: the modal
// dialog open at the moment (the user looks at it, and a message drawn on
// the window behind it goes unseen), else the widget's own window.
QWidget* messageWindowFor(QWidget* anyWidgetOfWindow);

// The parent for a dialog opened on behalf of `screen`: the modal dialog
// open over `screen`'s window at the moment (the dialog that asked, so the
// new one is its child, shows above it and takes the keys), else `screen`.
QWidget* dialogParentFor(QWidget* screen);

// For a message shown over a dialog: when the dialog answers while the
// message is still up (a message given just as its dialog ends), it moves
// to `home`, where `place` lays it out again.
void keepMessageWhenDialogCloses(QWidget* message, QWidget* home, std::function<void()> place);

// The folder every file dialog opens in: the one the user last chose a
// file in (during this run, while it still exists), else the user's
// documents folder, or the home folder when there is no documents folder (a
// fresh home has none, and a name in a missing folder can only fail to save).
// Never the program's own folder, where Qt starts by itself.
QString fileDialogFolder();

// Notes the folder of `chosenFile`, a file the user chose in a file dialog,
// as where the next one opens. An empty path (a cancelled dialog) changes
// nothing.
void rememberFileDialogChoice(const QString& chosenFile);

// Where a save dialog starts for `fileName`: `fileName` in fileDialogFolder().
QString saveDialogStartPath(const QString& fileName);

// Makes `dialog` open in fileDialogFolder() and remember the file chosen
// in it. Call it before selecting a file in it.
void startInFileDialogFolder(QFileDialog* dialog);

// Shows `dialog` (made by the caller, deleted once it closes) over its
// window as every dialog there is (showInWindow), starting in
// fileDialogFolder() and offering `start` when given; the file chosen, or
// empty when cancelled or when the dialog went.
QCoro::Task<QString> askFile(QFileDialog* dialog, QString start = {});

// A file dialog for one existing file, shown over `parent`'s window as
// every dialog there is (showInWindow), started and remembered as above;
// the chosen path, or empty when cancelled or when the dialog went.
QCoro::Task<QString> askOpenFileName(QWidget* parent, QString title, QString filter);

// "Replace file?" for `path`, which exists: true only for "Replace"; a
// question that went with `parent` answers no.
QCoro::Task<bool> askReplaceFile(QWidget* parent, QString path);

// What a save chooser offers.
struct SaveFileRequest {
    QString title;
    // Offered in fileDialogFolder().
    QString fileName;
    QString filter;
    // What the chooser adds to a name typed without an extension; none when
    // empty.
    QString defaultSuffix;
    QString objectName = QStringLiteral("saveFileDialog");
    // The file a save under the chosen path writes (a caller that adds an
    // extension adds it here, so the question is about the file really
    // replaced), or empty when that path writes nothing there. Unset: the
    // chosen path.
    std::function<QString(const QString& chosen)> writes;
};

// The one way every save path asks where to save: the chooser (askFile,
// keeping its window's keys), then askReplaceFile when the file it would
// write exists, where "Cancel" opens the chooser again at that file. The
// chosen path as chosen, or empty when cancelled or when `parent` went.
// Qt's own replace question is never used: it is an application-modal box
// run by exec(), which blocks every window's keys.
QCoro::Task<QString> askSavePath(QWidget* parent, SaveFileRequest request);

}  // namespace lumbrisk
