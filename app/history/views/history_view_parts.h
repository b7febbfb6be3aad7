#pragma once

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <cstdint>
#include <optional>

namespace lumbrisk {

// Small parts the history widgets share.

// A label found by its object name in tests and style sheets.
inline QLabel* historyLabel(const QString& text, const QString& name) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    return label;
}

// Draws the widget's text in a figure's own colour (0xRRGGBB), if it has one.
inline void historyTint(QWidget* widget, const std::optional<std::uint32_t>& colour) {
    if (colour) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgb(*colour));
        widget->setPalette(palette);
    }
}

}  // namespace lumbrisk
