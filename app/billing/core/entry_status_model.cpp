/*
 * Builds the text shown while a product is being entered (a status line, suggestion rows, chips
 * and grid tiles) and works out the height and scroll offset of the suggestion list. The functions
 * are static and keep no state, so they can be called in any order. The transfer flag switches the
 * product texts to godown stock, where a sale shows the price or the counter stock. The box height
 * and the scroll target rest on the same row constants, so a change to the row height or pitch
 * moves both.
 */
#include "billing/core/entry_status_model.h"

#include <algorithm>
#include <cmath>

#include "billing/core/checkout_bar_model.h"
#include "core/text.h"
#include "dashboard/core/dashboard_products.h"
#include "dashboard/core/dashboard_stock_units.h"
#include "rules/stock_quantity_formatter.h"

namespace lumbrisk {

std::optional<EntryStatusLine> EntryStatusModel::status(const EntryStatusInputs& in) {
    if (!in.hasEntryText) {
        return std::nullopt;
    }
    // An exact match wins over a highlighted suggestion, so the order of these tests decides which
    // line shows when both pointers are set.
    if (in.exactProduct != nullptr) {
        if (in.transfer) {
            return EntryStatusLine{EntryStatusIcon::checkCircle, EntryStatusTone::green,
                                   "Stock product selected. Godown: " +
                                       DashboardProducts::_formatProductStockQty(
                                           *in.exactProduct, in.exactProduct->godownStock)};
        }
        return EntryStatusLine{EntryStatusIcon::checkCircle, EntryStatusTone::green,
                               billingProductStatus(*in.exactProduct, in.kot)};
    }
    if (in.highlightedSuggestion != nullptr) {
        if (in.keyboardHighlight) {
            return EntryStatusLine{EntryStatusIcon::returnKey, EntryStatusTone::green,
                                   "Enter selects " + in.highlightedSuggestion->name +
                                       ". Then enter quantity and press Enter to add."};
        }
        return EntryStatusLine{
            EntryStatusIcon::search, EntryStatusTone::muted,
            "Suggestions only \u2014 press Down then Enter, or click a product."};
    }
    // Text that neither matches nor highlights a product is an error for a transfer, while a sale
    // goes on as a manual item.
    if (in.transfer) {
        return EntryStatusLine{EntryStatusIcon::errorOutline, EntryStatusTone::red,
                               "Select a saved stock product to transfer."};
    }
    return EntryStatusLine{EntryStatusIcon::note, EntryStatusTone::amber,
                           in.kot ? "Manual item. It will bill correctly, but stock/KOT/token "
                                    "will not apply."
                                  : "Manual item. It will bill correctly, but stock/token rules "
                                    "will not apply."};
}

std::string EntryStatusModel::billingProductStatus(const BillingProduct& product, bool kot) {
    std::string out = "Saved";
    if (product.stockMode == "loose") {
        out += " | loose";
    }
    // KOT needs both the caller's flag and the product's own; the token mark depends on the
    // product alone.
    if (kot && product.kotEnabled) {
        out += " | KOT";
    }
    if (product.tokenEnabled) {
        out += " | token";
    }
    if (DashboardStockUnits::_isStockManagedProduct(product)) {
        out += " | C " + DashboardProducts::_formatProductStockQty(product, product.counterStock);
    }
    return out;
}

SuggestionRowText EntryStatusModel::suggestionRow(const BillingProduct& product, bool transfer) {
    // The trimmed copy decides whether the category is blank; the text shown is the stored
    // category, with its spaces.
    const std::string category = trim(product.category);
    std::string meta = category.empty() ? std::string("General") : product.category;
    // A transfer shows the godown stock without asking whether the product is stock managed; a
    // sale asks first.
    if (transfer) {
        meta +=
            " | Godown " + DashboardProducts::_formatProductStockQty(product, product.godownStock);
    } else if (DashboardStockUnits::_isStockManagedProduct(product)) {
        meta += " | Counter " +
                DashboardProducts::_formatProductStockQty(product, product.counterStock);
    } else {
        meta += " | Manual stock";
    }
    for (const std::string& code : product.allBarcodes()) {
        meta += " | " + code;
    }
    return {product.name, meta,
            transfer ? formatStockQty(product.godownStock)
                     : "Rs " + wholeNumberText(product.salePrice)};
}

std::string EntryStatusModel::compactChip(const BillingProduct& product, bool transfer) {
    if (transfer) {
        return product.name + " - G " +
               DashboardProducts::_formatProductStockQty(product, product.godownStock);
    }
    return product.name + " - Rs " + wholeNumberText(product.salePrice);
}

std::string EntryStatusModel::gridTileSubtitle(const BillingProduct& product, bool transfer) {
    return DashboardProducts::_productCategoryLabel(product) + " | " +
           (transfer
                ? "G " + DashboardProducts::_formatProductStockQty(product, product.godownStock)
                : "Rs " + wholeNumberText(product.salePrice));
}

int EntryStatusModel::suggestionBoxHeight(int count) {
    if (count <= 0) {
        return 0;
    }
    // The pitch counts a divider below the last row too, so one is taken off again. One row gives
    // 31 - 3 + 10 = 38, ten give 317, and eleven would give 348 and stop at 322.
    return std::min(count * kRowPitch - (kRowPitch - kRowHeight) + 10, kMaxBoxHeight);
}

std::optional<double> EntryStatusModel::ensureVisibleTarget(int index, double offset,
                                                            double viewport, double maxOffset) {
    if (index < 0) {
        return std::nullopt;
    }
    // Row 5 spans 155 to 183. With offset 0 and a viewport of 150 its bottom lies past 150 - 18 =
    // 132, so the target is 183 - 150 + 18 = 51; asked again at offset 51, the row counts as in
    // view.
    const double top = static_cast<double>(index) * kRowPitch;
    const double bottom = top + kRowHeight;
    double target;
    if (top < offset + kEnsureMargin) {
        target = top - kEnsureMargin;
    } else if (bottom > offset + viewport - kEnsureMargin) {
        target = bottom - viewport + kEnsureMargin;
    } else {
        return std::nullopt;
    }
    // Row 0 at offset 0 aims for -18, is clamped to 0 and then gives no target, as nothing would
    // move. Raising maxOffset to at least 0 keeps the clamp's bounds in order when the list is
    // shorter than its viewport.
    target = std::clamp(target, 0.0, std::max(maxOffset, 0.0));
    if (std::fabs(target - offset) < 1.0) {
        return std::nullopt;
    }
    return target;
}

}  // namespace lumbrisk
