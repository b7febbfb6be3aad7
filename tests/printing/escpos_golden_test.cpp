// Whole documents at 58 and 80 mm against golden byte files. Run the test
// program with LUMBRISK_UPDATE_GOLDEN=1 to rewrite the files after a
// deliberate change, then review the readable dump of each (see the failure
// message format).

#include <gtest/gtest.h>

#include <unistd.h>
#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "printing/core/billing_compact_receipt.h"
#include "printing/core/billing_receipt_sections.h"
#include "printing/core/custom_receipt_template.h"
#include "printing/core/escpos_encoder.h"
#include "printing/core/print_brand_logo.h"
#include "printing/core/receipt_layout.h"
#include "printing/escpos_reader.h"
#include "printing/image/qt_thermal_image_decoder.h"
#include "printing/receipt_test_support.h"
#include "support/golden_update.h"

namespace lumbrisk {
namespace {

using namespace receipt_test;
using L = ReceiptLayout;
using Lines = std::vector<PrintLine>;

// Handed to the bill headers and to the custom template, so a change here can alter several golden
// files.
const std::string kEscPosStoreLabel = "* S H A R M A *";

// The second list must not be the first one itself, since inserting a vector's own range into it
// is undefined.
void add(Lines& lines, const Lines& more) {
    lines.insert(lines.end(), more.begin(), more.end());
}

// The items are chosen to reach awkward paths: "Tea" and " tea " differ in case and blanks, one
// discount is a percentage and one an amount, and the last item has a fractional quantity, a rate
// with three decimals and characters that the thermal text mapping replaces.
BillingBill documentBill() {
    BillingBill bill = billOf(
        {
            item("Masala Tea", "Tea", 2, 12.5),
            withTax(withDiscount(item("Samosa Punjabi Style", "Snacks", 3, 15), "percent", 10),
                    "gst", 5, 0, "2106", 38.57, 1.93, 0),
            item("Ginger Tea", " tea ", 1, 14),
            withTax(withDiscount(item("Kaju Katli 250g", "Sweets", 1, 275), "amount", 25), "gst", 5,
                    0, "1704", 236.1, 11.81, 0),
            item("Rusk \u20B9 pack \u2013 \u0915", "Snacks", 0.5, 33.333),
        },
        10, 100, 0);
    // Has to follow billOf, since it depends on the total worked out there; the UPI part then
    // stays at the total minus 100 when the items change.
    bill.upiPaid = bill.total - 100;
    // billDocument dereferences the party name without a check, so a bill passed to it needs one.
    bill.partyName = "Ravi Kumar";
    return bill;
}

// The shared starting point of the documents that use a profile; they change single fields
// afterwards. The footer is emptied here, so a document that wants one sets its own.
BillingPrintProfile documentProfile(std::string mode, std::string paper, std::string style) {
    BillingPrintProfile profile = profileFor(std::move(mode), std::move(paper));
    profile.templateStyle = std::move(style);
    profile.shopName = "Sharma Sweets";
    profile.address = "12 MG Road, Near Clock Tower, Mysuru 570001";
    profile.mobile = "98450 12345";
    profile.footerText = "";
    return profile;
}

// A bill receipt in the shape the print service gives it: header, title,
// items in the profile's style, totals, payments, status and footer.
Lines billDocument(const BillingBill& bill, const BillingPrintProfile& profile) {
    const bool narrow = profile.is58mm();
    // The one width used for the whole bill. It comes from the same profile that encodeBill later
    // gives the encoder, so the layout and the encoder's cut to line width work from the same
    // settings.
    const int width = L::_billingLineWidth(&profile);
    Lines lines = L::_buildBillingHeaderLines(profile, kEscPosStoreLabel, true);
    const std::string meta = "#" + std::to_string(bill.billNumber) + " S3";
    if (narrow) {
        // Narrow paper puts title and bill number into two columns of one line to save paper; wide
        // paper gives them a line each.
        lines.push_back(
            L::_receiptTextLine(L::_twoColumnReceiptLine("PAID BILL", meta, width), 0, 1, 1));
    } else {
        lines.push_back(L::_receiptTextLine("PAID BILL", 1, 1, 1));
        lines.push_back(L::_receiptTextLine(meta));
    }
    lines.push_back(L::_receiptTextLine(L::_formatReceiptDate(bill.createdAt) + " " +
                                        L::_formatReceiptTime(bill.createdAt)));
    lines.push_back(L::_receiptTextLine(L::_fitReceiptText("Party: " + *bill.partyName, width)));
    lines.push_back(L::_receiptTextLine(L::_separatorLine(width), 1));
    // The branch follows what billTemplateStyle() returns, not the templateStyle field that
    // documentProfile sets.
    const std::string style = profile.billTemplateStyle();
    if (style == "classic" || style == "detailed") {
        // The header and the item rows of the detailed table share these widths and alignments,
        // which is what keeps their columns in line.
        const auto widths = L::_billTableWidthsForProfile(width, profile);
        const auto right = L::_billTableRightAligned(profile);
        if (style == "detailed") {
            lines.push_back(L::_receiptTextLine(
                L::_receiptTableLine(L::_billTableHeaderValues(profile), widths, right), 0, 1, 1));
        }
        // A row either carries a bill item or is a text row such as a category heading or category
        // total. Item rows end in the continue below, so the text path sees only the others.
        for (const auto& row : BillingReceiptSections::build(bill)) {
            if (row.line) {
                BillingBillItem copy = *row.line;
                // The row's own amount replaces the one on the item, so the printed figure agrees
                // with the section it stands in. This is done on a copy, which leaves the bill
                // untouched.
                copy.allocatedGrossAmount = row.amount;
                if (style == "classic") {
                    add(lines, L::_classicBillItemLines(copy, row.itemNumber - 1, profile, width));
                } else {
                    // Wrapping can turn one item into several printed lines, each added as its own
                    // text line. The last argument changes with the serial setting, as do the
                    // table values, so the two have to stay in step.
                    for (const auto& text : L::_receiptTableWrappedRows(
                             narrow ? 2 : 3, right,
                             L::_billItemTableValues(copy, row.itemNumber - 1, profile), widths,
                             profile.showItemSerial ? 1 : 0)) {
                        lines.push_back(L::_receiptTextLine(text));
                    }
                }
                // Runs for both table styles, after the item's main lines.
                add(lines, L::_detailedBillItemLines(copy, profile, width));
                continue;
            }
            const bool bold = row.kind == BillingReceiptRowKind::category ||
                              row.kind == BillingReceiptRowKind::categoryTotal;
            for (const auto& text : BillingReceiptSections::textLines(row, width)) {
                // Bold is the fourth argument here, whereas textLine in the encoder tests takes it
                // as the third.
                lines.push_back(L::_receiptTextLine(text, 0, 1, bold ? 1 : 0));
            }
        }
    } else {
        // Any style other than classic and detailed ends up here.
        add(lines,
            BillingCompactReceipt::items(bill, narrow, profile.showItemRate, profile.showItemSerial,
                                         profile.showItemTotal, profile.uppercaseItemNames, width));
    }
    // The order from here on is part of the golden bytes: lines before the total, total, savings,
    // payments, status, footer.
    add(lines, BillingCompactReceipt::beforeTotal(bill, width));
    if (narrow) {
        lines.push_back(L::_receiptTextLine(
            L::_twoColumnReceiptLine("TOTAL", L::_compactMoney(bill.total), width), 0, 1, 1));
    } else {
        lines.push_back(
            L::_receiptTextLine("TOTAL: Rs " + BillingReceiptSections::money(bill.total), 2, 1, 1));
    }
    add(lines, BillingCompactReceipt::savings(bill, width));
    lines.push_back(L::_receiptTextLine(
        narrow ? L::_twoColumnReceiptLine("CASH", L::_compactMoney(bill.cashPaid), width)
               : "Cash: Rs " + BillingReceiptSections::money(bill.cashPaid)));
    lines.push_back(L::_receiptTextLine(
        narrow ? L::_twoColumnReceiptLine("UPI", L::_compactMoney(bill.upiPaid), width)
               : "UPI: Rs " + BillingReceiptSections::money(bill.upiPaid)));
    lines.push_back(L::_receiptTextLine(L::_paymentStatusForPrint(bill), 1, 1, 1));
    add(lines, L::_billingFooterLines(narrow ? "Thank you" : "Thank you for your business", narrow,
                                      narrow ? 1 : 2, profile, width));
    return lines;
}

// Makes a PNG with a transparent background, which the raster step prints as white, so blending
// with alpha is covered as well as the black pixels.
std::string pngOf(int width, int height) {
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(QColor(255, 255, 255, 0));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Asymmetric, so a flipped or shifted raster shows.
            if ((x / 4 + y / 4) % 2 == 0 || x == 2 * y + 1) {
                // A checkerboard of 4 by 4 squares alone could look the same after some shifts, so
                // a slanted line is added. Pixel (5, 2), for instance, lies in a clear square but
                // is painted because 5 = 2 * 2 + 1.
                image.setPixelColor(x, y, QColor(20, 20, 20, 255));
            }
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The size is passed explicitly because PNG data contains zero bytes, at which a plain C
    // string conversion would stop.
    return std::string(png.constData(), static_cast<std::size_t>(png.size()));
}

std::string base64Of(const std::string& bytes) {
    const QByteArray encoded =
        QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64();
    return std::string(encoded.constData(), static_cast<std::size_t>(encoded.size()));
}

// The name is also the golden file's name without its extension, so renaming a document means
// renaming its file. The bytes function receives the encoder and a scratch folder, and the content
// is built when it is called.
struct Document {
    std::string name;
    // An upper limit checked against the widest line read back from the stream; it does not
    // influence the encoding.
    int width;  // characters per line of the paper
    std::function<EscPosBytes(const EscPosEncoder&, const std::filesystem::path&)> bytes;
};

EscPosBytes encodeBill(const EscPosEncoder& encoder, const BillingPrintProfile& profile) {
    return encoder.buildWindowsThermalReceiptBytes(billDocument(documentBill(), profile), &profile);
}

// Lets the custom template lay out the same bill that encodeBill uses, so the two paths differ in
// layout and not in data.
EscPosBytes encodeCustom(const EscPosEncoder& encoder, const BillingPrintProfile& profile) {
    const Lines lines = CustomReceiptTemplate::_buildCustomBillingReceiptLines(
        documentBill(), profile, L::_billingLineWidth(&profile), "S3", kEscPosStoreLabel,
        "Paid Bill");
    return encoder.buildWindowsThermalReceiptBytes(lines, &profile);
}

std::vector<Document> documents() {
    return {
        {"compact_bill_58mm", 32,
         [](const EscPosEncoder& e, const auto&) {
             // Asks for the classic style although the document is the compact one, so the result
             // rests on what billTemplateStyle() returns for the recommended mode.
             return encodeBill(e, documentProfile("recommended", "58mm", "classic"));
         }},
        {"compact_bill_80mm", 48,
         [](const EscPosEncoder& e, const auto&) {
             return encodeBill(e, documentProfile("recommended", "80mm", "compact"));
         }},
        {"classic_bill_58mm_offset_no_cut", 32,
         [](const EscPosEncoder& e, const auto&) {
             BillingPrintProfile profile = documentProfile("auto", "58mm", "classic");
             profile.showItemSerial = true;
             // Two characters of 12 dots give a margin of 24 dots and a print width of 360, sent
             // directly after initialising. With the cut switched off below, the stream ends in a
             // feed of four.
             profile.configuredThermalLeftOffsetChars = 2;
             profile.thermalAutoCut = false;
             // 56 characters, more than the 32 of this paper, so the footer cannot fit on one
             // line.
             profile.footerText = "Goods once sold will be exchanged within seven days only";
             return encodeBill(e, profile);
         }},
        {"detailed_bill_80mm", 42,
         [](const EscPosEncoder& e, const auto&) {
             BillingPrintProfile profile = documentProfile("auto", "80mm", "detailed");
             profile.showItemSerial = true;
             profile.uppercaseItemNames = false;
             return encodeBill(e, profile);
         }},
        {"custom_bill_58mm", 32,
         [](const EscPosEncoder& e, const auto&) {
             return encodeCustom(e, documentProfile("auto", "58mm", "custom"));
         }},
        {"custom_bill_80mm", 48,
         [](const EscPosEncoder& e, const auto&) {
             BillingPrintProfile profile = documentProfile("thermalRaw", "80mm", "custom");
             // Asks for 48 characters, the limit stated for this document; it lies within the
             // accepted 24 to 80 and is therefore not clamped.
             profile.configuredLineWidthChars = 48;
             // Mixes CR LF with plain line feeds, and style marks with fields, tabs and a repeated
             // item block, so one document exercises most of the template syntax at once.
             profile.customReceiptTemplate =
                 "[C][BB]{shop_name}\r\n[C]{store}\r\n[R]{date} {time}\n"
                 "{{items}}\n[B]{serial}. {item} ({unit})\n\t{qty} x {rate}\tnet {line_net}\n"
                 "{{/items}}\n[R][B]PAYABLE {payable}\n[C]{payment_status}\n{footer}";
             return encodeCustom(e, profile);
         }},
        {"estimate_qr_token_58mm", 32,
         [](const EscPosEncoder& e, const auto&) {
             const BillingPrintProfile profile = documentProfile("recommended", "58mm", "compact");
             Lines lines = L::_buildBillingHeaderLines(profile, kEscPosStoreLabel, true);
             lines.push_back(BillingCompactReceipt::text(" ESTIMATE ", true, true));
             PrintLine token = L::_receiptTextLine("A-017", 1, 1, 1);
             token.width = 2;
             token.height = 2;
             // Five characters at three times the width take 15 columns of 32, so the recommended
             // mode does not narrow the token.
             token.fontZoom = 3;
             lines.push_back(token);
             PrintLine qr;
             qr.type = "qrcode";
             qr.content = "upi://pay?pa=sharma@upi&pn=Sharma%20Sweets&am=250.00&cu=INR";
             qr.size = 6;
             qr.align = 1;
             lines.push_back(qr);
             lines.push_back(L::_receiptTextLine("Pay Rs 250", 1));
             PrintLine barcode;
             barcode.type = "barcode";
             // Comes out as bold digits, because the encoder sends no barcode command for this
             // line type.
             barcode.content = "8901234567890";
             barcode.align = 1;
             lines.push_back(barcode);
             return e.buildWindowsThermalReceiptBytes(lines, &profile);
         }},
        {"logo_image_80mm", 42,
         [](const EscPosEncoder& e, const std::filesystem::path& folder) {
             const auto logoPath = folder / "logo.png";
             // The stream is a temporary that closes at the end of this statement, so the PNG is
             // complete on disk before the encoder opens it. The folder has to exist already; the
             // test creates it before the loop.
             std::ofstream(logoPath, std::ios::binary) << pngOf(60, 16);
             BillingPrintProfile profile = documentProfile("auto", "80mm", "compact");
             profile.logoEnabled = true;
             profile.logoPath = logoPath.string();
             PrintLine image;
             image.type = "image";
             // 20 dots wide, so each raster row takes three bytes with four padding bits. This
             // image travels inside the line as Base64, while the logo is read from a file.
             image.content = base64Of(pngOf(20, 8));
             image.align = 2;
             image.linefeed = 2;
             // The logo is not among these lines: the encoder takes it from the profile and places
             // it ahead of them.
             return e.buildWindowsThermalReceiptBytes(
                 {L::_receiptTextLine("Logo above, image below", 1), image,
                  L::_receiptTextLine("End")},
                 &profile);
         }},
        {"lines_without_profile", 32,
         [](const EscPosEncoder& e, const auto&) {
             PrintLine big = L::_receiptTextLine("KITCHEN ORDER", 1, 2, 2);
             // 13 characters at double width take 26 of the 32 columns, so the heading stays
             // within the limit.
             big.fontZoom = 2;
             // The empty line contributes only its feeds, and in the last one the tab becomes two
             // blanks and the curly quotes become straight ones. The null profile selects 32
             // characters and the closing cut.
             return e.buildWindowsThermalReceiptBytes(
                 {big, L::_receiptTextLine(L::_twoColumnReceiptLine("2 x Paneer Tikka", "T4", 32)),
                  L::_receiptTextLine(""), L::_receiptTextLine("\tNo onion \u201Cextra\u201D")},
                 nullptr);
         }},
        {"raw_text_58mm", 32,
         [](const EscPosEncoder&, const auto&) {
             // Uses the static raw text path, so the encoder argument is ignored. The offset of
             // one gives a margin of 12 dots and a width of 372, and the rupee sign and the
             // accented letter stay in UTF-8.
             WindowsPrintOptions options;
             options.autoCut = true;
             options.thermalLeftOffsetChars = 1;
             return EscPosEncoder::_rawTextBytes(
                 "      SHARMA SWEETS\r\nTotal      Rs 250.00\n\u20B9 caf\u00E9\n", options);
         }},
    };
}

// Passes both ends to std::mismatch because the streams may differ in length. When one is a prefix
// of the other, the result is the length of the shorter: 3 for streams of 3 and 5 bytes that agree
// so far.
std::string firstDifference(const EscPosBytes& a, const EscPosBytes& b) {
    const auto mismatch = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return std::to_string(mismatch.first - a.begin());
}

TEST(EscPosGoldenTest, Documents) {
    const std::filesystem::path goldenDir =
        std::filesystem::path(LUMBRISK_FIXTURES_DIR) / "printing" / "escpos";
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("lumbrisk-escpos-" + std::to_string(::getpid()));
    // Has to come before the loop, since the logo document writes its PNG here.
    std::filesystem::create_directories(work);
    const bool update = goldenUpdateRequested();
    // The decoder and brand logo are declared before the encoder built from them, so they are
    // destroyed after it.
    const QtThermalImageDecoder decoder;
    const PrintBrandLogo brandLogo;
    const EscPosEncoder encoder(decoder, brandLogo);
    for (const Document& document : documents()) {
        SCOPED_TRACE(document.name);
        const EscPosBytes actual = document.bytes(encoder, work);
        const auto path = goldenDir / (document.name + ".bin");
        // An update run writes the file and skips the checks below, so a normal run is needed
        // afterwards to learn whether the new bytes read back well and fit the paper.
        if (update) {
            std::filesystem::create_directories(goldenDir);
            // Binary mode matters here and when reading, because a stream full of 0x0A and 0x0D
            // bytes must not have its line ends translated.
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(actual.data()),
                       static_cast<std::streamsize>(actual.size()));
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        // A missing file ends the whole test at this document, whereas the checks below record a
        // failure and let the loop go on.
        ASSERT_TRUE(in) << "missing golden file " << path;
        // The extra parentheses around the first argument keep this from being parsed as a
        // function declaration.
        const EscPosBytes expected((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        // Compares with == inside EXPECT_TRUE so that a failure shows the two readable dumps below
        // and not a long list of byte values.
        EXPECT_TRUE(actual == expected)
            << "first difference at byte " << firstDifference(actual, expected)
            << "\n--- expected ---\n"
            << escpos_reader::describe(expected) << "\n--- actual ---\n"
            << escpos_reader::describe(actual);
        // Every document reads back whole, and no printed line is wider than
        // the paper allows.
        const auto summary = escpos_reader::read(actual);
        // These checks look at the actual bytes, independent of the golden file, so they also
        // catch a malformed or too wide stream that was accepted into a golden file.
        EXPECT_TRUE(summary.wellFormed) << summary.text;
        EXPECT_LE(summary.widestLine, document.width) << summary.text;
    }
    std::filesystem::remove_all(work);
}

}  // namespace
}  // namespace lumbrisk
