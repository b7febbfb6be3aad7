#include "ui/widgets/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "ui/widgets/control_text.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/dialog_layer.h"

namespace lumbrisk {

namespace {

constexpr const char* kKeepClearProperty = "keepClearOfMessages";
constexpr const char* kMessageRoomProperty = "roomForMessage";

// A message over a dialog stands in room the dialog makes below its own
// content, so the question, its text and its buttons stay readable and
// reachable while the message shows. The room goes with the last message.
void makeRoomForMessage(QDialog* dialog, QLabel* bar) {
    QLayout* layout = dialog->layout();
    if (!layout) {
        return;
    }
    QMargins margins = layout->contentsMargins();
    const QVariant kept = dialog->property(kMessageRoomProperty);
    const int bottom = kept.isValid() ? kept.toInt() : margins.bottom();
    dialog->setProperty(kMessageRoomProperty, bottom);
    // The dialog grows by the room, so its own parts keep their sizes.
    const int grown = bottom + bar->height() + 16 - margins.bottom();
    margins.setBottom(bottom + bar->height() + 16);
    layout->setContentsMargins(margins);
    dialog->resize(dialog->width(), dialog->height() + grown);
    QObject::connect(bar, &QObject::destroyed, dialog, [dialog, bottom] {
        if (dialog->findChild<QLabel*>(QStringLiteral("snackBar"), Qt::FindDirectChildrenOnly) ||
            !dialog->layout()) {
            return;
        }
        QMargins back = dialog->layout()->contentsMargins();
        const int room = back.bottom() - bottom;
        back.setBottom(bottom);
        dialog->layout()->setContentsMargins(back);
        dialog->resize(dialog->width(), dialog->height() - room);
        dialog->setProperty(kMessageRoomProperty, QVariant());
    });
}

// Keeps a message where it stands as what it is shown over changes size (a
// dialog growing with its content, a window resized): at the bottom, in the
// room made for it below a dialog's buttons. It follows the message to the
// window it is handed to when its dialog closes.
class MessageKeptInPlace final : public QObject {
public:
    MessageKeptInPlace(QWidget* message, std::function<void()> position)
        : QObject(message), _message(message), _position(std::move(position)) {
        message->installEventFilter(this);
        _watch(message->parentWidget());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _message && event->type() == QEvent::ParentChange) {
            _watch(_message->parentWidget());
        } else if (watched == _over && event->type() == QEvent::Resize) {
            _position();
        }
        return false;
    }

private:
    void _watch(QWidget* over) {
        if (_over) {
            _over->removeEventFilter(this);
        }
        _over = over;
        if (_over) {
            _over->installEventFilter(this);
        }
    }

    QWidget* _message;
    QPointer<QWidget> _over;
    std::function<void()> _position;
};

}  // namespace

QCoro::Task<bool> showConfirmDialog(QWidget* parent, QString title, QString text,
                                    QString cancelLabel, QString confirmLabel) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("confirmDialog"));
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
    // As wide as its title and its text need, up to a comfortable line: a
    // wrapped label alone gives a narrow dialog that splits a short question
    // and its amount over several lines.
    titleLabel->ensurePolished();
    textLabel->ensurePolished();
    textLabel->setMinimumWidth(qMin(qMax(QFontMetrics(titleLabel->font()).horizontalAdvance(title),
                                         QFontMetrics(textLabel->font()).horizontalAdvance(text)) +
                                        2,
                                    440));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(controlText(cancelLabel));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* confirm = new QPushButton(controlText(confirmLabel));
    confirm->setObjectName(QStringLiteral("confirmButton"));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    showInWindow(dialog);
    // A dialog destroyed with its parent answers no.
    auto finished = dialogFinished(dialog);
    const std::optional<int> result = co_await finished;
    co_return result == QDialog::Accepted;
}

void keepClearOfMessages(QWidget* widget) {
    if (widget) {
        widget->setProperty(kKeepClearProperty, true);
    }
}

void showSnackBar(QWidget* anyWidgetOfWindow, const QString& text, int milliseconds) {
    if (!anyWidgetOfWindow) {
        return;
    }
    QWidget* window = messageWindowFor(anyWidgetOfWindow);
    // One at a time: the one showing may be on another window.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // Over the window itself, or over a dialog drawn in it.
        for (QLabel* old : top->findChildren<QLabel*>(QStringLiteral("snackBar"))) {
            old->deleteLater();
            old->setObjectName(QString());
        }
    }
    auto* bar = new QLabel(text, window);
    bar->setObjectName(QStringLiteral("snackBar"));
    bar->setWordWrap(true);
    const auto position = [bar] {
        QWidget* over = bar->parentWidget();
        QRect spot((over->width() - bar->width()) / 2, over->height() - bar->height() - 16,
                   bar->width(), bar->height());
        // Above the controls that must stay in sight (the bill's actions),
        // so they can be read and pressed while the message shows.
        for (const QWidget* kept : over->findChildren<QWidget*>()) {
            if (!kept->property(kKeepClearProperty).toBool() || !kept->isVisible()) {
                continue;
            }
            const QRect area(kept->mapTo(over, QPoint(0, 0)), kept->size());
            if (area.intersects(spot)) {
                spot.moveBottom(area.top() - 8);
            }
        }
        bar->move(spot.left(), qMax(8, spot.top()));
    };
    const auto place = [bar, position] {
        QWidget* over = bar->parentWidget();
        const int width = qMin(over->width() - 32, 560);
        bar->setFixedWidth(qMax(width, 120));
        bar->adjustSize();
        if (auto* dialog = qobject_cast<QDialog*>(over)) {
            makeRoomForMessage(dialog, bar);
        }
        position();
    };
    place();
    new MessageKeptInPlace(bar, position);
    bar->show();
    bar->raise();
    keepMessageWhenDialogCloses(bar, layerOf(anyWidgetOfWindow), place);
    // The bar's own named timer, so a test can step it.
    auto* timer = new QTimer(bar);
    timer->setObjectName(QStringLiteral("snackBarTimer"));
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, bar, &QObject::deleteLater);
    timer->start(milliseconds);
}

void keepMessageWhenDialogCloses(QWidget* message, QWidget* home, std::function<void()> place) {
    auto* dialog = message ? qobject_cast<QDialog*>(message->parentWidget()) : nullptr;
    if (!dialog || !home || dialog == home) {
        return;
    }
    // On the dialog's answer, not on its hiding: a dialog destroyed with its
    // window has nowhere to hand the message to.
    QPointer<QWidget> target(home);
    QObject::connect(dialog, &QDialog::finished, message,
                     [message, target, place = std::move(place)] {
                         if (!target || message->isHidden()) {
                             return;
                         }
                         message->setParent(target);
                         if (place) {
                             place();
                         }
                         message->show();
                         message->raise();
                     });
}

QWidget* messageWindowFor(QWidget* anyWidgetOfWindow) {
    if (QWidget* answered = dialogAnsweringOver(anyWidgetOfWindow)) {
        return answered;
    }
    return anyWidgetOfWindow ? layerOf(anyWidgetOfWindow) : nullptr;
}

QWidget* dialogParentFor(QWidget* screen) {
    if (!screen) {
        return nullptr;
    }
    QWidget* modal = dialogAnsweringOver(screen);
    if (!modal || modal == layerOf(screen)) {
        return screen;
    }
    // Only a dialog of this screen's window: one over another window is not
    // the one that asked.
    return modal->window() == screen->window() ? modal : screen;
}

namespace {

// The folder of the last file chosen in a file dialog; a setting of the
// user's session, kept only while the program runs.
QString& lastChosenFolder() {
    static QString folder;
    return folder;
}

}  // namespace

QString fileDialogFolder() {
    const QString last = lastChosenFolder();
    if (!last.isEmpty() && QFileInfo(last).isDir()) {
        return last;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void rememberFileDialogChoice(const QString& chosenFile) {
    if (!chosenFile.isEmpty()) {
        lastChosenFolder() = QFileInfo(chosenFile).absolutePath();
    }
}

QString saveDialogStartPath(const QString& fileName) {
    return QDir(fileDialogFolder()).filePath(fileName);
}

void startInFileDialogFolder(QFileDialog* dialog) {
    if (!dialog) {
        return;
    }
    dialog->setDirectory(fileDialogFolder());
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [](const QStringList& files) {
        if (!files.isEmpty()) {
            rememberFileDialogChoice(files.constFirst());
        }
    });
}

QCoro::Task<QString> askFile(QFileDialog* dialog, QString start) {
    startInFileDialogFolder(dialog);
    if (!start.isEmpty()) {
        dialog->selectFile(start);
    }
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Read at the moment of the choice: the dialog is gone by the time
    // this resumes.
    auto chosen = std::make_shared<QString>();
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [chosen](const QString& file) { *chosen = file; });
    showInWindow(dialog);
    auto finished = dialogFinished(dialog);
    const std::optional<int> result = co_await finished;
    QString path = result == QDialog::Accepted ? *chosen : QString();
    co_return path;
}

QCoro::Task<QString> askOpenFileName(QWidget* parent, QString title, QString filter) {
    auto* dialog = new QFileDialog(parent, title, QString(), filter);
    dialog->setObjectName(QStringLiteral("openFileDialog"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    auto asking = askFile(dialog, QString());
    QString path = co_await asking;
    co_return path;
}

QCoro::Task<bool> askReplaceFile(QWidget* parent, QString path) {
    auto asking =
        showConfirmDialog(parent, QStringLiteral("Replace file?"),
                          path + QStringLiteral(" already exists. Do you want to replace it?"),
                          QStringLiteral("Cancel"), QStringLiteral("Replace"));
    const bool replace = co_await asking;
    co_return replace;
}

QCoro::Task<QString> askSavePath(QWidget* parent, SaveFileRequest request) {
    // Nothing of the caller is used after a wait but what it handed over.
    const QPointer<QWidget> owner(parent);
    QString start = saveDialogStartPath(request.fileName);
    for (;;) {
        if (!owner) {
            co_return QString();
        }
        auto* dialog = new QFileDialog(owner, request.title, QString(), request.filter);
        dialog->setObjectName(request.objectName);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
        if (!request.defaultSuffix.isEmpty()) {
            dialog->setDefaultSuffix(request.defaultSuffix);
        }
        auto choosing = askFile(dialog, start);
        const QString chosen = co_await choosing;
        if (chosen.isEmpty() || !owner) {
            co_return QString();
        }
        const QString written = request.writes ? request.writes(chosen) : chosen;
        if (written.isEmpty() || !QFileInfo::exists(written)) {
            co_return chosen;
        }
        auto asking = askReplaceFile(owner, written);
        const bool replace = co_await asking;
        if (!owner) {
            co_return QString();
        }
        if (replace) {
            co_return chosen;
        }
        start = written;
    }
}

}  // namespace lumbrisk
