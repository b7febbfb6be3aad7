#pragma once

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QWidget>

namespace lumbrisk {

// The bullet every hidden password or PIN character shows as.
inline constexpr char16_t kHiddenCharacter = u'\u2022';

// A labelled text field: the label above, an icon in front, an optional
// helper text below. The line edit carries `objectName`; the label carries
// `objectName` + "Label" and the helper `objectName` + "Helper".
class FormField : public QWidget {
    Q_OBJECT
public:
    FormField(const QString& objectName, const QString& label, const QString& glyph,
              QWidget* parent = nullptr);
    // A field kept secret is wiped as it goes.
    ~FormField() override;

    QLineEdit* edit() const { return _edit; }
    QLabel* label() const { return _label; }
    void setHelper(const QString& text);
    // A trailing eye button that asks for the hide flag to flip; the owner
    // applies the flag with setPasswordHidden. The field is kept secret.
    QAction* addPasswordToggle();
    // Holds a PIN or password: no undo, and its text is wiped when the
    // field goes (keepSecretField).
    void keepSecret();
    void setPasswordHidden(bool hidden);
    // Focuses the line edit once the current events are handled, so a
    // field enabled again in the same pass can take it.
    void focusSoon();

private:
    QLabel* _label;
    QLineEdit* _edit;
    QLabel* _helper = nullptr;
    QAction* _toggle = nullptr;
    bool _secret = false;
};

// A hidden, four-character PIN field with a lock icon, kept secret.
FormField* makePinField(const QString& objectName, const QString& label, const QString& hint);

// Focuses `widget` after the current events (a zero-time single shot), when
// it still exists then.
void focusSoon(QWidget* widget);

}  // namespace lumbrisk
