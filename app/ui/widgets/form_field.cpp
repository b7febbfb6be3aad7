/*
 * Builds a labelled line edit with an icon and, on request, a helper text, an eye button and the
 * handling of secret text. The label and line edit exist from the start; the helper and the eye
 * stay null until asked for, so code that touches them checks first. One flag ties the secret
 * handling together: setting it prepares the line edit, and the destructor wipes the text only
 * when it is set.
 */
#include "ui/widgets/form_field.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/widgets/glyph_icon.h"
#include "ui/widgets/secret_field.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

FormField::FormField(const QString& objectName, const QString& label, const QString& glyph,
                     QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    _label = new QLabel(label);
    _label->setObjectName(objectName + QStringLiteral("Label"));
    setRole(_label, "fieldLabel");
    _edit = new QLineEdit;
    _edit->setObjectName(objectName);
    _edit->setAccessibleName(label);
    _edit->addAction(glyphIcon(glyph), QLineEdit::LeadingPosition);
    // The password character is a bullet on every platform style.
    _edit->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    _label->setBuddy(_edit);
    // The field passes the focus on to its line edit.
    setFocusProxy(_edit);
    layout->addWidget(_label);
    layout->addWidget(_edit);
}

FormField::~FormField() {
    // Done here because the line edit is a child: QWidget's own destructor deletes it only after
    // this body has run.
    if (_secret) {
        wipeSecretField(_edit);
    }
}

void FormField::keepSecret() {
    // addPasswordToggle and the owner may both ask for this; the flag lets the line edit be
    // prepared once.
    if (!_secret) {
        _secret = true;
        keepSecretField(_edit);
    }
}

void FormField::setHelper(const QString& text) {
    if (!_helper) {
        _helper = new QLabel;
        _helper->setObjectName(_edit->objectName() + QStringLiteral("Helper"));
        _helper->setWordWrap(true);
        setRole(_helper, "helper");
        layout()->addWidget(_helper);
    }
    _helper->setText(text);
}

QAction* FormField::addPasswordToggle() {
    _toggle = _edit->addAction(QIcon(), QLineEdit::TrailingPosition);
    _toggle->setObjectName(_edit->objectName() + QStringLiteral("Toggle"));
    keepSecret();
    // Needs _toggle set already: this call gives the action, made with an empty icon, its eye and
    // its text.
    setPasswordHidden(true);
    return _toggle;
}

void FormField::setPasswordHidden(bool hidden) {
    _edit->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    if (_toggle) {
        // The open eye offers to show; the crossed eye offers to hide.
        _toggle->setIcon(glyphIcon(hidden ? QStringLiteral("eye") : QStringLiteral("eyeOff")));
        _toggle->setToolTip(hidden ? QStringLiteral("Show password")
                                   : QStringLiteral("Hide password"));
        _toggle->setText(_toggle->toolTip());
    }
}

void FormField::focusSoon() {
    // Qualified, since the member of the same name hides the free function here.
    lumbrisk::focusSoon(_edit);
}

FormField* makePinField(const QString& objectName, const QString& label, const QString& hint) {
    auto* field = new FormField(objectName, label, QStringLiteral("lock"));
    field->keepSecret();
    QLineEdit* edit = field->edit();
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(4);
    edit->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    if (!hint.isEmpty()) {
        edit->setPlaceholderText(hint);
    }
    return field;
}

void focusSoon(QWidget* widget) {
    // The widget is also the timer's context, so the call is dropped if it goes first. Whether it
    // is enabled is asked when the timer fires, not now.
    QTimer::singleShot(0, widget, [guard = QPointer<QWidget>(widget)] {
        if (guard && guard->isEnabled()) {
            guard->setFocus(Qt::OtherFocusReason);
        }
    });
}

}  // namespace lumbrisk
