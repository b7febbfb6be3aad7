#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <string>

#include "support/colour_contrast.h"
#include "ui/widgets/theme.h"

namespace lumbrisk::testing {

// The contrast the strongest stroke of `icon` reaches on `fill`, each pixel
// taken as drawn over the fill.
inline double iconContrast(const QIcon& icon, const QColor& fill, const QSize& size = {18, 18}) {
    const QImage image = icon.pixmap(size).toImage();
    double best = 1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QColor pixel = image.pixelColor(x, y);
            const int alpha = pixel.alpha();
            pixel.setAlpha(255);
            best = std::max(best, contrast(over(pixel, alpha, fill), fill));
        }
    }
    return best;
}

// The colour most of `area` of `image` is painted in.
inline QColor mostUsedColour(const QImage& image, const QRect& area) {
    QHash<QRgb, int> counts;
    QRgb best = 0;
    int bestCount = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y) | 0xFF000000u;
            if (const int count = ++counts[pixel]; count > bestCount) {
                bestCount = count;
                best = pixel;
            }
        }
    }
    return QColor::fromRgb(best);
}

// Every shown, enabled button under `root` that carries a glyph draws it at
// 3:1 or more on the button's own fill, as rendered. Gives how many it saw.
inline int expectButtonGlyphsRead(QWidget* root, const std::string& when) {
    const QImage image = root->grab().toImage();
    int checked = 0;
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || !button->isEnabled() || button->icon().isNull()) {
            continue;
        }
        const QRect area =
            QRect(button->mapTo(root, QPoint(4, 4)), button->size() - QSize(8, 8)) & image.rect();
        if (area.width() < 4 || area.height() < 4) {
            continue;
        }
        const QColor fill = mostUsedColour(image, area);
        ++checked;
        EXPECT_GE(iconContrast(button->icon(), fill, button->iconSize()), 3.0)
            << when << ": " << button->objectName().toStdString() << " \""
            << button->text().toStdString() << "\" on " << fill.name().toStdString();
    }
    return checked;
}

}  // namespace lumbrisk::testing
