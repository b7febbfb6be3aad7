/*
 * Builds the texts of product log entries from a product, or from its state before and after an
 * edit, and words the refusal to delete a product that others draw on. Small helpers turn
 * barcodes, prices and the KOT setting into text, and the detail functions join those pieces.
 * Changes are judged on the rendered text and not on raw values, so a difference the text does not
 * show counts as none. The action word and the details are worked out separately, and the details
 * compare more fields. Nothing is stored between calls.
 */
#include "dashboard/core/dashboard_product_logs.h"

#include <vector>

#include "core/number_text.h"
#include "rules/stock_quantity_formatter.h"

namespace lumbrisk {

namespace {

// The separator goes in front of each part but the first, so a single part comes back bare and an
// empty list gives an empty string, which the barcode helpers read as "no codes".
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out += separator;
        }
        out += parts[i];
    }
    return out;
}

std::string barcodesText(const BillingProduct& product) {
    return joined(product.allBarcodes(), ", ");
}

// " | Barcodes a, b" when the product has any code.
std::string barcodesPart(const BillingProduct& product) {
    const std::string codes = barcodesText(product);
    return codes.empty() ? std::string() : " | Barcodes " + codes;
}

// A missing price gives empty text, which differs from a written zero, so entering a first price
// of 0 still counts as a price change.
std::string purchasePriceText(const BillingProduct& product) {
    return product.purchasePrice ? fixed(*product.purchasePrice, 2) : std::string();
}

// With KOT off the stored type is hidden, so a type edited while KOT stays off is not logged as a
// change.
std::string kotText(const BillingProduct& product) {
    return product.kotEnabled ? product.kotType : std::string("Off");
}

}  // namespace

std::string DashboardProductLogs::_productLogAction(const BillingProduct* before,
                                                    const BillingProduct& after) {
    if (!before) {
        return "added";
    }
    // Prices are compared as written: 12.001 and 12.004 both read 12.00 and count as the same, so
    // the log does not announce a price change it cannot show.
    const bool sameSale = fixed(before->salePrice, 2) == fixed(after.salePrice, 2);
    const bool samePurchase = purchasePriceText(*before) == purchasePriceText(after);
    return sameSale && samePurchase ? "edited" : "price_changed";
}

std::string DashboardProductLogs::_newProductLogDetails(const BillingProduct& product) {
    return "Created " + product.name + " | Category " + product.category + " | Rate Rs " +
           fixed(product.salePrice, 2) + " | " + (product.stockMode == "loose" ? "Loose" : "Pack") +
           barcodesPart(product);
}

std::string DashboardProductLogs::_editedProductLogDetails(const BillingProduct& before,
                                                           const BillingProduct& after) {
    const auto barcodes = [](const BillingProduct& p) {
        const std::string codes = barcodesText(p);
        return codes.empty() ? std::string("Not set") : codes;
    };
    const auto rate = [](const BillingProduct& p) { return "Rs " + fixed(p.salePrice, 2); };
    const auto purchaseRate = [](const BillingProduct& p) {
        return p.purchasePrice ? "Rs " + fixed(*p.purchasePrice, 2) : std::string("Not set");
    };
    const auto token = [](const BillingProduct& p) {
        return std::string(p.tokenEnabled ? "On" : "Off");
    };
    // The order here is the order of the items in the log. Stock quantities are not among the
    // fields, so a save that changes only those ends in the fixed sentence below.
    const std::pair<std::string, std::pair<std::string, std::string>> fields[] = {
        {"Name", {before.name, after.name}},
        {"Category", {before.category, after.category}},
        {"Unit", {before.unit, after.unit}},
        {"Barcode", {barcodes(before), barcodes(after)}},
        {"Rate", {rate(before), rate(after)}},
        {"Purchase rate", {purchaseRate(before), purchaseRate(after)}},
        {"Stock type", {before.stockMode, after.stockMode}},
        {"KOT", {kotText(before), kotText(after)}},
        {"Token", {token(before), token(after)}},
    };
    std::vector<std::string> items;
    for (const auto& [label, texts] : fields) {
        if (texts.first != texts.second) {
            items.push_back(label + ": " + texts.first + " -> " + texts.second);
        }
    }
    if (items.empty()) {
        return "Saved product without visible field changes.";
    }
    // A rate going from 10 to 12 with the token switched on reads "Rate: Rs 10.00 -> Rs 12.00 |
    // Token: Off -> On".
    return joined(items, " | ");
}

std::string DashboardProductLogs::_deletedProductLogDetails(const BillingProduct& product) {
    return "Deleted " + product.name + " | Category " + product.category + " | Rate Rs " +
           fixed(product.salePrice, 2) + " | Counter " + formatStockQty(product.counterStock) +
           " | Godown " + formatStockQty(product.godownStock) + barcodesPart(product);
}

std::string DashboardProductLogs::_importedProductLogDetails(std::size_t count) {
    return "Imported " + std::to_string(count) + " billing products with full data.";
}

std::optional<std::string> DashboardProductLogs::_productDeleteBlockedMessage(
    std::string_view productId, const RecordView<BillingProduct>& products) {
    std::vector<std::string> names;
    std::size_t count = 0;
    for (const BillingProduct& product : products) {
        // An empty id must match nothing, or each product without a stock source would seem to
        // draw on it.
        bool draws = !productId.empty() && product.stockSourceProductId == productId;
        for (const auto& component : product.recipeComponents) {
            // The running "or" keeps an earlier match, so a product counts once however many of
            // its components name the id.
            draws = draws || (!productId.empty() && component.sourceProductId == productId);
        }
        if (!draws) {
            continue;
        }
        ++count;
        // Names stop at three while the count goes on, which lets the text give the rest as a
        // number: five products yield three names "and 2 more".
        if (names.size() < 3) {
            names.push_back(product.name);
        }
    }
    if (count == 0) {
        return std::nullopt;
    }
    std::string text = "Cannot delete this ingredient. Remove it from " + joined(names, ", ");
    if (count > 3) {
        text += " and " + std::to_string(count - 3) + " more";
    }
    return text + " first.";
}

}  // namespace lumbrisk
