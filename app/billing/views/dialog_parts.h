#pragma once

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QString>

#include "ui/widgets/control_text.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

// The small parts the counter's dialogs are made of. Buttons never take
// Enter as a default: each dialog decides what its keys do.
inline QPushButton* dialogButton(const QString& objectName, const QString& text,
                                 bool primary = false) {
    auto* button = new QPushButton(controlText(text));
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    button->setDefault(false);
    if (primary) {
        setRole(button, "primary");
    }
    return button;
}

inline QLabel* dialogLabel(const QString& objectName, const QString& text,
                           const char* role = nullptr) {
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    if (role != nullptr) {
        setRole(label, role);
    }
    return label;
}

inline QLabel* boldDialogLabel(const QString& objectName, const QString& text) {
    QLabel* label = dialogLabel(objectName, text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace lumbrisk
