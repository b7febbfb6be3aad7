/*
 * Offers a text in a dialog with a copy button, or hands on a file by copying it to a path the
 * user picks. shareText builds its dialog, shows it and returns, leaving the rest to the button
 * connections. shareFileBySaving is a coroutine: it waits for the path, then for copyWhole on a
 * worker, and turns a false result into an exception.
 */
#include "ui/widgets/share_sheet.h"

#include "async/async.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <stdexcept>

namespace lumbrisk {

void shareText(QWidget* parent, const QString& text, const QString& subject) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("shareTextDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(subject);
    dialog->resize(460, 520);
    auto* layout = new QVBoxLayout(dialog);
    auto* title = new QLabel(subject);
    title->setObjectName(QStringLiteral("dialogTitle"));
    auto* body = new QPlainTextEdit(text);
    body->setObjectName(QStringLiteral("shareTextBody"));
    body->setReadOnly(true);
    layout->addWidget(title);
    layout->addWidget(body, 1);
    auto* buttons = new QHBoxLayout;
    auto* copied = new QLabel;
    copied->setObjectName(QStringLiteral("shareTextCopied"));
    buttons->addWidget(copied);
    buttons->addStretch();
    auto* copy = new QPushButton(QStringLiteral("Copy"));
    copy->setObjectName(QStringLiteral("shareTextCopy"));
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("shareTextClose"));
    buttons->addWidget(copy);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // The text is captured by value, since the dialog is still open after shareText has returned.
    QObject::connect(copy, &QPushButton::clicked, dialog, [text, copied] {
        if (QClipboard* clipboard = QApplication::clipboard()) {
            clipboard->setText(text);
            copied->setText(QStringLiteral("Copied"));
        }
    });
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    copy->setDefault(true);
    showInWindow(dialog);
}

namespace {

// Copies `source` over `target` through a temporary file beside it, so
// `target` is the old file or the whole copy, never half of one.
bool copyWhole(const QString& source, const QString& target) {
    QFile in(source);
    QSaveFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray chunk;
    // Reads 64 KiB at a time, so a large file is never held whole in memory. An empty chunk means
    // either the end or a read error, which is why in.error() is asked after the loop.
    while (!(chunk = in.read(1 << 16)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) {
            return false;
        }
    }
    // Only commit() puts the temporary file in the target's place. On the earlier returns `out` is
    // destroyed without it, and the target stays as it was.
    return in.error() == QFileDevice::NoError && out.commit();
}

}  // namespace

// The path and the text are taken by value because the coroutine still needs its own copies after
// a suspension, when the caller's may be gone.
QCoro::Task<void> shareFileBySaving(QWidget* context, std::filesystem::path file, QString text) {
    const QString source = QString::fromStdString(file.string());
    SaveFileRequest request;
    request.title = text;
    request.fileName = QString::fromStdString(file.filename().string());
    request.filter = QStringLiteral("JSON (*.json)");
    auto asking = askSavePath(context, std::move(request));
    const QString target = co_await asking;
    if (target.isEmpty()) {
        co_return;
    }
    auto copying = onWorker([source, target] { return copyWhole(source, target); });
    const bool copied = co_await copying;
    if (!copied) {
        throw std::runtime_error("The file could not be saved.");
    }
    co_return;
}

}  // namespace lumbrisk
