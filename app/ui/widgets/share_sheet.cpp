#include "ui/widgets/share_sheet.h"

#include "ui/widgets/dialogs.h"
#include "ui/widgets/key_questions.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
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
    QObject::connect(copy, &QPushButton::clicked, dialog, [text, copied] {
        if (QClipboard* clipboard = QApplication::clipboard()) {
            clipboard->setText(text);
            copied->setText(QStringLiteral("Copied"));
        }
    });
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    copy->setDefault(true);
    showKeepingKeys(dialog);
}

QCoro::Task<void> shareFileBySaving(QWidget* context, std::filesystem::path file, QString text) {
    const QString source = QString::fromStdString(file.string());
    auto asking = askSaveFileName(context, text, QString::fromStdString(file.filename().string()),
                                  QStringLiteral("JSON (*.json)"));
    const QString target = co_await asking;
    if (target.isEmpty()) {
        co_return;
    }
    if (QFile::exists(target)) {
        QFile::remove(target);
    }
    if (!QFile::copy(source, target)) {
        throw std::runtime_error("The file could not be saved.");
    }
    co_return;
}

}  // namespace lumbrisk
