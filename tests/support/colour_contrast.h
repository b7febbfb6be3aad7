#pragma once

#include <QColor>
#include <algorithm>
#include <cmath>

namespace lumbrisk {

// WCAG 2 relative luminance of an opaque colour.
inline double luminance(const QColor& color) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.red()) + 0.7152 * channel(color.green()) +
           0.0722 * channel(color.blue());
}

// WCAG 2 contrast ratio of two opaque colours, from 1 to 21.
inline double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace lumbrisk
