#include "ui/widgets/secret_field.h"

#include <QAction>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>
#include <QValidator>

#include "ui/base/secret_qt_text.h"

namespace lumbrisk {
namespace {

// Eats the undo and redo keys of the field it sits on.
class SecretFieldUndoBlock : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
                event->accept();
                return event->type() == QEvent::KeyPress;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

constexpr const char* kSecretFieldProperty = "secretField";

// Room for any PIN or password typed: the field's text grows in place,
// never leaving a shorter copy behind in a block let go.
constexpr qsizetype kSecretRoom = 128;

QString roomForSecret() {
    QString room;
    room.reserve(kSecretRoom);
    return room;
}

// At least this many entries of the field's undo history are overwritten:
// a PIN or password typed with corrections stays well under it.
constexpr int kHistoryOverwrite = 256;

}  // namespace

void keepSecretField(QLineEdit* edit) {
    edit->setInputMethodHints(edit->inputMethodHints() | Qt::ImhSensitiveData |
                              Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    edit->setProperty(kSecretFieldProperty, true);
    if (edit->text().isEmpty()) {
        edit->setText(roomForSecret());
    }
    edit->installEventFilter(new SecretFieldUndoBlock(edit));
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(edit, &QLineEdit::customContextMenuRequested, edit, [edit](const QPoint& at) {
        QMenu* menu = secretFieldMenu(edit);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(edit->mapToGlobal(at));
    });
}

QMenu* secretFieldMenu(QLineEdit* edit) {
    QMenu* menu = edit->createStandardContextMenu();
    // Known by their text (the shortcut follows a tab), as Qt names them.
    const QString undo = QLineEdit::tr("&Undo");
    const QString redo = QLineEdit::tr("&Redo");
    for (QAction* action : menu->actions()) {
        const QString name = action->text().section(QLatin1Char('\t'), 0, 0);
        if (name == undo || name == redo) {
            menu->removeAction(action);
            delete action;
        }
    }
    return menu;
}

void wipeSecretField(QLineEdit* edit) {
    if (!edit) {
        return;
    }
    const QSignalBlocker quiet(edit);
    // The field's text shares its storage with the copy it hands out.
    QString held = edit->text();
    const auto typed = static_cast<int>(held.capacity());
    wipeSecret(held);
    if (edit->inputMask().isEmpty()) {
        // The undo history keeps each typed character and, when emptied,
        // keeps its storage: fill the same slots with zeros, then empty it.
        const QPointer<const QValidator> validator = edit->validator();
        const int maxLength = edit->maxLength();
        edit->setValidator(nullptr);
        edit->setMaxLength(32767);
        edit->setText(QString());
        const int overwrite = kHistoryOverwrite + 8 * typed;
        edit->insert(QString(overwrite, QLatin1Char('0')));
        edit->setText(QString());
        edit->setMaxLength(maxLength);
        edit->setValidator(validator.data());
    }
    edit->setText(roomForSecret());
}

void wipeSecretFieldsWhenFinished(QDialog* dialog) {
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog] {
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
            if (edit->property(kSecretFieldProperty).toBool()) {
                wipeSecretField(edit);
            }
        }
    });
}

void syncSecretField(QLineEdit* edit, const QString& text) {
    if (edit->text() == text) {
        return;
    }
    if (!edit->text().isEmpty()) {
        wipeSecretField(edit);
    }
    if (!text.isEmpty()) {
        edit->setText(text);
    }
}

}  // namespace lumbrisk
