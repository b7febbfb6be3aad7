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
#include "ui/dialog_awaiters.h"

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

}  // namespace lumbrisk
