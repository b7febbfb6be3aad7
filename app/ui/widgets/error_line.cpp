/*
 * A word-wrapped label that starts hidden and takes its visibility from its text, so callers clear
 * it by passing an empty string.
 */
#include "ui/widgets/error_line.h"

#include "ui/widgets/theme.h"

namespace lumbrisk {

ErrorLine::ErrorLine(const QString& objectName, QWidget* parent) : QLabel(parent) {
    setObjectName(objectName);
    setWordWrap(true);
    setRole(this, "error");
    hide();
}

void ErrorLine::showError(const QString& text) {
    setText(text);
    setVisible(!text.isEmpty());
}

}  // namespace lumbrisk
