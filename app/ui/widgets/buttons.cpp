/*
 * Makes and updates push buttons whose labels pass through controlText(), so callers give plain
 * text with single "&" signs. The object name and role are set at creation, and the new button has
 * no parent until the caller places it.
 */
#include "ui/widgets/buttons.h"

#include "ui/widgets/control_text.h"
#include "ui/widgets/glyph_icon.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

void setBusyButton(QPushButton* button, bool busy, const QString& label, const QString& busyLabel) {
    button->setEnabled(!busy);
    // The button does not remember its normal label, so the caller passes it again when the work
    // ends.
    setControlText(button, busy ? QStringLiteral("\u25CC ") + busyLabel : label);
}

QPushButton* makePrimaryButton(const QString& objectName, const QString& label, int height,
                               bool withArrow) {
    auto* button = new QPushButton(controlText(label));
    button->setObjectName(objectName);
    setRole(button, "primary");
    button->setMinimumHeight(height);
    button->setAutoDefault(true);
    if (withArrow) {
        // With an arrow the height is exact; without one it is only a minimum.
        button->setFixedHeight(height);
        button->setIcon(glyphIcon(QStringLiteral("\u2192"), currentTheme().onPrimary));
    }
    return button;
}

QPushButton* makeLinkButton(const QString& objectName, const QString& text) {
    auto* button = new QPushButton(controlText(text));
    button->setObjectName(objectName);
    setRole(button, "link");
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace lumbrisk
