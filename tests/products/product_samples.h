#pragma once

#include <memory>
#include <string>

#include "store/records/billing_product.h"

namespace lumbrisk::testing {

// A count product at Rs 10.00 with the given category and primary barcode.
inline std::shared_ptr<const BillingProduct> sampleProduct(std::string id, std::string name,
                                                           std::string category,
                                                           std::string barcode = {}) {
    auto p = std::make_shared<BillingProduct>();
    p->id = std::move(id);
    p->name = std::move(name);
    p->category = std::move(category);
    p->barcode = std::move(barcode);
    p->salePrice = 10;
    return p;
}

}  // namespace lumbrisk::testing
