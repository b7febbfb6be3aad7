/*
 * Doubles each "&" on the way to a control; a null control is skipped.
 */
#include "ui/widgets/control_text.h"

#include <QAbstractButton>
#include <QAction>

namespace lumbrisk {

QString controlText(const QString& text) {
    QString doubled = text;
    // Not to be applied twice: "A & B" becomes "A && B", then four signs.
    return doubled.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void setControlText(QAbstractButton* button, const QString& text) {
    if (button) {
        button->setText(controlText(text));
    }
}

void setControlText(QAction* action, const QString& text) {
    if (action) {
        action->setText(controlText(text));
    }
}

}  // namespace lumbrisk
