#pragma once

#include <QAction>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <coroutine>
#include <memory>
#include <optional>
#include <string>

namespace lumbrisk {

// The bullet every hidden password or PIN character shows as.
inline constexpr char16_t kHiddenCharacter = u'\u2022';

// A small line icon, so the screens need no image files: a named drawing
// ("store", "lock", "lockOpen", "shield", "shieldCheck", "eye", "eyeOff",
// "search", "key" and the business preset ids) or else the text glyph itself.
QIcon glyphIcon(const QString& glyph, const QColor& color = QColor(), int size = 18);

// UTF-8 text of a field, as typed or trimmed of Unicode white space.
std::string utf8(const QString& text);
std::string trimmedUtf8(const QString& text);
QString qtext(const std::string& text);

// A labelled text field: the label above, an icon in front, an optional
// helper text below. The line edit carries `objectName`; the label carries
// `objectName` + "Label" and the helper `objectName` + "Helper".
class FormField : public QWidget {
    Q_OBJECT
public:
    FormField(const QString& objectName, const QString& label, const QString& glyph,
              QWidget* parent = nullptr);

    QLineEdit* edit() const { return _edit; }
    QLabel* label() const { return _label; }
    void setHelper(const QString& text);
    // A trailing eye button that asks for the hide flag to flip; the owner
    // applies the flag with setHidden.
    QAction* addPasswordToggle();
    void setPasswordHidden(bool hidden);

private:
    QLabel* _label;
    QLineEdit* _edit;
    QLabel* _helper = nullptr;
    QAction* _toggle = nullptr;
};

// A hidden, four-character PIN field with a lock icon.
FormField* makePinField(const QString& objectName, const QString& label, const QString& hint);

// The red error line of a form; hidden while its text is empty.
class ErrorLine : public QLabel {
    Q_OBJECT
public:
    explicit ErrorLine(const QString& objectName, QWidget* parent = nullptr);
    void showError(const QString& text);
};

// Sets a main button's label, or "Please wait..." with a progress mark
// while busy (then it cannot be pressed).
void setBusyButton(QPushButton* button, bool busy, const QString& label,
                   const QString& busyLabel = QStringLiteral("Please wait..."));

// Awaits the end of a dialog: its result code, or nothing when the dialog
// was destroyed before it finished. Resumes from the event loop, never from
// inside the dialog's own signal or destructor.
class DialogFinished {
public:
    explicit DialogFinished(QDialog* dialog);

    bool await_ready() const noexcept { return _state->dialog.isNull(); }
    void await_suspend(std::coroutine_handle<> handle);
    std::optional<int> await_resume() const { return _state->result; }

private:
    struct State {
        QPointer<QDialog> dialog;
        std::unique_ptr<QObject> relay = std::make_unique<QObject>();
        std::coroutine_handle<> handle;
        std::optional<int> result;
        bool done = false;
        void finish(std::optional<int> value);
    };
    std::shared_ptr<State> _state;
};

// Awaits the destruction of an object; resumes from the event loop.
class ObjectDestroyed {
public:
    explicit ObjectDestroyed(QObject* object);

    bool await_ready() const noexcept { return _state->object.isNull(); }
    void await_suspend(std::coroutine_handle<> handle);
    void await_resume() const noexcept {}

private:
    struct State {
        QPointer<QObject> object;
        std::unique_ptr<QObject> relay = std::make_unique<QObject>();
    };
    std::shared_ptr<State> _state;
};

// The result code of `dialog` once it finishes, or nothing when it was
// destroyed first.
QCoro::Task<std::optional<int>> dialogFinished(QDialog* dialog);
// Completes once `object` has been destroyed.
QCoro::Task<void> objectDestroyed(QObject* object);

}  // namespace lumbrisk
