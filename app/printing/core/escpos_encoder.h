#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "printing/core/billing_print_profile.h"
#include "printing/core/print_line.h"

namespace lumbrisk {

class PrintBrandLogo;

using EscPosBytes = std::vector<std::uint8_t>;

// A decoded image: 8-bit RGBA (not premultiplied), row by row, top row first.
struct ThermalImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    bool operator==(const ThermalImage&) const = default;
};

// Turns encoded image bytes (PNG, JPEG, ...) into pixels.
class ThermalImageDecoder {
public:
    virtual ~ThermalImageDecoder() = default;
    // The first frame; scaled to `targetWidth` with the aspect ratio kept when
    // one is given. Throws std::exception with a readable message on failure.
    virtual ThermalImage decode(std::string_view encoded, std::optional<int> targetWidth) const = 0;
};

// The ESC/POS byte stream of a list of print lines for a receipt printer,
// and the raw stream of plain text. No code page is ever selected: bytes
// 80..FF print in whatever code page the printer starts with.
class EscPosEncoder {
public:
    // The decoder and the brand logo must outlive the encoder.
    EscPosEncoder(const ThermalImageDecoder& decoder, const PrintBrandLogo& brandLogo)
        : _decoder(decoder), _brandLogo(brandLogo) {}

    // The whole receipt: initialise, left margin, logo, the lines, then feed
    // and cut. `profile` may be null. Images and the logo that cannot be read
    // are left out with a diagnostic line on standard output.
    EscPosBytes buildWindowsThermalReceiptBytes(const std::vector<PrintLine>& lines,
                                                const BillingPrintProfile* profile) const;

    // Figures derived from the profile (null allowed).
    static int thermalDots(const BillingPrintProfile* profile);
    static int thermalChars(const BillingPrintProfile* profile);

    // Line feeds are capped so that a wild count cannot make a wild stream.
    static constexpr int kMaxLineFeeds = 255;

    static EscPosBytes _escPosAlign(int align);
    static EscPosBytes _escPosBold(bool on);
    static EscPosBytes _escPosUnderline(bool on);
    static EscPosBytes _escPosTextSize(int widthScale, int heightScale);
    static EscPosBytes _escPosFeed(int lines);
    static EscPosBytes _escPosEmptyLines(int count);
    static EscPosBytes _escPosDotCommand(std::uint8_t code, std::int64_t value);
    static EscPosBytes _escPosThermalLeftOffset(int chars, std::int64_t offset, int dots);
    static EscPosBytes _escPosTextLine(std::string_view text, const PrintLine& line, int chars,
                                       bool recommended, bool forceBold = false);
    static EscPosBytes _escPosQrCode(std::string_view text, int align, int moduleSize);
    EscPosBytes _windowsThermalLogoBytes(int dots, const BillingPrintProfile& profile) const;
    EscPosBytes _windowsThermalImageLineBytes(const PrintLine& line, int dots) const;
    EscPosBytes _escPosRasterImageFromEncoded(std::string_view encoded, int align, int feeds,
                                              int maxWidth) const;
    static EscPosBytes _escPosRasterImageBytes(const std::vector<std::uint8_t>& rgba, int width,
                                               int height);
    std::optional<ThermalImage> _decodeThermalImage(std::string_view encoded, int maxWidth) const;
    // Width and height scale of a text line, before the recommended narrowing.
    static std::pair<int, int> _thermalTextScale(const PrintLine& line);
    // Tabs become two blanks, trailing white space goes, then a cut to chars.
    static std::string _fitReceiptRawText(std::string_view text, int chars);
    // One character per byte: the rupee sign becomes "Rs", dashes and curly
    // quotes their plain forms, any other code point above 255 "?".
    static std::string _thermalSafeText(std::string_view text);

    // The raw plain-text stream: UTF-8 text with CR LF line ends, on a
    // 384-dot print width whatever the paper.
    static EscPosBytes _rawTextBytes(std::string_view text, const WindowsPrintOptions& options);
    static EscPosBytes _rawEscPosDotCommand(std::uint8_t code, std::int64_t value);

    // Strict Base64 (standard or URL-safe alphabet, padding optional).
    // Throws std::invalid_argument on bad input.
    static std::string _decodeBase64(std::string_view text);

private:
    const ThermalImageDecoder& _decoder;
    const PrintBrandLogo& _brandLogo;
};

}  // namespace lumbrisk
