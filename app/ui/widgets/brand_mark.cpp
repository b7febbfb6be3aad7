/*
 * Paints the badge once, in the theme current at the call, and returns it in a label without a
 * parent, which the caller must place or delete.
 */
#include "ui/widgets/brand_mark.h"

#include <QPainter>
#include <QPixmap>

#include "ui/widgets/theme.h"

namespace lumbrisk {

QLabel* makeBrandMark(const QString& objectName, int side) {
    const ThemeColors& colors = currentTheme();
    // Twice the pixels at ratio 2 keeps the edges sharp: a side of 40 gives 80 x 80 pixels, still
    // drawn in 40 x 40 units.
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2.0);
    // A new pixmap's pixels are undefined, and the circle leaves the corners uncovered.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.brand);
    painter.drawEllipse(0, 0, side, side);
    painter.setPen(colors.onBrand);
    QFont font = painter.font();
    font.setPixelSize(side / 2);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, side, side), Qt::AlignCenter, QStringLiteral("L"));
    painter.end();
    auto* label = new QLabel;
    label->setObjectName(objectName);
    label->setPixmap(pixmap);
    label->setAccessibleName(QStringLiteral("Lumbrisk logo"));
    label->setFixedSize(side, side);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace lumbrisk
