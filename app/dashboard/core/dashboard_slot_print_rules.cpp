/*
 * Builds the text behind two printed QR codes: a token's list of pending items and an estimate's
 * UPI payment link. The token text is a small format split by "|" and ",", which works because
 * ids, barcodes, names and units are percent-encoded before they are joined. The estimate link is
 * made only after the switch and the UPI id check both pass.
 */
#include "dashboard/core/dashboard_slot_print_rules.h"

#include <algorithm>
#include <unordered_map>

#include "core/number_text.h"
#include "core/text.h"

namespace lumbrisk {

namespace {

bool isAsciiLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isAsciiDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

bool isUpiCharacter(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return isAsciiLetter(c) || isAsciiDigit(c) || c == '.' || c == '-' || c == '_';
}

}  // namespace

// Works byte by byte, so a space (0x20) becomes "%20" and a two-byte UTF-8 letter becomes two
// escapes. The cast to unsigned char matters: a negative char shifted right would index outside
// kHex. Neither "," nor "|" is in kKept, which keeps them free as separators in the token text.
std::string SlotPrintRules::_encodeUriComponent(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    static constexpr std::string_view kKept = "-_.!~*'()";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isAsciiLetter(c) || isAsciiDigit(c) || kKept.find(ch) != std::string_view::npos) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

std::optional<std::string> SlotPrintRules::_billingTokenQrData(
    const std::vector<TokenQrLine>& lines, std::string_view tokenId,
    const RecordList<BillingProduct>& products) {
    if (lines.empty()) {
        return std::nullopt;
    }
    // The keys and pointers borrow from products, so the map must not outlive this call.
    // try_emplace keeps the first product of a repeated id.
    std::unordered_map<std::string_view, const BillingProduct*> byId;
    byId.reserve(products.size());
    for (const auto& product : products) {
        byId.try_emplace(product->id, product.get());
    }
    std::string text = std::string(kTokenQrPrefix) + _encodeUriComponent(tokenId);
    for (const TokenQrLine& line : lines) {
        const std::string quantity = std::to_string(static_cast<long long>(line.pendingQuantity));
        text += '|';
        const auto found = byId.find(line.productId);
        // An unknown product and a blank barcode both end up empty here and take the name form.
        // Barcode 890123 with quantity 3 gives "|B,890123,3"; Tea by the cup, 2 at 15, gives
        // "|N,Tea,cup,2,15.00".
        const std::string barcode =
            found == byId.end() ? std::string() : trim(found->second->barcode);
        if (!barcode.empty()) {
            text += "B," + _encodeUriComponent(barcode) + "," + quantity;
        } else {
            text += "N," + _encodeUriComponent(line.productName) + "," +
                    _encodeUriComponent(line.unit) + "," + quantity + "," + fixed(line.rate, 2);
        }
    }
    return text;
}

std::optional<std::string> SlotPrintRules::_estimateQrData(const BillingBill& estimate,
                                                           const BillingPrinterSettings& settings) {
    if (!settings.qrOnEstimate || !_isValidUpiId(settings.upiId)) {
        return std::nullopt;
    }
    std::string note = "Estimate Bill " +
                       std::to_string(static_cast<long long>(estimate.billNumber)) + " Slot " +
                       std::to_string(static_cast<long long>(estimate.slotNumber));
    if (estimate.waiterTip > 0) {
        note += " Tip";
    }
    return settings.buildUpiUri(note, estimate.total + estimate.waiterTip);
}

bool SlotPrintRules::_isValidUpiId(std::string_view text) {
    const std::string id = trim(text);
    const auto at = id.find('@');
    if (at == std::string::npos) {
        return false;
    }
    // Both views point into the local trimmed copy, so id has to stay alive until the last check.
    // The split is at the first "@"; a second one lands in the handle and fails the character
    // test.
    const std::string_view user = std::string_view(id).substr(0, at);
    const std::string_view handle = std::string_view(id).substr(at + 1);
    if (user.size() < 2 || user.size() > 256 ||
        !std::all_of(user.begin(), user.end(), isUpiCharacter)) {
        return false;
    }
    // The length test must come before front(), which is undefined on an empty handle. "shop@ok"
    // fails on length and "shop@1bank" on its first character.
    if (handle.size() < 3 || handle.size() > 65 ||
        !isAsciiLetter(static_cast<unsigned char>(handle.front()))) {
        return false;
    }
    return std::all_of(handle.begin() + 1, handle.end(), isUpiCharacter);
}

}  // namespace lumbrisk
