#include "products/core/product_catalogue_exchange.h"

#include <charconv>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "core/ids.h"
#include "core/text.h"
#include "store/records/billing_json.h"
#include "store/records/format_exception.h"

namespace lumbrisk {
namespace {

// The JSON reader refuses a number too large for a double (1e400) as a
// whole-document error; such a number is written as 0 first, so it reads as
// 0 like the same number given as text (which the record reader does not
// parse). No product of a file can then hold a number a save cannot write.
std::string overflowingNumbersAsZero(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (inString) {
            out += c;
            if (c == '\\' && i + 1 < text.size()) {
                out += text[i + 1];
                i += 2;
                continue;
            }
            inString = c != '"';
            ++i;
            continue;
        }
        if (c == '"') {
            inString = true;
            out += c;
            ++i;
            continue;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            std::size_t end = i + 1;
            while (end < text.size() &&
                   ((text[end] >= '0' && text[end] <= '9') || text[end] == '.' ||
                    text[end] == 'e' || text[end] == 'E' || text[end] == '+' || text[end] == '-')) {
                ++end;
            }
            const std::string_view token = text.substr(i, end - i);
            double number = 0;
            const auto read = std::from_chars(token.data(), token.data() + token.size(), number);
            // Out of range either way: far too large, or so small it is 0.
            out += read.ec == std::errc::result_out_of_range ? std::string_view("0") : token;
            i = end;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// The id as the file gives it, when it gives a usable one.
std::optional<std::string> fileId(const Json& entry) {
    auto found = entry.find("id");
    if (found == entry.end()) {
        return std::nullopt;
    }
    return BillingJson::_textForm(*found);
}

std::string freshId(std::unordered_set<std::string>& taken) {
    std::string id = newId();
    while (!taken.insert(id).second) {
        id = newId();
    }
    return id;
}

}  // namespace

Json ProductCatalogueExchange::_productExportPayload(const std::vector<BillingProduct>& products,
                                                     const Timestamp& exportedAt) {
    Json list = Json::array();
    for (const BillingProduct& product : products) {
        list.push_back(product.toJson());
    }
    Json document = Json::object();
    document["type"] = kType;
    document["version"] = 1;
    document["exportedAt"] = exportedAt.toLocal().toText();
    document["productCount"] = static_cast<std::int64_t>(products.size());
    document["products"] = std::move(list);
    return document;
}

std::string ProductCatalogueExchange::exportText(const std::vector<BillingProduct>& products,
                                                 const Timestamp& exportedAt) {
    return writeJson(_productExportPayload(products, exportedAt), JsonStyle::Indented);
}

bool ProductCatalogueExchange::isExportFileName(std::string_view name) {
    return name.starts_with("lumbrisk_billing_products_") && name.ends_with(".json");
}

std::string ProductCatalogueExchange::exportFileName(const Timestamp& stamp) {
    std::string text = stamp.toLocal().toText();
    for (char& c : text) {
        if (c == ':') {
            c = '-';
        }
    }
    return "lumbrisk_billing_products_" + text + ".json";
}

std::vector<BillingProduct> ProductCatalogueExchange::_decodeImportedProducts(
    std::string_view text) {
    const std::optional<Json> document = parseJson(overflowingNumbersAsZero(text));
    if (!document) {
        throw FormatException(kNotJsonText);
    }
    const Json* list = nullptr;
    if (document->is_array()) {
        list = &*document;
    } else if (document->is_object()) {
        const Json& products = jsonField(*document, "products");
        if (products.is_array()) {
            list = &products;
        }
    }
    if (!list) {
        return {};
    }

    // Every id the file itself gives is reserved first, so an id made here
    // never merges two of the file's products.
    std::unordered_set<std::string> taken;
    for (const Json& entry : *list) {
        if (entry.is_object()) {
            if (auto id = fileId(entry)) {
                taken.insert(*id);
            }
        }
    }

    std::vector<BillingProduct> keyed;
    std::unordered_map<std::string, std::size_t> placeOf;
    std::vector<BillingProduct> unkeyed;
    for (const Json& entry : *list) {
        if (!entry.is_object()) {
            continue;
        }
        BillingProduct product = BillingProduct::fromJson(entry);
        if (trim(product.name).empty()) {
            continue;
        }
        if (!fileId(entry)) {
            product.id = freshId(taken);  // the reader's own id is not checked against the file
        }
        if (trim(product.id).empty()) {
            product.id = freshId(taken);
            unkeyed.push_back(std::move(product));
            continue;
        }
        const auto [place, added] = placeOf.emplace(product.id, keyed.size());
        if (added) {
            keyed.push_back(std::move(product));
        } else {
            keyed[place->second] = std::move(product);
        }
    }
    for (BillingProduct& product : unkeyed) {
        keyed.push_back(std::move(product));
    }
    if (auto conflict = BillingProduct::barcodeConflict(keyed)) {
        throw FormatException(*conflict);
    }
    return keyed;
}

}  // namespace lumbrisk
