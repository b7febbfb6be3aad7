#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrisk {

// A small uncompressed PDF 1.4 file of A4 pages in one standard font, written
// as text: either precomposed page content streams, or plain lines that it
// lays out itself (11 points, 48 lines a page, 92 characters a line).
class SimplePdfDocument {
public:
    static constexpr int kLineWidth = 92;
    static constexpr int kLinesPerPage = 48;

    std::vector<std::string> lines;
    std::optional<std::vector<std::string>> pages;  // when set, lines are ignored
    std::string fontName = "Helvetica";

    // The whole file: catalogue, page tree, font, a page and a content
    // stream per page, the cross-reference table and the trailer; ends in
    // "%%EOF" with no line feed.
    std::string build() const;

    // Printable ASCII only: every other character becomes a space, runs of
    // spaces become one and trailing spaces go (a leading space stays).
    static std::string _pdfText(std::string_view text);
    // `_pdfText` with "\", "(" and ")" escaped for a PDF string.
    static std::string _escapePdfText(std::string_view text);
    // `_pdfText` cut into lines of at most `width` (at least 1) characters
    // at the last space within the width, or hard at the width when there
    // is none; always at least one line.
    static std::vector<std::string> _wrap(std::string_view text, int width);

    // Wrapped lines cut into pages; no lines at all give one page holding
    // "No report data".
    static std::vector<std::vector<std::string>> _paginate(const std::vector<std::string>& lines);
    static std::string _pageContent(const std::vector<std::string>& pageLines);
};

}  // namespace lumbrisk
