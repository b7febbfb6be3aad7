#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/timestamp.h"
#include "store/records/billing_product.h"

namespace lumbrisk {

// The product catalogue's exchange file: the whole catalogue written as one
// JSON document that another installation (or this one, later) reads back
// in place of its own catalogue.
class ProductCatalogueExchange {
public:
    static constexpr const char* kType = "lumbrisk_billing_products_export";
    // An import file larger than this is refused before it is read.
    static constexpr std::uintmax_t kImportSizeLimit = 32u * 1024 * 1024;

    // The export document: type, version 1, exportedAt, productCount and
    // the products in their record form, in catalogue order.
    static Json _productExportPayload(const std::vector<BillingProduct>& products,
                                      const Timestamp& exportedAt);
    // The document's text: two-space indent, "[]" for an empty list, LF line
    // ends, none after the closing brace.
    static std::string exportText(const std::vector<BillingProduct>& products,
                                  const Timestamp& exportedAt);
    // "lumbrisk_billing_products_<exportedAt with '-' for ':'>.json".
    static std::string exportFileName(const Timestamp& stamp);
    // Whether `name` has the form exportFileName gives.
    static bool isExportFileName(std::string_view name);

    // The products of an exchange file: an object with a "products" list or
    // a bare list. Entries that are not objects or have a blank name are
    // left out; a repeated id keeps its first place and takes the later
    // data; entries without a usable id get new ids, distinct from every id
    // of the file. A number that is not finite reads as 0. Throws
    // FormatException for text that is not JSON and for a barcode held by
    // two products. Anything else without products gives an empty list.
    static std::vector<BillingProduct> _decodeImportedProducts(std::string_view text);

    static constexpr const char* kNotJsonText = "Products file is not valid JSON.";
    static constexpr const char* kTooLargeText =
        "Products file is too large to import (over 32 MB).";
    static constexpr const char* kNotAFileText =
        "Products file must be a regular file, not a folder or a device.";
};

}  // namespace lumbrisk
