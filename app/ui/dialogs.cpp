/*
 * Asks a yes-or-no question in a modal dialog that the caller awaits, shows brief messages at the
 * bottom of a window, and chooses where a save dialog starts.
 */
#include "ui/dialogs.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/dialog_awaiters.h"

namespace lumbrisk {

QCoro::Task<bool> showConfirmDialog(QWidget* parent, QString title, QString text,
                                    QString cancelLabel, QString confirmLabel) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("confirmDialog"));
    // The dialog deletes itself once closed, so the answer is taken from the awaited result and
    // never from the dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    auto* textLabel = new QLabel(text);
    textLabel->setObjectName(QStringLiteral("dialogText"));
    textLabel->setWordWrap(true);
    layout->addWidget(titleLabel);
    layout->addWidget(textLabel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(cancelLabel);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* confirm = new QPushButton(confirmLabel);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->setModal(true);
    dialog->open();
    // A dialog destroyed with its parent answers no.
    auto finished = dialogFinished(dialog);
    const std::optional<int> result = co_await finished;
    // An empty result equals no code, so a destroyed dialog counts as a refusal, just like Cancel.
    co_return result == QDialog::Accepted;
}

void showSnackBar(QWidget* anyWidgetOfWindow, const QString& text, int milliseconds) {
    if (!anyWidgetOfWindow) {
        return;
    }
    QWidget* window = anyWidgetOfWindow->window();
    if (auto* old =
            window->findChild<QLabel*>(QStringLiteral("snackBar"), Qt::FindDirectChildrenOnly)) {
        // Deletion waits for the event loop. Clearing the name at once keeps a later call from
        // finding this old bar instead of the new one.
        old->deleteLater();
        old->setObjectName(QString());
    }
    auto* bar = new QLabel(text, window);
    bar->setObjectName(QStringLiteral("snackBar"));
    bar->setWordWrap(true);
    // Leaves 16 pixels on each side within limits: a window 400 wide gives 368, one 1000 wide
    // gives 560, and one 100 wide gives 120.
    const int width = qMin(window->width() - 32, 560);
    bar->setFixedWidth(qMax(width, 120));
    // The height depends on how the text wraps at the fixed width, and the position below needs
    // that height.
    bar->adjustSize();
    bar->move((window->width() - bar->width()) / 2, window->height() - bar->height() - 16);
    bar->show();
    bar->raise();
    // The bar's own named timer, so a test can step it.
    auto* timer = new QTimer(bar);
    timer->setObjectName(QStringLiteral("snackBarTimer"));
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, bar, &QObject::deleteLater);
    timer->start(milliseconds);
}

QString saveDialogStartPath(const QString& fileName) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The reported documents folder may be empty or not exist on disk; the home folder is used
    // then.
    const QString folder =
        !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
    return QDir(folder).filePath(fileName);
}

}  // namespace lumbrisk
