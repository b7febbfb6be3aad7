#pragma once

#include <QPushButton>
#include <QString>

namespace lumbrisk {

// Sets a main button's label, or "Please wait..." with a progress mark
// while busy (then it cannot be pressed).
void setBusyButton(QPushButton* button, bool busy, const QString& label,
                   const QString& busyLabel = QStringLiteral("Please wait..."));

// A full-width main button in the primary colour: `height` high, an arrow
// icon before the label when `withArrow`. Focused, it takes Enter as well as
// Space, on a screen as in a dialog.
QPushButton* makePrimaryButton(const QString& objectName, const QString& label, int height,
                               bool withArrow);

// A text button drawn as an inline link.
QPushButton* makeLinkButton(const QString& objectName, const QString& text);

}  // namespace lumbrisk
