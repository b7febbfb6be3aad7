#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

// The small parts that the Stock page's files share: the fixed state colours
// and the label makers.
namespace lumbrisk::stock_view_parts {

// The fixed colours of the stock views' own dark panels, the same in both
// themes. The report rows take their state colours from the theme.
namespace palette {
inline const QColor lowFill(0x24, 0x1B, 0x0A);
inline const QColor lightText(0xF8, 0xFA, 0xFC);
inline const QColor lowClosing(0xFF, 0xD2, 0x7A);
inline const QColor pendingDark(0xFF, 0xC8, 0x57);
inline const QColor pendingLight(0x9A, 0x4D, 0x00);
inline const QColor pillText(0x24, 0x1B, 0x0A);
inline const QColor pillFill(0xFF, 0xD2, 0x7A);
inline const QColor counter(0x2E, 0x7D, 0x32);
inline const QColor godown(0xE8, 0x79, 0x22);
inline const QColor counterPanel(0x0D, 0x21, 0x18);
inline const QColor counterBorder(0x66, 0xBB, 0x6A);
inline const QColor amberPanel(0x24, 0x1B, 0x0A);
inline const QColor amberBorder(0xFF, 0xA7, 0x26);
inline const QColor green(0x86, 0xEF, 0xAC);
inline const QColor amber(0xFF, 0xD2, 0x7A);
inline const QColor owing(0xFF, 0xA3, 0xA3);
inline const QColor settled(0x7D, 0xD3, 0xA8);
}  // namespace palette

inline QString rgb(const QColor& colour) {
    return colour.name(QColor::HexRgb);
}

inline QLabel* label(const QString& text, const QString& objectName = {}) {
    auto* out = new QLabel(text);
    if (!objectName.isEmpty()) {
        out->setObjectName(objectName);
    }
    return out;
}

inline QLabel* boldLabel(const QString& text, const QString& objectName = {}) {
    QLabel* out = label(text, objectName);
    QFont font = out->font();
    font.setBold(true);
    out->setFont(font);
    return out;
}

}  // namespace lumbrisk::stock_view_parts
