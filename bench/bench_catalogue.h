#pragma once

#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "store/records/billing_product.h"

namespace lumbrisk {

// A shop's catalogue of `count` products for the benchmarks: brand, item
// and pack size names (so searches meet many near matches), fourteen
// categories (one blank), prices, counter stock, barcodes on most stock
// products, and some loose and kitchen items. The same seed gives the same
// catalogue.
inline std::vector<std::shared_ptr<const BillingProduct>> benchCatalogueProducts(
    std::size_t count) {
    const std::vector<std::string> brands{
        "Amul",    "Haldiram", "Britannia", "Parle",  "Tata",     "Nestle",    "MTR",
        "Everest", "Dabur",    "ITC",       "Bikaji", "Maggi",    "Lays",      "Kurkure",
        "Fortune", "Saffola",  "Bisleri",   "Kinley", "Old Monk", "Kingfisher"};
    const std::vector<std::string> items{
        "Paneer Tikka", "Chicken Roll", "Veg Biryani", "Dal Makhani", "Butter Naan", "Masala Dosa",
        "Rum",          "Whisky",       "Lager Beer",  "Milk",        "Curd",        "Ghee",
        "Atta",         "Basmati Rice", "Toor Dal",    "Sugar",       "Salt",        "Tea",
        "Coffee",       "Biscuits",     "Namkeen",     "Chips",       "Noodles",     "Ketchup",
        "Soap",         "Shampoo",      "Detergent",   "Soda",        "Cola",        "Ice Cream"};
    const std::vector<std::string> sizes{"",      "50g",   "100g",  "500g", "1kg",
                                         "180ml", "500ml", "750ml", "1L",   "6 pcs"};
    const std::vector<std::string> categories{
        "Grocery",   "Snacks", "Drinks", "Liquor", "Dairy",     "Kitchen", "Personal Care",
        "Household", "Frozen", "Bakery", "",       "Beverages", "Spices",  "Staples"};
    std::mt19937 random(20261214);
    const auto pick = [&](const std::vector<std::string>& list) -> const std::string& {
        return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(random)];
    };
    std::vector<std::shared_ptr<const BillingProduct>> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto p = std::make_shared<BillingProduct>();
        p->id = std::to_string(1700000000000000 + i);
        p->name = pick(brands) + " " + pick(items);
        const std::string& size = pick(sizes);
        if (!size.empty()) {
            p->name += " " + size;
        }
        p->category = pick(categories);
        p->salePrice = static_cast<double>(random() % 100000) / 100.0;
        p->counterStock = static_cast<double>(20 + i % 80);
        // Most stock products carry a barcode; some are loose or kitchen items.
        const auto kind = random() % 10;
        if (kind < 6) {
            p->barcode = std::to_string(8900000000000 + i);
        } else if (kind == 7) {
            p->stockMode = "loose";
            p->inventoryBehavior = BillingInventoryBehavior::deductFromSource;
        } else if (kind == 8) {
            p->kotEnabled = true;
        }
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace lumbrisk
