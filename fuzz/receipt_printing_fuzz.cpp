// A custom receipt template, a bill and a list of print lines built from the
// input, laid out and encoded as ESC/POS: nothing may crash, every laid-out
// line must fit its width, and the stream must read back whole with no
// printed line wider than the paper.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/printing/escpos_reader.h"
#include "core/text.h"
#include "fuzz_input.h"
#include "printing/core/billing_compact_receipt.h"
#include "printing/core/custom_receipt_template.h"
#include "printing/core/escpos_encoder.h"
#include "printing/core/print_brand_logo.h"
#include "printing/core/receipt_layout.h"

namespace {

using namespace lumbrisk;

// Adds signed amounts in hundredths to the byte reader; the inherited constructor is taken as it
// stands.
class Input : public FuzzInput {
public:
    using FuzzInput::FuzzInput;
    // Two bytes, high one first and signed, give -327.68 to 327.67: 0x01 0x2C is 300, so 3.00, and
    // 0xFF 0xFF is -1, so -0.01. Past the end of the input it gives 0. The two reads are separate
    // statements because their order within one expression would not be fixed.
    double number() {
        const int high = static_cast<std::int8_t>(byte());
        const int low = byte();
        return (high * 256 + low) / 100.0;
    }
};

// Images of the size the first two bytes say; the first byte 0xFF gives one
// with pixels missing.
class FuzzDecoder : public ThermalImageDecoder {
public:
    ThermalImage decode(std::string_view encoded, std::optional<int> targetWidth) const override {
        // Both size bytes are read below, so shorter content is refused by throwing. Nothing in
        // this harness catches it: an exception that leaves the encoder ends the run.
        if (encoded.size() < 2) {
            throw std::runtime_error("too short");
        }
        const auto b0 = static_cast<std::uint8_t>(encoded[0]);
        // Width is 1 to 200 and height 1 to 40, so neither is ever zero and the division below is
        // sound.
        ThermalImage image{1 + b0 % 200, 1 + static_cast<std::uint8_t>(encoded[1]) % 40, {}};
        if (targetWidth) {
            // Height is scaled before width is overwritten, since it needs the old width: 100 by
            // 40 at a target of 384 becomes 384 by 153. The floor of 1 matters for flat images,
            // where 200 by 1 at 100 would round down to 0.
            image.height = std::max(1, image.height * *targetWidth / image.width);
            image.width = *targetWidth;
        }
        const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
        // Four bytes a pixel, the encoded bytes repeated as often as needed. With a first byte of
        // 0xFF the loop never runs, so the image keeps its size but has no pixels at all.
        for (std::size_t i = 0; i < pixels * 4 && b0 != 0xFF; ++i) {
            image.rgba.push_back(static_cast<std::uint8_t>(encoded[i % encoded.size()]));
        }
        return image;
    }
};

// Writes base64 without the closing "=" signs. "M" (77) gives 19, "T", then its last two bits
// shifted up to 16, "Q": "TQ".
std::string base64(const std::string& bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (unsigned char c : bytes) {
        // Bits already written are shifted out of the top in time; at most 12 are still waiting,
        // so the unsigned wrap loses nothing needed.
        buffer = (buffer << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += kAlphabet[(buffer >> bits) & 0x3F];
        }
    }
    if (bits > 0) {
        out += kAlphabet[(buffer << (6 - bits)) & 0x3F];
    }
    return out;
}

// Width is counted in code points, not bytes, so a letter of several UTF-8 bytes counts as one.
void requireFits(const std::vector<PrintLine>& lines, int width) {
    for (const PrintLine& line : lines) {
        if (static_cast<int>(codePointLength(line.content)) > width) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The order of the reads below is the input's format: moving, adding or dropping one changes
    // what every saved input builds.
    Input in(data, size);
    static const char* kModes[] = {"recommended", "auto", "thermalRaw", "windowsGraphics"};
    static const char* kStyles[] = {"compact", "classic", "detailed", "custom"};
    BillingPrintProfile profile;
    profile.windowsPrintMode = kModes[in.byte() % 4];
    profile.paperSize = in.flag() ? "80mm" : "58mm";
    // Read as signed, so widths and offsets from -128 to 127 are tried, negative and zero ones
    // too.
    profile.configuredLineWidthChars = static_cast<std::int8_t>(in.byte());
    profile.configuredThermalLeftOffsetChars = static_cast<std::int8_t>(in.byte());
    profile.templateStyle = kStyles[in.byte() % 4];
    const std::uint8_t switches = in.byte();
    profile.showItemSerial = switches & 1;
    profile.showItemRate = switches & 2;
    profile.showItemTotal = switches & 4;
    profile.uppercaseItemNames = switches & 8;
    profile.thermalAutoCut = switches & 16;
    profile.customReceiptTemplate = in.text();
    profile.shopName = in.text();
    profile.address = in.text();
    profile.mobile = in.text();
    profile.footerText = in.text();

    BillingBill bill;
    bill.billNumber = in.byte();
    bill.status = in.text();
    bill.partyName = in.text();
    bill.waiterTip = in.number();
    bill.cashPaid = in.number();
    bill.upiPaid = in.number();
    bill.discountAmount = in.number();
    const int itemCount = in.byte() % 13;
    for (int i = 0; i < itemCount; ++i) {
        BillingBillItem line;
        line.productName = in.text();
        line.category = in.text();
        line.unit = in.text();
        line.hsnCode = in.text();
        line.quantity = in.number();
        line.rate = in.number();
        line.lineDiscountType = in.flag() ? "percent" : "amount";
        line.lineDiscountValue = in.number();
        if (in.flag()) {
            line.allocatedGrossAmount = in.number();
        }
        line.taxCategory = in.flag() ? "gst" : "none";
        line.taxRate = in.number();
        line.taxAmount = in.number();
        // The subtotal leaves out line discounts and tax, and a discount larger than it makes the
        // total negative, so the layouts meet bills that do not add up.
        bill.subtotal += line.quantity * line.rate;
        bill.items.push_back(line);
    }
    bill.total = bill.subtotal - bill.discountAmount;

    // One width, worked out from the profile, is the bound for every layout checked below.
    const int width = ReceiptLayout::_billingLineWidth(&profile);
    std::vector<PrintLine> lines = CustomReceiptTemplate::_buildCustomBillingReceiptLines(
        bill, profile, width, "S1", ReceiptLayout::_formatStoreLabel(profile.shopName),
        "Paid Bill");
    requireFits(lines, width);
    const auto compact = BillingCompactReceipt::items(bill, profile.is58mm(), profile.showItemRate,
                                                      profile.showItemSerial, profile.showItemTotal,
                                                      profile.uppercaseItemNames, width);
    requireFits(compact, width);
    requireFits(BillingCompactReceipt::beforeTotal(bill, width), width);
    requireFits(BillingCompactReceipt::savings(bill, width), width);
    // Both item layouts run on every item, whichever template style the profile names.
    for (std::size_t i = 0; i < bill.items.size(); ++i) {
        requireFits(ReceiptLayout::_classicBillItemLines(bill.items[i], static_cast<int>(i),
                                                         profile, width),
                    width);
        requireFits(ReceiptLayout::_detailedBillItemLines(bill.items[i], profile, width), width);
    }
    lines.insert(lines.end(), compact.begin(), compact.end());

    // Free-form lines of every kind.
    static const char* kTypes[] = {"text", "qrcode", "barcode", "image", "other"};
    // Each turn takes at least one byte, so the loop ends. If the input runs out midway, the
    // remaining fields read as zero and the text as empty.
    while (!in.done()) {
        PrintLine line;
        line.type = kTypes[in.byte() % 5];
        line.align = static_cast<std::int8_t>(in.byte());
        line.weight = static_cast<std::int8_t>(in.byte());
        line.width = static_cast<std::int8_t>(in.byte());
        line.height = static_cast<std::int8_t>(in.byte());
        line.fontZoom = static_cast<std::int8_t>(in.byte());
        line.size = static_cast<std::int8_t>(in.byte());
        line.reverse = in.byte() % 3;
        line.linefeed = static_cast<std::int8_t>(in.byte()) * 1000;
        line.content = in.text();
        // The flag byte is taken only for an image line, because && stops early for the others.
        // Without it the content stays as raw text.
        if (line.type == "image" && in.flag()) {
            line.content = base64(line.content);
        }
        lines.push_back(line);
    }

    const FuzzDecoder decoder;
    const PrintBrandLogo brandLogo;
    const EscPosEncoder encoder(decoder, brandLogo);
    const EscPosBytes bytes = encoder.buildWindowsThermalReceiptBytes(lines, &profile);
    const auto summary = escpos_reader::read(bytes, false);
    const int chars = EscPosEncoder::thermalChars(&profile);
    // The character bound holds for every profile; the check on widestLine below is made only
    // under recommended printing.
    if (!summary.wellFormed || summary.widestLineChars > chars) {
        std::abort();
    }
    if (profile.useRecommendedPrinting() && summary.widestLine > chars) {
        std::abort();
    }
    // The result is dropped: this call only has to return without crashing or throwing.
    EscPosEncoder::_rawTextBytes(profile.customReceiptTemplate, profile.windowsOptions());
    return 0;
}
