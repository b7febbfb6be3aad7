/*
 * Joins a warning icon and an ErrorLine in one row; one text drives both the line and the frame,
 * so an empty text hides the whole box instead of leaving an empty frame.
 */
#include "ui/widgets/error_box.h"

#include <QHBoxLayout>
#include <QLabel>

#include "ui/widgets/error_line.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

ErrorBox::ErrorBox(const QString& objectName, QWidget* parent) : QFrame(parent) {
    setObjectName(objectName + QStringLiteral("Box"));
    setRole(this, "errorBox");
    auto* layout = new QHBoxLayout(this);
    auto* icon = new QLabel(QStringLiteral("\u26A0"));
    _line = new ErrorLine(objectName);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(_line, 1);
    hide();
}

void ErrorBox::showError(const QString& text) {
    _line->showError(text);
    setVisible(!text.isEmpty());
}

}  // namespace lumbrisk
