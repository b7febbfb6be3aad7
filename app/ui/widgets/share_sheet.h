#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QWidget>
#include <filesystem>

namespace lumbrisk {

// The share sheet of this desktop: there is no system one, so a text to
// share shows in a dialog of its own with its subject, "Copy" (to the
// clipboard) and "Close". Returns at once; the dialog closes itself and goes
// with `parent`.
void shareText(QWidget* parent, const QString& text, const QString& subject);

// Hands a file on by saving a copy where the user chooses (askSavePath: the
// file's own name proposed, `text` as the dialog's title, a file there
// replaced only after "Replace file?"); closing the dialog hands nothing.
// The copy is written whole or not at all, off the UI thread. Throws
// std::runtime_error when the copy fails.
QCoro::Task<void> shareFileBySaving(QWidget* context, std::filesystem::path file, QString text);

}  // namespace lumbrisk
