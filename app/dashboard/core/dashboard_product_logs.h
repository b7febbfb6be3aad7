#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "rules/record_view.h"
#include "store/records/billing_product.h"

namespace lumbrisk {

// The wording of the product change log that the product commits write and
// the Logs page shows. Money reads with two decimals, stock with
// formatStockQty.
class DashboardProductLogs {
public:
    // "added" without a product before; "price_changed" when the sale or
    // purchase price differs as written with two decimals; else "edited".
    static std::string _productLogAction(const BillingProduct* before, const BillingProduct& after);
    // "Created Tea | Category General | Rate Rs 12.00 | Pack | Barcodes 123".
    static std::string _newProductLogDetails(const BillingProduct& product);
    // One "Label: old -> new" item per compared field whose text changed,
    // joined with " | "; a fixed sentence when none did.
    static std::string _editedProductLogDetails(const BillingProduct& before,
                                                const BillingProduct& after);
    static std::string _deletedProductLogDetails(const BillingProduct& product);
    static std::string _importedProductLogDetails(std::size_t count);

    // The refusal when loose items or recipes draw on the product, naming
    // the first three of them; nothing when it may go.
    static std::optional<std::string> _productDeleteBlockedMessage(
        std::string_view productId, const RecordView<BillingProduct>& products);
};

}  // namespace lumbrisk
