/*
 * Holds the small parts the setup and PIN forms are built from: glyph icons, text conversion,
 * labelled fields, an error line and a busy button. It also holds two awaiters that let a
 * coroutine wait for a dialog to finish or an object to be destroyed. Each awaiter connects the
 * signal to a relay object with a queued connection, so the coroutine resumes from the event loop
 * and not inside the code that emitted the signal.
 */
#include "startup/form_parts.h"

#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "core/text.h"

namespace lumbrisk {

// Draws the glyph as text on a pixmap of twice the size with a pixel ratio of 2. The default size
// 18 gives 36 by 36 real pixels, painted in 18 by 18 coordinates with a 16 pixel font.
QIcon glyphIcon(const QString& glyph, const QColor& color, int size) {
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = painter.font();
    font.setPixelSize(size - 2);
    painter.setFont(font);
    painter.setPen(color.isValid() ? color : QColor(0x9A, 0xA8, 0xA4));
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, glyph);
    // The painter has to let go of the pixmap before the icon takes its copy.
    painter.end();
    return QIcon(pixmap);
}

// Keeps outer spaces, which matter in a password; the trimmed form below suits PINs.
std::string utf8(const QString& text) { return text.toStdString(); }

std::string trimmedUtf8(const QString& text) { return trim(text.toStdString()); }

QString qtext(const std::string& text) { return QString::fromStdString(text); }

FormField::FormField(const QString& objectName, const QString& label, const QString& glyph,
                     QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    _label = new QLabel(label);
    _label->setObjectName(objectName + QStringLiteral("Label"));
    _label->setStyleSheet(QStringLiteral("font-size: 12px;"));
    _edit = new QLineEdit;
    _edit->setObjectName(objectName);
    _edit->setAccessibleName(label);
    _edit->addAction(glyphIcon(glyph), QLineEdit::LeadingPosition);
    // The password character is a bullet on every platform style.
    _edit->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    _label->setBuddy(_edit);
    layout->addWidget(_label);
    layout->addWidget(_edit);
}

// The label is made on the first call and added below the edit; later calls only change its text.
void FormField::setHelper(const QString& text) {
    if (!_helper) {
        _helper = new QLabel;
        _helper->setObjectName(_edit->objectName() + QStringLiteral("Helper"));
        _helper->setWordWrap(true);
        _helper->setStyleSheet(QStringLiteral("font-size: 11px;"));
        layout()->addWidget(_helper);
    }
    _helper->setText(text);
}

QAction* FormField::addPasswordToggle() {
    _toggle = _edit->addAction(QIcon(), QLineEdit::TrailingPosition);
    _toggle->setObjectName(_edit->objectName() + QStringLiteral("Toggle"));
    // Gives the new action its icon and text, and starts the field hidden.
    setPasswordHidden(true);
    return _toggle;
}

void FormField::setPasswordHidden(bool hidden) {
    _edit->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    if (_toggle) {
        // The open eye offers to show; the crossed eye offers to hide.
        _toggle->setIcon(glyphIcon(hidden ? QStringLiteral("\U0001F441") : QStringLiteral("\u2298")));
        _toggle->setToolTip(hidden ? QStringLiteral("Show password")
                                   : QStringLiteral("Hide password"));
        _toggle->setText(_toggle->toolTip());
    }
}

// The length limit stops a fifth character, but the input hints only guide on-screen keyboards.
// Letters can still be typed, so the caller has to test the format.
FormField* makePinField(const QString& objectName, const QString& label, const QString& hint) {
    auto* field = new FormField(objectName, label, QStringLiteral("\U0001F512"));
    QLineEdit* edit = field->edit();
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(4);
    edit->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    if (!hint.isEmpty()) {
        edit->setPlaceholderText(hint);
    }
    return field;
}

ErrorLine::ErrorLine(const QString& objectName, QWidget* parent) : QLabel(parent) {
    setObjectName(objectName);
    setWordWrap(true);
    setStyleSheet(QStringLiteral("color: #D8452F;"));
    hide();
}

void ErrorLine::showError(const QString& text) {
    setText(text);
    setVisible(!text.isEmpty());
}

void setBusyButton(QPushButton* button, bool busy, const QString& label,
                   const QString& busyLabel) {
    // This also enables the button when not busy. A caller that wants it off for another reason
    // must disable it after this call.
    button->setEnabled(!busy);
    // With an empty busy label only the progress mark is shown.
    button->setText(busy ? QStringLiteral("\u25CC ") + busyLabel : label);
}

DialogFinished::DialogFinished(QDialog* dialog) : _state(std::make_shared<State>()) {
    _state->dialog = dialog;
}

void DialogFinished::await_suspend(std::coroutine_handle<> handle) {
    _state->handle = handle;
    // The slots hold the state weakly, so a signal that arrives after the waiting coroutine has
    // gone finds nothing to resume.
    const std::weak_ptr<State> weak = _state;
    QObject::connect(
        _state->dialog, &QDialog::finished, _state->relay.get(),
        [weak](int result) {
            if (const auto state = weak.lock()) {
                state->finish(result);
            }
        },
        Qt::QueuedConnection);
    // Covers a dialog deleted without finishing, which would otherwise leave the coroutine
    // waiting; it resumes with no result.
    QObject::connect(
        _state->dialog, &QObject::destroyed, _state->relay.get(),
        [weak] {
            if (const auto state = weak.lock()) {
                state->finish(std::nullopt);
            }
        },
        Qt::QueuedConnection);
}

void DialogFinished::State::finish(std::optional<int> value) {
    // A dialog that deletes itself on closing sends both signals. The first one wins, and a second
    // resume of the same handle would be undefined.
    if (done) {
        return;
    }
    done = true;
    result = value;
    // This runs inside the relay's own slot: the relay goes later, not now.
    relay.release()->deleteLater();
    // Resuming may end this state's life; nothing of it is touched afterwards.
    handle.resume();
}

ObjectDestroyed::ObjectDestroyed(QObject* object) : _state(std::make_shared<State>()) {
    _state->object = object;
}

void ObjectDestroyed::await_suspend(std::coroutine_handle<> handle) {
    const std::weak_ptr<State> weak = _state;
    QObject::connect(
        _state->object, &QObject::destroyed, _state->relay.get(),
        [weak, handle] {
            const auto state = weak.lock();
            // The released relay doubles as the mark that the coroutine was already resumed.
            if (!state || !state->relay) {
                return;
            }
            state->relay.release()->deleteLater();
            handle.resume();
        },
        Qt::QueuedConnection);
}

QCoro::Task<std::optional<int>> dialogFinished(QDialog* dialog) {
    // The awaiter lives in this coroutine's frame, which keeps its state alive for the whole wait.
    DialogFinished finished(dialog);
    co_return co_await finished;
}

QCoro::Task<void> objectDestroyed(QObject* object) {
    ObjectDestroyed destroyed(object);
    co_await destroyed;
}

}  // namespace lumbrisk
