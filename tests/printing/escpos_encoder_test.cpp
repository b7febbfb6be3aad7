/*
 * Pins the byte streams that the receipt encoder, the brand logo helper, the Qt image decoder and
 * the raw text path produce. Receipt tests build print lines and a profile, pass them through the
 * fixture's encode(), and compare the whole stream or search it for a run of command bytes. Images
 * go through a fake decoder whose request log shows how often and at what width the encoder asked
 * for a decode. That log lives as long as the fixture, so a test that checks it twice clears it in
 * between. Skipped images and logos are checked through captured standard output, and logo files
 * live in a folder made and removed around each logo test.
 */
#include "printing/core/escpos_encoder.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "printing/core/print_brand_logo.h"
#include "printing/escpos_reader.h"
#include "printing/image/qt_thermal_image_decoder.h"
#include "printing/receipt_test_support.h"

namespace lumbrisk {
namespace {

using namespace receipt_test;
using E = EscPosEncoder;
using Bytes = EscPosBytes;

// Decodes the fake image format "W,H" into a solid black image and records
// the widths it was asked to scale to.
class FakeDecoder : public ThermalImageDecoder {
public:
    // The request is logged before the content is parsed, so a failed decode is logged too; -1
    // stands for a call without a target width. The text of the exception matters, because the
    // failure tests expect it inside the printed diagnostic.
    ThermalImage decode(std::string_view encoded, std::optional<int> targetWidth) const override {
        requests.push_back(targetWidth.value_or(-1));
        const auto comma = encoded.find(',');
        if (comma == std::string_view::npos) {
            throw std::runtime_error("not an image");
        }
        int width = std::stoi(std::string(encoded.substr(0, comma)));
        int height = std::stoi(std::string(encoded.substr(comma + 1)));
        if (targetWidth) {
            // The height must be worked out before width is overwritten, since it needs the
            // original ratio. The integer division rounds down: "600,20" at 368 gives 20 * 368 /
            // 600 = 12 rows, the figure the logo test expects.
            height = height * *targetWidth / width;
            width = *targetWidth;
        }
        ThermalImage image{width, height, {}};
        // Four bytes per pixel, opaque black, so each real pixel becomes a set bit and only the
        // padding bits at the end of a raster row stay clear.
        for (int i = 0; i < width * height; ++i) {
            image.rgba.insert(image.rgba.end(), {0, 0, 0, 255});
        }
        return image;
    }
    // Mutable because decode() is const in the interface, yet has to record its calls.
    mutable std::vector<int> requests;
};

// Takes ints so that character literals, hex values and computed expressions can be mixed in one
// list without narrowing errors; the cast keeps the low eight bits.
Bytes bytesOf(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) {
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

// Matches one contiguous run in the given order, so a needle that spans several commands also pins
// their sequence and that nothing is sent between them.
bool contains(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

Bytes textBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

class EscPosEncoderTest : public ::testing::Test {
protected:
    // Builds a new encoder per call over the same decoder, so the decoder's requests add up across
    // calls within a test. The profile may be null, which selects the defaults checked in
    // WithoutAProfile.
    Bytes encode(const std::vector<PrintLine>& lines, const BillingPrintProfile* profile) {
        return E(decoder, brandLogo).buildWindowsThermalReceiptBytes(lines, profile);
    }
    FakeDecoder decoder;
    PrintBrandLogo brandLogo;
};

TEST_F(EscPosEncoderTest, WithoutAProfile) {
    const Bytes bytes = encode({textLine("Hello")}, nullptr);
    // The text attributes are sent before the text and reset after it, so no line leaks its style
    // into the next. With no profile the stream closes with a feed of five and the cut command.
    EXPECT_EQ(bytes, bytesOf({0x1B, 0x40,                          // initialise
                              0x1B, 0x61, 0x00, 0x1B, 0x45, 0x00,  // left, not bold
                              0x1B, 0x2D, 0x00, 0x1D, 0x21, 0x00,  // no underline, size 1
                              'H',  'e',  'l',  'l',  'o',  0x0A,  // text
                              0x1D, 0x21, 0x00, 0x1B, 0x45, 0x00, 0x1B, 0x2D,
                              0x00, 0x1B, 0x64, 0x05, 0x1D, 0x56, 0x42, 0x00}))
        << escpos_reader::describe(bytes);
    // These two defaults belong together: 384 dots over 32 characters is 12 dots per character.
    EXPECT_EQ(E::thermalDots(nullptr), 384);
    EXPECT_EQ(E::thermalChars(nullptr), 32);
}

TEST_F(EscPosEncoderTest, ProfileFigures) {
    struct Case {
        const char* mode;
        const char* paper;
        std::int64_t width;
        int dots, chars;
    };
    // The recommended mode ignores the configured width (70 still gives 32) and uses 48 characters
    // on 80 mm. In the other modes shown, 0 selects the paper's default and a set width is held
    // within 24 to 80, so 99 becomes 80 and 10 becomes 24. The dots depend on the paper alone.
    const Case cases[] = {{"recommended", "58mm", 70, 384, 32}, {"recommended", "80mm", 0, 576, 48},
                          {"auto", "80mm", 0, 576, 42},         {"auto", "58mm", 0, 384, 32},
                          {"auto", "80mm", 70, 576, 70},        {"auto", "80mm", 99, 576, 80},
                          {"thermalRaw", "58mm", 10, 384, 24}};
    for (const auto& c : cases) {
        const BillingPrintProfile profile = profileFor(c.mode, c.paper, c.width);
        EXPECT_EQ(E::thermalDots(&profile), c.dots) << c.mode << c.paper;
        EXPECT_EQ(E::thermalChars(&profile), c.chars) << c.mode << c.paper;
    }
    // Without auto cut: four lines of feed and no cut.
    BillingPrintProfile profile = profileFor("auto", "58mm");
    profile.thermalAutoCut = false;
    const Bytes bytes = encode({}, &profile);
    // An empty document still initialises the printer and feeds, so the whole stream is five
    // bytes.
    EXPECT_EQ(bytes, bytesOf({0x1B, 0x40, 0x1B, 0x64, 0x04}));
}

TEST_F(EscPosEncoderTest, TextLinesAreCutToTheLineWidth) {
    const std::string forty(40, 'a');
    const Bytes bytes = encode({textLine(forty)}, nullptr);
    EXPECT_TRUE(contains(bytes, textBytes(std::string(32, 'a') + "\n")));
    // Needed beside the check above, which would also match the last 32 letters of an uncut line
    // of 40.
    EXPECT_FALSE(contains(bytes, textBytes(std::string(33, 'a'))));
    // Tabs count as two characters.
    const Bytes tabbed = encode({textLine("\t" + std::string(31, 'b'))}, nullptr);
    // The tab is expanded before the cut: 2 blanks and 31 letters make 33 characters, so one
    // letter is lost.
    EXPECT_TRUE(contains(tabbed, textBytes("  " + std::string(30, 'b') + "\n")));
    // Trailing blanks and tabs are dropped, whereas the leading tab in the case above keeps its
    // two columns.
    EXPECT_EQ(E::_fitReceiptRawText("a\tb  \t", 10), "a  b");
    EXPECT_EQ(E::_fitReceiptRawText("abc", 0), "");
}

TEST_F(EscPosEncoderTest, TextScaleAndRecommendedNarrowing) {
    struct Case {
        const char* mode;
        int length, zoom, width, height;
        std::uint8_t sizeByte;
    };
    // The size byte holds the width scale minus one in its high half and the height scale minus
    // one in its low half, so zoom 2 is 0x11. A width or height flag of 1 doubles its direction at
    // zoom 1 but adds nothing to zoom 3. Narrowing lowers the width scale alone: 11 x 3 = 33
    // exceeds 32, so 0x22 becomes 0x02.
    const Case cases[] = {
        {"recommended", 20, 2, 0, 0, 0x01},  // 20 x 2 > 32: width scale back to 1
        {"recommended", 16, 2, 0, 0, 0x11},
        {"auto", 20, 2, 0, 0, 0x11},  // only the recommended mode narrows
        {"auto", 5, 1, 1, 0, 0x10},
        {"auto", 5, 1, 0, 1, 0x01},
        {"auto", 5, 12, 0, 0, 0x77},  // zoom clamped to 8
        {"auto", 5, -3, 0, 0, 0x00},
        {"recommended", 10, 3, 1, 1, 0x22},  // large token text: 3 x 10 fits 32
        {"recommended", 11, 3, 1, 1, 0x02},
    };
    for (const auto& c : cases) {
        const BillingPrintProfile profile = profileFor(c.mode, "58mm");
        PrintLine line = textLine(std::string(static_cast<std::size_t>(c.length), 'x'));
        line.fontZoom = c.zoom;
        line.width = c.width;
        line.height = c.height;
        const Bytes bytes = encode({line}, &profile);
        // The trailing 'x' ties the match to the size command directly before the text; the reset
        // to size 1 after the line is followed by another command and cannot match.
        EXPECT_TRUE(contains(bytes, bytesOf({0x1D, 0x21, c.sizeByte, 'x'})))
            << c.mode << " " << c.length << "\n"
            << escpos_reader::describe(bytes);
    }
}

TEST_F(EscPosEncoderTest, ReverseBoldAlignAndFeeds) {
    PrintLine band = textLine("DAIRY", 1, 1);
    // A reversed line is padded to the full 32 columns, 5 letters and 27 blanks, so the black band
    // spans the paper. The line feed goes out while reverse is still on, and the attributes are
    // reset after it.
    band.reverse = 1;
    const Bytes bytes = encode({band}, nullptr);
    const Bytes expected = [] {
        Bytes b = bytesOf({0x1B, 0x61, 0x01, 0x1B, 0x45, 0x01, 0x1B, 0x2D, 0x00, 0x1D, 0x21, 0x00,
                           0x1D, 0x42, 0x01});
        const std::string padded = "DAIRY" + std::string(27, ' ');
        b.insert(b.end(), padded.begin(), padded.end());
        for (int v :
             {0x0A, 0x1D, 0x42, 0x00, 0x1D, 0x21, 0x00, 0x1B, 0x45, 0x00, 0x1B, 0x2D, 0x00}) {
            b.push_back(static_cast<std::uint8_t>(v));
        }
        return b;
    }();
    EXPECT_TRUE(contains(bytes, expected)) << escpos_reader::describe(bytes);

    // Right alignment, two feeds; linefeed 0 ends the line without a feed.
    EXPECT_TRUE(contains(encode({textLine("r", 2, 0, 2)}, nullptr),
                         bytesOf({0x1B, 0x61, 0x02, 0x1B, 0x45, 0x00})));
    // The feed count includes the one that ends the line, so 2 gives two 0x0A bytes before the
    // reset commands begin.
    EXPECT_TRUE(
        contains(encode({textLine("r", 2, 0, 2)}, nullptr), bytesOf({'r', 0x0A, 0x0A, 0x1D})));
    // An alignment outside the known values, here 7, falls back to left.
    EXPECT_TRUE(contains(encode({textLine("r", 7, 0, 0)}, nullptr),
                         bytesOf({0x1B, 0x61, 0x00, 0x1B, 0x45, 0x00})));
    EXPECT_TRUE(contains(encode({textLine("r", 0, 0, 0)}, nullptr), bytesOf({'r', 0x1D, 0x21})));
    // An empty (or blank) text line is only its feeds.
    EXPECT_EQ(encode({textLine("  ", 0, 0, 3)}, nullptr),
              bytesOf({0x1B, 0x40, 0x0A, 0x0A, 0x0A, 0x1B, 0x64, 0x05, 0x1D, 0x56, 0x42, 0x00}));
    // With no text and no feeds the line adds nothing, not even attribute commands, so the stream
    // equals that of an empty document.
    EXPECT_EQ(encode({textLine("", 0, 0, 0)}, nullptr),
              bytesOf({0x1B, 0x40, 0x1B, 0x64, 0x05, 0x1D, 0x56, 0x42, 0x00}));
    // A wild feed count is capped.
    EXPECT_EQ(E::_escPosEmptyLines(1 << 30).size(), static_cast<std::size_t>(E::kMaxLineFeeds));
    // The feed command carries its count in one byte, so 300 is held at 255 instead of wrapping to
    // 44.
    EXPECT_EQ(E::_escPosFeed(300), bytesOf({0x1B, 0x64, 0xFF}));
    // A count of zero sends no command at all.
    EXPECT_TRUE(E::_escPosFeed(0).empty());
}

TEST_F(EscPosEncoderTest, SafeTextMapping) {
    EXPECT_EQ(E::_thermalSafeText("\u20B9 50 \u2013 \u201Cok\u201D \u2018x\u2019 \u2014"),
              "Rs 50 - \"ok\" 'x' -");
    // The Devanagari letter takes three bytes in UTF-8 but gives one question mark, so the mapping
    // works per character and column counts stay right.
    EXPECT_EQ(E::_thermalSafeText("\u0915a"), "?a");
    // The accented letter survives the mapping as UTF-8; the conversion to one byte, 0xE9, happens
    // later, as the stream check below shows.
    EXPECT_EQ(E::_thermalSafeText("caf\u00E9"), "caf\u00E9");
    const Bytes bytes = encode({textLine("caf\u00E9 \u20B9\u0915")}, nullptr);
    EXPECT_TRUE(contains(bytes, bytesOf({'c', 'a', 'f', 0xE9, ' ', 'R', 's', '?', 0x0A})));
    // Control characters never reach the printer as commands.
    const Bytes control = encode({textLine("a\x1B@b\x1DV\x01\rc")}, nullptr);
    // ESC, GS, 0x01 and the carriage return each become a question mark, so "ESC @" inside an item
    // name cannot reset the printer. The printable characters after them are kept.
    EXPECT_TRUE(contains(control, textBytes("a?@b?V??c\n"))) << escpos_reader::describe(control);
    // A line break inside a line (the custom footer) prints as a new line.
    EXPECT_TRUE(contains(encode({textLine("one\ntwo")}, nullptr), textBytes("one\ntwo\n")));
}

TEST_F(EscPosEncoderTest, BarcodeAndQrCode) {
    PrintLine barcode;
    barcode.type = "barcode";
    barcode.content = "  8901234567890 ";
    // A barcode line is sent as trimmed, bold digits, with no barcode command: the first digit
    // directly follows the size command.
    EXPECT_TRUE(contains(encode({barcode}, nullptr),
                         bytesOf({0x1B, 0x45, 0x01, 0x1B, 0x2D, 0x00, 0x1D, 0x21, 0x00, '8'})));
    // Blank content drops the barcode line completely, feeds included, unlike the QR code with an
    // empty payload at the end of this test.
    barcode.content = "  ";
    EXPECT_EQ(encode({barcode}, nullptr), encode({}, nullptr));

    PrintLine qr;
    qr.type = "qrcode";
    qr.content = " upi://pay?pa=x ";
    qr.align = 1;
    qr.size = 6;
    qr.linefeed = 2;
    // The order is alignment, model, module size, error correction, stored data, then print. The
    // stored length counts three parameter bytes besides the data: the 14 characters left after
    // trimming give 17.
    Bytes expected =
        bytesOf({0x1B, 0x61, 0x01, 0x1D, 0x28, 0x6B, 0x04, 0x00, 0x31, 0x41, 0x32, 0x00,
                 0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, 0x06, 0x1D, 0x28, 0x6B, 0x03,
                 0x00, 0x31, 0x45, 0x31, 0x1D, 0x28, 0x6B, 17,   0x00, 0x31, 0x50, 0x30});
    const Bytes data = textBytes("upi://pay?pa=x");
    expected.insert(expected.end(), data.begin(), data.end());
    for (int v : {0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30, 0x0A, 0x0A}) {
        expected.push_back(static_cast<std::uint8_t>(v));
    }
    EXPECT_TRUE(contains(encode({qr}, nullptr), expected));

    // Module size clamped to 1..8.
    EXPECT_EQ(E::_escPosQrCode("x", 0, 12)[19], 8);
    // Index 19 is the module size: 3 alignment bytes, 9 for the model, then the eighth byte of the
    // size command. Adding a command ahead of it would shift this index.
    EXPECT_EQ(E::_escPosQrCode("x", 0, 0)[19], 1);
    // Long data: the 16-bit length carries the high byte.
    const Bytes longQr = E::_escPosQrCode(std::string(300, 'z'), 0, 4);
    // The error correction command takes bytes 20 to 27, so the store command starts at 28 and its
    // length sits at 31 and 32, low byte first. 300 characters plus 3 is 303, sent as 47 and 1.
    EXPECT_EQ(longQr[31], (303 & 0xFF));
    EXPECT_EQ(longQr[32], (303 >> 8));
    // Data the length field cannot carry is not sent at all.
    testing::internal::CaptureStdout();
    // 70000 characters plus three exceed the 65535 that two bytes can hold.
    EXPECT_TRUE(E::_escPosQrCode(std::string(70000, 'z'), 0, 4).empty());
    // The captured text is discarded, so its wording is not pinned here. The capture has to be
    // ended all the same, since GoogleTest allows one at a time.
    testing::internal::GetCapturedStdout();

    // An empty payload still feeds a line.
    qr.content = " ";
    qr.linefeed = 0;
    // The single 0x0A comes out even though linefeed is 0, so at least one feed is sent here.
    EXPECT_EQ(encode({qr}, nullptr),
              bytesOf({0x1B, 0x40, 0x0A, 0x1B, 0x64, 0x05, 0x1D, 0x56, 0x42, 0x00}));
}

TEST_F(EscPosEncoderTest, LeftMargin) {
    struct Case {
        int chars;
        std::int64_t offset;
        int dots;
        int left, width;
    };
    // Dots per character are the paper's dots over its characters, rounded: 576 / 42 is 13.7, so
    // 14. The margin is that times the offset, and the print width is what remains, so the two add
    // up to the paper's dots, as in 24 + 360 = 384.
    const Case cases[] = {
        {32, 2, 384, 24, 360},   {42, 1, 576, 14, 562},
        {24, 12, 384, 192, 192}, {32, 40, 384, 144, 240},  // offset clamped to 12
        {80, 12, 384, 96, 288},  // 384 / 80 rounds to 5 dots: at least 8 per character
    };
    for (const auto& c : cases) {
        // Both values go out low byte first: 562 is sent as 0x32, 0x02.
        const Bytes expected = bytesOf(
            {0x1D, 0x4C, c.left & 0xFF, c.left >> 8, 0x1D, 0x57, c.width & 0xFF, c.width >> 8});
        EXPECT_EQ(E::_escPosThermalLeftOffset(c.chars, c.offset, c.dots), expected)
            << c.chars << " " << c.offset;
    }
    // No offset, or a negative one, sends neither command, leaving the printer's own margin and
    // width in force.
    EXPECT_TRUE(E::_escPosThermalLeftOffset(32, 0, 384).empty());
    EXPECT_TRUE(E::_escPosThermalLeftOffset(32, -4, 384).empty());
    // Values are held to what two bytes can carry; without that 70000 would wrap to 4464 and -1
    // would turn into the largest width.
    EXPECT_EQ(E::_escPosDotCommand(0x57, 70000), bytesOf({0x1D, 0x57, 0xFF, 0xFF}));
    EXPECT_EQ(E::_escPosDotCommand(0x57, -1), bytesOf({0x1D, 0x57, 0x00, 0x00}));

    // In the stream: right after initialising; never in the recommended mode.
    BillingPrintProfile profile = profileFor("auto", "58mm");
    profile.configuredThermalLeftOffsetChars = 2;
    const Bytes bytes = encode({}, &profile);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 10),
              bytesOf({0x1B, 0x40, 0x1D, 0x4C, 24, 0, 0x1D, 0x57, 0x68, 0x01}));
    // The offset is still 2 at this point, so the missing margin command is due to the mode alone.
    profile.windowsPrintMode = "recommended";
    EXPECT_FALSE(contains(encode({}, &profile), bytesOf({0x1D, 0x4C})));
}

TEST_F(EscPosEncoderTest, RasterPixels) {
    // Transparent, light grey (Y 190), opaque Y 189, half-transparent black,
    // nearly transparent black; then padding bits stay white.
    const std::vector<std::uint8_t> rgba = {
        0,   0,   0,   0,    // transparent: white
        190, 190, 190, 255,  // Y = 190: white
        189, 189, 189, 255,  // Y = 189: black
        0,   0,   0,   128,  // over white: 127, black
        0,   0,   0,   20,   // alpha 20: white
        0,   0,   0,   21,   // alpha 21, but over white 234: white
        0,   0,   0,   255,  // black
        255, 0,   0,   255,  // red: Y 76, black
        0,   0,   255, 255,  // blue: Y 29, black
    };
    // Nine pixels need two bytes per row, with the leftmost pixel in the highest bit. The ninth
    // pixel, blue, is the top bit of the second byte, and the seven bits after it are padding.
    const Bytes raster = E::_escPosRasterImageBytes(rgba, 9, 1);
    EXPECT_EQ(raster, bytesOf({0x1D, 0x76, 0x30, 0x00, 2, 0, 1, 0, 0b00110011, 0b10000000}));
    // Two rows of nine pixels need 72 bytes but 36 are given; nothing is sent, because a header
    // that promises more data than follows would swallow the next commands.
    EXPECT_TRUE(E::_escPosRasterImageBytes(rgba, 9, 2).empty());  // pixels missing
    EXPECT_TRUE(E::_escPosRasterImageBytes({}, 0, 0).empty());
}

TEST_F(EscPosEncoderTest, ImageLinesAndTheirFailures) {
    PrintLine image;
    image.type = "image";
    image.align = 2;
    image.linefeed = 0;
    image.content = " MTAsMg== ";  // "10,2"
    const Bytes bytes = encode({image}, nullptr);
    // Ten black pixels fill one byte and two bits of the next, hence 0xFF, 0xC0 per row. One feed
    // follows although linefeed is 0.
    Bytes expected = bytesOf(
        {0x1B, 0x61, 0x02, 0x1D, 0x76, 0x30, 0x00, 2, 0, 2, 0, 0xFF, 0xC0, 0xFF, 0xC0, 0x0A});
    EXPECT_TRUE(contains(bytes, expected)) << escpos_reader::describe(bytes);
    // The first decode asks for the natural size; an image that already fits is used as it is, so
    // there is no second request.
    EXPECT_EQ(decoder.requests, (std::vector<int>{-1}));

    // Too wide: decoded again at dots - 16.
    decoder.requests.clear();
    image.content = "NjAwLDEw";  // "600,10"
    encode({image}, nullptr);
    EXPECT_EQ(decoder.requests, (std::vector<int>{-1, 368}));

    struct Case {
        const char* content;
        const char* diagnostic;
    };
    // The two cases fail at different stages. The first stops in Base64 decoding, at the blank
    // with index 3; the second is valid Base64 whose content the image decoder rejects.
    const Case failures[] = {
        {"not base64!", "Windows thermal image skipped: Invalid Base64 character at 3\n"},
        {"bm9wZQ==", "Thermal image decode failed: not an image\n"},  // "nope"
    };
    for (const auto& c : failures) {
        image.content = c.content;
        testing::internal::CaptureStdout();
        const Bytes skipped = encode({image, textLine("after")}, nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.diagnostic);
        // A failed image costs only itself: the following text comes out as if the image line had
        // not been there.
        EXPECT_EQ(skipped, encode({textLine("after")}, nullptr));
    }
    image.content = "   ";
    EXPECT_EQ(encode({image}, nullptr), encode({}, nullptr));
}

TEST_F(EscPosEncoderTest, Base64) {
    EXPECT_EQ(E::_decodeBase64("aGVsbG8="), "hello");
    // Missing padding is accepted, and the two checks below show that the URL-safe and the
    // standard alphabet decode alike.
    EXPECT_EQ(E::_decodeBase64("aGVsbG8"), "hello");
    EXPECT_EQ(E::_decodeBase64("-_8="), std::string("\xFB\xFF", 2));
    EXPECT_EQ(E::_decodeBase64("+/8="), std::string("\xFB\xFF", 2));
    EXPECT_EQ(E::_decodeBase64(""), "");
    // In turn: too much padding, a lone character that holds only six bits, padding in the middle,
    // an inner blank, and a lone character with padding. Image content is trimmed before decoding,
    // so outer blanks never get this far.
    for (const char* bad : {"aGVsbG8==", "a", "aGV=sbG8", "aGVs bG8=", "a==="}) {
        EXPECT_THROW(E::_decodeBase64(bad), std::invalid_argument) << bad;
    }
}

class LogoTest : public EscPosEncoderTest {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folder.
        folder = std::filesystem::temp_directory_path() /
                 ("lumbrisk-logo-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // Uses one fixed file name, so a later call replaces the earlier logo. The temporary stream
    // closes at the end of its statement, which puts the bytes on disk before the path is
    // returned.
    std::string writeLogo(const std::string& bytes) {
        const auto path = folder / "logo.bin";
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    BillingPrintProfile logoProfile(const std::string& path) {
        BillingPrintProfile profile = profileFor("auto", "58mm");
        profile.logoEnabled = true;
        profile.logoPath = path;
        // Wider than the 368 dots that 58 mm paper leaves for an image, so the paper is the limit
        // unless a test lowers this value.
        profile.configuredLogoWidth = 420;
        return profile;
    }
    std::filesystem::path folder;
};

TEST_F(LogoTest, ScaledDownNeverUp) {
    BillingPrintProfile profile = logoProfile(writeLogo("600,20"));
    const Bytes bytes = encode({textLine("x")}, &profile);
    EXPECT_EQ(decoder.requests, (std::vector<int>{-1, 368}));
    // Centred, right after initialising, then one feed.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 13),
              bytesOf({0x1B, 0x40, 0x1B, 0x61, 0x01, 0x1D, 0x76, 0x30, 0x00, 46, 0, 12, 0}));
    // 368 dots are 46 bytes per row, and 12 rows follow the 13 bytes compared above, so the feed
    // sits directly after the raster data.
    EXPECT_EQ(bytes[13 + 46 * 12], 0x0A);

    decoder.requests.clear();
    profile = logoProfile(writeLogo("100,20"));
    encode({}, &profile);
    // 100 dots fit both limits, so one decode at natural size is enough and the logo is not
    // enlarged.
    EXPECT_EQ(decoder.requests, (std::vector<int>{-1}));

    // The configured logo width limits the size; the recommended mode uses 160.
    decoder.requests.clear();
    profile = logoProfile(writeLogo("300,20"));
    profile.configuredLogoWidth = 20;  // clamped to 40
    encode({}, &profile);
    EXPECT_EQ(decoder.requests, (std::vector<int>{-1, 40}));
    decoder.requests.clear();
    // The configured width is still 20 here, so the 160 below shows that this mode ignores it.
    profile.windowsPrintMode = "recommended";
    encode({}, &profile);
    EXPECT_EQ(decoder.requests, (std::vector<int>{-1, 160}));
}

TEST_F(LogoTest, MissingBadAndLegacyLogos) {
    BillingPrintProfile profile = logoProfile((folder / "none.png").string());
    testing::internal::CaptureStdout();
    EXPECT_EQ(encode({}, &profile),
              bytesOf({0x1B, 0x40, 0x1B, 0x64, 0x05, 0x1D, 0x56, 0x42, 0x00}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // missing: silent

    profile = logoProfile(writeLogo("garbage"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(encode({}, &profile), encode({}, nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Thermal image decode failed: not an image\n");

    // A copy of an earlier built-in logo prints as the current one.
    const std::string legacy = "old logo bytes";
    // The legacy bytes hold no comma, so the fake decoder would reject them; only the replacement
    // "20,8" can give the expected raster of 3 bytes by 8 rows.
    PrintBrandLogo brand({PrintBrandLogo::sha256Hex(legacy)}, [] { return std::string("20,8"); });
    profile = logoProfile(writeLogo(legacy));
    const Bytes replaced = E(decoder, brand).buildWindowsThermalReceiptBytes({}, &profile);
    EXPECT_TRUE(contains(replaced, bytesOf({0x1D, 0x76, 0x30, 0x00, 3, 0, 8, 0})));

    PrintBrandLogo empty({PrintBrandLogo::sha256Hex(legacy)}, [] { return std::string(); });
    testing::internal::CaptureStdout();
    // An empty replacement drops the logo with a diagnostic and does not fall back to the file's
    // own bytes; the receipt itself still prints.
    EXPECT_EQ(E(decoder, empty).buildWindowsThermalReceiptBytes({}, &profile), encode({}, nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Windows thermal logo skipped: Current app logo is empty\n");
}

TEST(PrintBrandLogoTest, DigestAndPassThrough) {
    EXPECT_EQ(PrintBrandLogo::sha256Hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Built without digests, the helper recognises no logo as legacy and returns its input
    // unchanged.
    const PrintBrandLogo none;
    EXPECT_FALSE(none.isLegacyAppLogo("abc"));
    EXPECT_EQ(none.forOutput("abc"), "abc");
    const PrintBrandLogo known({PrintBrandLogo::sha256Hex("abc")},
                               [] { return std::string("new"); });
    EXPECT_TRUE(known.isLegacyAppLogo("abc"));
    EXPECT_EQ(known.forOutput("abc"), "new");
    // The match is on the digest of the whole content, so a single changed letter is enough to
    // pass through.
    EXPECT_EQ(known.forOutput("abd"), "abd");
}

TEST(QtThermalImageDecoderTest, DecodesAndScalesWithTheAspectRatio) {
    QImage source(40, 10, QImage::Format_RGBA8888);
    source.fill(QColor(255, 255, 255, 255));
    // Four different channel values in one corner expose swapped channels, a flipped image, or
    // colours premultiplied by the alpha of 200. PNG is lossless, so they can be compared exactly.
    source.setPixelColor(0, 0, QColor(10, 20, 30, 200));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(source.save(&buffer, "PNG"));
    const std::string encoded(png.constData(), static_cast<std::size_t>(png.size()));

    const QtThermalImageDecoder decoder;
    const ThermalImage image = decoder.decode(encoded, std::nullopt);
    EXPECT_EQ(image.width, 40);
    EXPECT_EQ(image.height, 10);
    // Must stop the test on failure, because the next check reads the first eight bytes.
    ASSERT_EQ(image.rgba.size(), 40u * 10 * 4);
    EXPECT_EQ(std::vector<std::uint8_t>(image.rgba.begin(), image.rgba.begin() + 8),
              (std::vector<std::uint8_t>{10, 20, 30, 200, 255, 255, 255, 255}));
    // Only the width is given; the height of 5 follows from the 40 to 10 ratio.
    const ThermalImage scaled = decoder.decode(encoded, 20);
    EXPECT_EQ(scaled.width, 20);
    EXPECT_EQ(scaled.height, 5);
    EXPECT_EQ(scaled.rgba.size(), 20u * 5 * 4);
    EXPECT_THROW(decoder.decode("not an image", std::nullopt), std::runtime_error);
}

TEST(RawTextBytesTest, LineEndsMarginAndCut) {
    WindowsPrintOptions options;
    // A lone line feed becomes CR LF and an existing CR LF is not doubled, while a lone carriage
    // return stays as it is. Without a cut, two blank lines follow the last one.
    EXPECT_EQ(E::_rawTextBytes("a\r\nb\nc\rd", options),
              bytesOf({0x1B, 0x40, 'a', 0x0D, 0x0A, 'b', 0x0D, 0x0A, 'c', 0x0D, 'd', 0x0D, 0x0A,
                       0x0D, 0x0A, 0x0D, 0x0A}));
    options.autoCut = true;
    options.thermalLeftOffsetChars = 3;
    // Raw text stays UTF-8, so the rupee sign goes out as its three bytes and not as "Rs". The
    // margin is 3 x 12 = 36 dots, leaving 348, sent as 0x5C, 0x01. With the cut on, a feed of four
    // replaces the blank lines.
    EXPECT_EQ(E::_rawTextBytes("\u20B9", options),
              bytesOf({0x1B, 0x40, 0x1D, 0x4C, 36,   0,    0x1D, 0x57, 0x5C, 0x01, 0xE2,
                       0x82, 0xB9, 0x0D, 0x0A, 0x1B, 0x64, 0x04, 0x1D, 0x56, 0x42, 0x00}));
    // Offsets beyond 12 characters are clamped: 144 dots of margin.
    options.thermalLeftOffsetChars = 40;
    const Bytes clamped = E::_rawTextBytes("", options);
    EXPECT_EQ(Bytes(clamped.begin() + 2, clamped.begin() + 10),
              bytesOf({0x1D, 0x4C, 144, 0, 0x1D, 0x57, 240, 0}));
    // Bad UTF-8 goes out as the replacement character.
    options.thermalLeftOffsetChars = 0;
    EXPECT_TRUE(contains(E::_rawTextBytes("\xFF", options), bytesOf({0xEF, 0xBF, 0xBD})));
}

}  // namespace
}  // namespace lumbrisk
