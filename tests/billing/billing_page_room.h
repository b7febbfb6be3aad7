#pragma once

#include <QRect>
#include <QScrollArea>
#include <QWidget>
#include <vector>

#include "billing/page/views/billing_page.h"
#include "billing/views/slot_boards.h"

namespace lumbrisk::testing {

// What of the Billing page a cashier reads as used: the entry card, the
// purchase details, the bill's panel or list (its room below the lines is
// room for the lines), the checkout bar, and the slot board down to its last
// tile (a board drawn taller than its tiles is empty below them). Each as
// far as the page shows it, in the page's own coordinates.
inline std::vector<QRect> usedPartsOf(const BillingPage& page) {
    const auto shown = [&page](const QWidget* widget) {
        QRect rect(widget->mapTo(&page, QPoint(0, 0)), widget->size());
        for (const QWidget* up = widget->parentWidget(); up && up != &page;
             up = up->parentWidget()) {
            if (const auto* area = qobject_cast<const QAbstractScrollArea*>(up)) {
                rect &=
                    QRect(area->viewport()->mapTo(&page, QPoint(0, 0)), area->viewport()->size());
            }
        }
        return rect & page.rect();
    };
    std::vector<QRect> used;
    for (const char* name :
         {"billEntryCard", "purchaseSlotView", "desktopCurrentBillPanel", "currentBillList",
          "checkoutBar", "compactSlotBoard", "slotSideRail"}) {
        for (const QWidget* part : page.findChildren<QWidget*>(QString::fromLatin1(name))) {
            if (part->isVisible()) {
                used.push_back(shown(part));
            }
        }
    }
    for (const DesktopSlotBoard* board : page.findChildren<DesktopSlotBoard*>()) {
        if (!board->isVisible()) {
            continue;
        }
        QRect tiles = shown(board);
        int bottom = tiles.top();
        for (const QWidget* tile : board->findChildren<SlotTileView*>()) {
            if (tile->isVisible()) {
                bottom = std::max(bottom, shown(tile).bottom());
            }
        }
        tiles.setBottom(std::min(tiles.bottom(), bottom + 12));
        used.push_back(tiles);
    }
    return used;
}

// Whether the page holds an empty rectangle at least `bound` in both sizes
// that none of `used` covers, measured on a grid of 8-pixel cells.
inline bool hasEmptyRegion(const QRect& pageRect, const std::vector<QRect>& used, QSize bound) {
    constexpr int kCell = 8;
    const int columns = pageRect.width() / kCell;
    const int rows = pageRect.height() / kCell;
    const int wide = (bound.width() + kCell - 1) / kCell;
    const int tall = (bound.height() + kCell - 1) / kCell;
    // Per column, how many empty cells stand one over another down to this row.
    std::vector<int> run(static_cast<std::size_t>(columns), 0);
    for (int row = 0; row < rows; ++row) {
        int across = 0;
        for (int column = 0; column < columns; ++column) {
            const QRect cell(pageRect.left() + column * kCell, pageRect.top() + row * kCell, kCell,
                             kCell);
            const bool empty = std::none_of(used.begin(), used.end(),
                                            [&cell](const QRect& r) { return r.intersects(cell); });
            int& height = run[static_cast<std::size_t>(column)];
            height = empty ? height + 1 : 0;
            across = height >= tall ? across + 1 : 0;
            if (across >= wide) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace lumbrisk::testing
