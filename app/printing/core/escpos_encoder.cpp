/*
 * Encodes PrintLine lists, or plain text, as ESC/POS bytes for a thermal printer. The main path
 * resets the printer, sets the margin, adds the logo, encodes each line by its type and ends with
 * a feed or cut. Text is first reduced to characters that fit one byte, then fitted to the line;
 * images are decoded, scaled down if needed and sent as one-bit rasters. A logo or image that
 * fails with an exception is logged and left out, so the rest of the receipt still prints. Text
 * lines set their style before printing and reset it afterwards.
 */
#include "printing/core/escpos_encoder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/log.h"
#include "core/numeric.h"
#include "core/text.h"
#include "printing/core/print_brand_logo.h"

namespace lumbrisk {
namespace {

void append(EscPosBytes& out, const EscPosBytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

void diagnostic(std::string_view prefix, const std::string& error) {
    logLine(std::string(prefix) + error);
}

// Control characters would reach the printer as commands (a product name
// holding ESC or GS could cut, reset or resize the receipt): they print as
// "?". Tabs and line breaks stay, as the text line handles them.
std::u32string printable(std::u32string text) {
    for (char32_t& c : text) {
        // A carriage return falls into this range too and prints as "?".
        if ((c < 0x20 && c != U'\t' && c != U'\n') || c == 0x7F) {
            c = U'?';
        }
    }
    return text;
}

// The rupee sign prints as two characters, so a line laid out to the full
// width grows by one per sign and the cut would take the end of the line
// (often an amount). Up to that many blanks are taken out of the longest
// inner runs of blanks first.
std::u32string squeezeRupeeGrowth(std::u32string text, std::string_view original, int chars) {
    // Signs are counted in the original because the text already holds "Rs" in their place. With
    // 32 characters per line, a full line with one sign has grown to 33, and taking out one blank
    // brings it back to 32.
    int allowance = 0;
    for (char32_t c : toCodePoints(original)) {
        allowance += c == U'\u20B9' ? 1 : 0;
    }
    while (allowance > 0 && static_cast<int>(text.size()) > chars) {
        // The runs are measured again for every blank removed, so the loss is spread over the
        // widest gaps.
        std::size_t bestAt = 0;
        std::size_t bestLength = 0;
        for (std::size_t i = 0; i < text.size();) {
            if (text[i] != U' ') {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < text.size() && text[end] == U' ') {
                ++end;
            }
            // Runs at the start or end do not count: leading blanks are indentation. Among equal
            // runs the first one is taken.
            if (end - i > bestLength && i > 0 && end < text.size()) {
                bestAt = i;
                bestLength = end - i;
            }
            i = end;
        }
        // Single blanks stay, as removing one would join two words; whatever is still too long is
        // cut by the caller.
        if (bestLength < 2) {
            break;
        }
        text.erase(bestAt, 1);
        --allowance;
    }
    return text;
}

// One byte per character; every character is at most U+00FF by now.
void appendLatin1(EscPosBytes& out, std::u32string_view text) {
    for (char32_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c <= 0xFF ? c : U'?'));
    }
}

// Throws when the file cannot be opened or the read breaks off, so half a logo is not mistaken for
// a whole one; _windowsThermalLogoBytes catches this.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("Cannot read " + path.string());
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw std::runtime_error("Cannot read " + path.string());
    }
    return bytes;
}

// Accepts the standard and the URL-safe alphabet side by side. Anything else, blanks and "="
// included, gives -1.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+' || c == '-') {
        return 62;
    }
    if (c == '/' || c == '_') {
        return 63;
    }
    return -1;
}

}  // namespace

int EscPosEncoder::thermalDots(const BillingPrintProfile* profile) {
    return thermalPaperDotWidth(profile);
}

// A configured width is held to 24..80. Without one, the paper decides: 42 for paper other than 58
// mm, and 32 for 58 mm or when there is no profile.
int EscPosEncoder::thermalChars(const BillingPrintProfile* profile) {
    const std::int64_t configured = profile ? profile->lineWidthChars() : 0;
    if (configured >= 1) {
        return static_cast<int>(clampValue<std::int64_t>(configured, 24, 80));
    }
    return profile && !profile->is58mm() ? 42 : 32;
}

EscPosBytes EscPosEncoder::buildWindowsThermalReceiptBytes(
    const std::vector<PrintLine>& lines, const BillingPrintProfile* profile) const {
    const int dots = thermalDots(profile);
    const int chars = thermalChars(profile);
    const bool recommended = profile && profile->useRecommendedPrinting();
    const std::int64_t offset = profile ? profile->thermalLeftOffsetChars() : 0;
    const bool cut = profile ? profile->thermalAutoCut : true;

    // ESC @ returns the printer to its defaults, which would also undo the margin, so it has to
    // come first.
    EscPosBytes out{0x1B, 0x40};
    append(out, _escPosThermalLeftOffset(chars, offset, dots));
    if (profile && profile->hasLogo()) {
        append(out, _windowsThermalLogoBytes(dots, *profile));
    }
    for (const PrintLine& line : lines) {
        if (line.type == "text") {
            const std::string text = _thermalSafeText(trimRight(line.content));
            // A blank line prints no text but keeps its line feeds, so spacing in the layout
            // survives.
            if (text.empty()) {
                append(out, _escPosEmptyLines(line.linefeed));
            } else {
                append(out, _escPosTextLine(text, line, chars, recommended));
            }
        } else if (line.type == "barcode") {
            // No barcode symbol: the value prints as bold text.
            const std::string text = _thermalSafeText(trim(line.content));
            if (!text.empty()) {
                append(out, _escPosTextLine(text, line, chars, recommended, true));
            }
        } else if (line.type == "qrcode") {
            const std::string text = _thermalSafeText(trim(line.content));
            if (!text.empty()) {
                append(out, _escPosQrCode(text, line.align, line.size));
            }
            // At least one feed follows the code, and it is sent even when the content is empty
            // and no code prints.
            append(out, _escPosEmptyLines(std::max(1, line.linefeed)));
        } else if (line.type == "image") {
            append(out, _windowsThermalImageLineBytes(line, dots));
        }
    }
    // The feed moves the last lines past the print head before the cut; without a cut it leaves
    // paper to tear at.
    if (cut) {
        append(out, _escPosFeed(5));
        append(out, {0x1D, 0x56, 0x42, 0x00});
    } else {
        append(out, _escPosFeed(4));
    }
    return out;
}

// Values other than 1 and 2 fall back to left.
EscPosBytes EscPosEncoder::_escPosAlign(int align) {
    const std::uint8_t n = align == 2 ? 2 : (align == 1 ? 1 : 0);
    return {0x1B, 0x61, n};
}

EscPosBytes EscPosEncoder::_escPosBold(bool on) {
    return {0x1B, 0x45, static_cast<std::uint8_t>(on ? 1 : 0)};
}

EscPosBytes EscPosEncoder::_escPosUnderline(bool on) {
    return {0x1B, 0x2D, static_cast<std::uint8_t>(on ? 1 : 0)};
}

// GS ! packs both scales into one byte, each less one, with width in the high half: 2 by 2 gives
// 0x11 and normal size 0x00.
EscPosBytes EscPosEncoder::_escPosTextSize(int widthScale, int heightScale) {
    const int w = clampValue(widthScale, 1, 8);
    const int h = clampValue(heightScale, 1, 8);
    return {0x1D, 0x21, static_cast<std::uint8_t>((w - 1) * 16 + (h - 1))};
}

// The count travels in one byte, hence the limit of 255.
EscPosBytes EscPosEncoder::_escPosFeed(int lines) {
    if (lines < 1) {
        return {};
    }
    return {0x1B, 0x64, static_cast<std::uint8_t>(clampValue(lines, 0, 255))};
}

// The cap keeps a wrong line feed count from running out a long strip of paper.
EscPosBytes EscPosEncoder::_escPosEmptyLines(int count) {
    if (count < 1) {
        return {};
    }
    return EscPosBytes(static_cast<std::size_t>(std::min(count, kMaxLineFeeds)), 0x0A);
}

// The value goes out low byte first: 576 is 0x0240 and is sent as 0x40, 0x02. Clamping to 16 bits
// keeps a larger value from wrapping round to a small one.
EscPosBytes EscPosEncoder::_escPosDotCommand(std::uint8_t code, std::int64_t value) {
    const auto v = static_cast<std::uint32_t>(clampValue<std::int64_t>(value, 0, 65535));
    return {0x1D, code, static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)};
}

EscPosBytes EscPosEncoder::_rawEscPosDotCommand(std::uint8_t code, std::int64_t value) {
    return _escPosDotCommand(code, value);
}

// Shifts the print area right by whole characters and narrows it by the same amount. With 384 dots
// and 32 characters a character is 12 dots, so an offset of 3 gives a left margin of 36 and a
// width of 348. An offset of 0 sends nothing and leaves the printer's default area.
EscPosBytes EscPosEncoder::_escPosThermalLeftOffset(int chars, std::int64_t offset, int dots) {
    const std::int64_t o = clampValue<std::int64_t>(offset, 0, 12);
    if (o == 0) {
        return {};
    }
    // The lower bound of 24 also keeps a character count of 0 from dividing by zero.
    const auto d = static_cast<std::int64_t>(
        std::round(static_cast<double>(dots) / static_cast<double>(std::max(chars, 24))));
    // The margin stops 128 dots short of the paper width, so a strip of at least that width stays
    // printable.
    const std::int64_t left =
        std::min<std::int64_t>(std::max(0, dots - 128), o * std::max<std::int64_t>(d, 8));
    const std::int64_t width = std::max<std::int64_t>(128, dots - left);
    EscPosBytes out = _escPosDotCommand(0x4C, left);
    append(out, _escPosDotCommand(0x57, width));
    return out;
}

// The width and height flags ask for double size, the zoom for a factor on both axes, and the
// larger wins: zoom 3 with the width flag set gives 3 by 3.
std::pair<int, int> EscPosEncoder::_thermalTextScale(const PrintLine& line) {
    const int zoom = clampValue(line.fontZoom, 1, 8);
    return {std::max(zoom, line.width >= 1 ? 2 : 1), std::max(zoom, line.height >= 1 ? 2 : 1)};
}

EscPosBytes EscPosEncoder::_escPosTextLine(std::string_view text, const PrintLine& line, int chars,
                                           bool recommended, bool forceBold) {
    // This first cut is loose, at four times the width, because cutting to the width now would
    // drop an amount at the end before any blanks could be squeezed out. Text that went through
    // _thermalSafeText before passes through it unchanged.
    const std::string full = _fitReceiptRawText(
        fromCodePoints(printable(toCodePoints(_thermalSafeText(text)))), std::max(chars, 0) * 4);
    // Squeezing must come before this final cut, which drops whatever is still over the width.
    std::u32string printed = toCodePoints(_fitReceiptRawText(
        fromCodePoints(squeezeRupeeGrowth(toCodePoints(full), line.content, chars)), chars));
    // Padding carries the dark band across the full line instead of ending it behind the last
    // letter.
    if (line.reverse == 1 && printed.size() < static_cast<std::size_t>(std::max(chars, 0))) {
        printed.append(static_cast<std::size_t>(chars) - printed.size(), U' ');
    }
    auto [w, h] = _thermalTextScale(line);
    // In recommended mode a line that would overflow when enlarged goes back to single width and
    // keeps its height: 20 characters at double width need 40 of 32 columns. A padded reverse line
    // fills the width already, so it loses its enlargement too.
    if (recommended && static_cast<std::int64_t>(printed.size()) * w > chars) {
        w = 1;
    }
    EscPosBytes out = _escPosAlign(line.align);
    append(out, _escPosBold(forceBold || line.weight >= 1));
    append(out, _escPosUnderline(false));
    append(out, _escPosTextSize(w, h));
    if (line.reverse == 1) {
        append(out, {0x1D, 0x42, 0x01});
    }
    appendLatin1(out, printed);
    append(out, _escPosEmptyLines(line.linefeed));
    if (line.reverse == 1) {
        append(out, {0x1D, 0x42, 0x00});
    }
    // Size and weight are put back so they do not carry into what follows. Alignment is left as it
    // is, since text, QR codes and images each set their own.
    append(out, _escPosTextSize(1, 1));
    append(out, _escPosBold(false));
    append(out, _escPosUnderline(false));
    return out;
}

// Characters outside Latin-1 are replaced before encoding, so the symbol holds the reduced text
// and one byte stands for one character, which lets the character count serve as the length.
EscPosBytes EscPosEncoder::_escPosQrCode(std::string_view text, int align, int moduleSize) {
    const std::u32string data = toCodePoints(_thermalSafeText(text));
    // The length covers the three bytes 0x31, 0x50, 0x30 as well as the data: 20 characters give
    // 23, sent as 0x17, 0x00. The longest payload that fits is 65532 characters.
    const std::size_t k = data.size() + 3;
    if (k > 0xFFFF) {
        // The store command carries a 16-bit length: a longer payload would
        // spill into the stream as text and commands.
        diagnostic("Windows thermal QR skipped: ", "payload too long");
        return {};
    }
    EscPosBytes out = _escPosAlign(align);
    // Model, module size and error correction must be set before the data is stored, and the print
    // command at the end draws what was stored.
    append(out, {0x1D, 0x28, 0x6B, 0x04, 0x00, 0x31, 0x41, 0x32, 0x00});
    append(out, {0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43,
                 static_cast<std::uint8_t>(clampValue(moduleSize, 1, 8))});
    append(out, {0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x45, 0x31});
    append(out, {0x1D, 0x28, 0x6B, static_cast<std::uint8_t>(k & 0xFF),
                 static_cast<std::uint8_t>((k >> 8) & 0xFF), 0x31, 0x50, 0x30});
    appendLatin1(out, data);
    append(out, {0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30});
    return out;
}

// A missing logo file is passed over without a message, while a read or decode error is logged;
// either way the receipt goes on without the logo.
EscPosBytes EscPosEncoder::_windowsThermalLogoBytes(int dots,
                                                    const BillingPrintProfile& profile) const {
    if (!profile.hasLogo()) {
        return {};
    }
    try {
        const std::filesystem::path path(profile.logoPath);
        if (!std::filesystem::exists(path)) {
            return {};
        }
        const std::string bytes = _brandLogo.forOutput(readFile(path));
        // The width wanted by the profile is held to 40..420 and then to the paper less 16 dots:
        // with 384 dots no logo is wider than 368.
        const int maxWidth = std::min(
            static_cast<int>(clampValue<std::int64_t>(profile.logoWidth(), 40, 420)), dots - 16);
        return _escPosRasterImageFromEncoded(bytes, 1, 1, maxWidth);
    } catch (const std::exception& error) {
        diagnostic("Windows thermal logo skipped: ", error.what());
        return {};
    }
}

// Blanks around the Base64 text are trimmed away, but blanks or line breaks inside it make the
// decoder throw, and the image is then logged and skipped.
EscPosBytes EscPosEncoder::_windowsThermalImageLineBytes(const PrintLine& line, int dots) const {
    const std::string content = trim(line.content);
    if (content.empty()) {
        return {};
    }
    try {
        return _escPosRasterImageFromEncoded(_decodeBase64(content), line.align,
                                             std::max(1, line.linefeed), dots - 16);
    } catch (const std::exception& error) {
        diagnostic("Windows thermal image skipped: ", error.what());
        return {};
    }
}

EscPosBytes EscPosEncoder::_escPosRasterImageFromEncoded(std::string_view encoded, int align,
                                                         int feeds, int maxWidth) const {
    const std::optional<ThermalImage> image = _decodeThermalImage(encoded, maxWidth);
    if (!image) {
        return {};
    }
    const EscPosBytes raster = _escPosRasterImageBytes(image->rgba, image->width, image->height);
    // Without a raster nothing is sent at all, not even the alignment or the feeds.
    if (raster.empty()) {
        return {};
    }
    EscPosBytes out = _escPosAlign(align);
    append(out, raster);
    append(out, _escPosEmptyLines(feeds));
    return out;
}

std::optional<ThermalImage> EscPosEncoder::_decodeThermalImage(std::string_view encoded,
                                                               int maxWidth) const {
    // The floor of 8 keeps the limit positive when the paper width less its border comes out at
    // zero or below.
    const int limit = std::max(maxWidth, 8);
    try {
        // The first decode is at natural size, to learn the width; only an image that is too wide
        // is decoded a second time with the limit.
        ThermalImage image = _decoder.decode(encoded, std::nullopt);
        if (image.width <= limit) {
            return image;
        }
        // Never enlarged; only scaled down to the printable width.
        return _decoder.decode(encoded, limit);
    } catch (const std::exception& error) {
        diagnostic("Thermal image decode failed: ", error.what());
        return std::nullopt;
    }
}

// Expects four bytes per pixel, rows from the top down, and packs them into a GS v 0 raster with a
// set bit for a black dot. Sizes that do not fit the header, or too few pixels, give an empty
// result.
EscPosBytes EscPosEncoder::_escPosRasterImageBytes(const std::vector<std::uint8_t>& rgba, int width,
                                                   int height) {
    if (width < 1 || height < 1) {
        return {};
    }
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    // Rows are rounded up to whole bytes: 100 pixels take 13 bytes, and the 4 spare bits in the
    // last one stay white.
    const std::size_t rowBytes = (w + 7) / 8;
    // The header carries 16-bit sizes, and the pixels must all be there.
    if (rowBytes > 0xFFFF || h > 0xFFFF || rgba.size() / 4 / w < h) {
        // The pixel count is divided by the width, not compared with width times height, so the
        // test itself cannot overflow.
        return {};
    }
    EscPosBytes out{0x1D,
                    0x76,
                    0x30,
                    0x00,
                    static_cast<std::uint8_t>(rowBytes & 0xFF),
                    static_cast<std::uint8_t>((rowBytes >> 8) & 0xFF),
                    static_cast<std::uint8_t>(h & 0xFF),
                    static_cast<std::uint8_t>((h >> 8) & 0xFF)};
    out.reserve(out.size() + rowBytes * h);
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t byte = 0; byte < rowBytes; ++byte) {
            std::uint8_t bits = 0;
            for (std::size_t bit = 0; bit < 8; ++bit) {
                const std::size_t x = byte * 8 + bit;
                if (x >= w) {
                    break;
                }
                const std::uint8_t* p = &rgba[(y * w + x) * 4];
                const unsigned a = p[3];
                // Each channel laid over white, then the luma.
                auto over = [a](unsigned c) { return (c * a + 255 * (255 - a)) / 255; };
                // The weights add up to 1000, so luma stays within 0..255. Opaque red gives 76 and
                // prints black; opaque yellow gives 225 and stays white.
                const unsigned luma =
                    (299 * over(p[0]) + 587 * over(p[1]) + 114 * over(p[2])) / 1000;
                // Nearly transparent pixels are left out whatever their colour. Faint ones drop
                // out through the blend with white: black at alpha 60 becomes 195, just above the
                // threshold.
                if (a > 20 && luma < 190) {
                    // The leftmost pixel takes the highest bit: x = 9 lands in byte 1 as 0x40.
                    bits |= static_cast<std::uint8_t>(0x80 >> bit);
                }
            }
            out.push_back(bits);
        }
    }
    return out;
}

// Tabs become two blanks before the trim and the cut, so they count at their printed width. The
// cut counts code points, not bytes, and therefore cannot split a character.
std::string EscPosEncoder::_fitReceiptRawText(std::string_view text, int chars) {
    if (chars < 1) {
        return {};
    }
    std::string expanded;
    expanded.reserve(text.size());
    for (char c : text) {
        if (c == '\t') {
            expanded += "  ";
        } else {
            expanded += c;
        }
    }
    const std::string trimmed = trimRight(expanded);
    return substrCodePoints(trimmed, 0, static_cast<std::size_t>(chars));
}

// Typographic dashes and quotes get plain counterparts and other characters above U+00FF become
// "?". The rupee sign is the one case that lengthens the text. The result is still UTF-8;
// appendLatin1 makes the single bytes later.
std::string EscPosEncoder::_thermalSafeText(std::string_view text) {
    std::u32string out;
    for (char32_t c : toCodePoints(text)) {
        switch (c) {
            case U'\u20B9':
                out += U"Rs";
                break;
            case U'\u2013':
            case U'\u2014':
                out += U'-';
                break;
            case U'\u201C':
            case U'\u201D':
                out += U'"';
                break;
            case U'\u2018':
            case U'\u2019':
                out += U'\'';
                break;
            default:
                out += c <= 0xFF ? c : U'?';
                break;
        }
    }
    return fromCodePoints(out);
}

// Sends text as it is laid out, with no fitting, styles or character replacement: the bytes go out
// as UTF-8, and control characters in the text reach the printer.
EscPosBytes EscPosEncoder::_rawTextBytes(std::string_view text,
                                         const WindowsPrintOptions& options) {
    EscPosBytes out{0x1B, 0x40};
    const std::int64_t offset = options.safeThermalLeftOffsetChars();
    if (offset > 0) {
        // One offset step is 12 dots on a 384 dot line: 3 steps give a margin of 36 and a width of
        // 348. The cap of 256 leaves exactly the minimum width of 128.
        const std::int64_t left = std::min<std::int64_t>(256, offset * 12);
        append(out, _rawEscPosDotCommand(0x4C, left));
        append(out, _rawEscPosDotCommand(0x57, std::max<std::int64_t>(128, 384 - left)));
    }
    // Well-formed UTF-8 whatever came in; CR LF and lone LF both end a line.
    const std::string utf8 = fromCodePoints(toCodePoints(text));
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') {
            continue;  // the LF that follows writes the line end
        }
        // Every LF goes out as CR LF, while a CR that stands alone passes through unchanged.
        if (utf8[i] == '\n') {
            append(out, {0x0D, 0x0A});
        } else {
            out.push_back(static_cast<std::uint8_t>(utf8[i]));
        }
    }
    // Ends the last line even if the text did not, since the printer holds a line back until its
    // line end arrives.
    append(out, {0x0D, 0x0A});
    if (options.autoCut) {
        append(out, {0x1B, 0x64, 0x04, 0x1D, 0x56, 0x42, 0x00});
    } else {
        append(out, {0x0D, 0x0A, 0x0D, 0x0A});
    }
    return out;
}

// Padding may be left out, but if present it must bring the text to a multiple of four. Throws
// std::invalid_argument for bad input; _windowsThermalImageLineBytes catches it.
std::string EscPosEncoder::_decodeBase64(std::string_view text) {
    std::size_t end = text.size();
    std::size_t padding = 0;
    // At most two "=" are taken off; a third one stays and is rejected as a character in the loop.
    while (end > 0 && text[end - 1] == '=' && padding < 2) {
        --end;
        ++padding;
    }
    if (padding > 0 && text.size() % 4 != 0) {
        throw std::invalid_argument("Invalid Base64 padding");
    }
    // One character over a full group holds only 6 bits and cannot form a byte.
    if (end % 4 == 1) {
        throw std::invalid_argument("Invalid Base64 length");
    }
    std::string out;
    out.reserve(end / 4 * 3 + 2);
    unsigned buffer = 0;
    int bits = 0;
    for (std::size_t i = 0; i < end; ++i) {
        const int value = base64Value(text[i]);
        if (value < 0) {
            throw std::invalid_argument("Invalid Base64 character at " + std::to_string(i));
        }
        // Six bits come in per character and a byte leaves once eight are there. Two final
        // characters bring 12 bits: one byte is written and the 4 left over are dropped. Old bits
        // shifted out at the top of the buffer do no harm, as only the newest ones are read.
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

}  // namespace lumbrisk
