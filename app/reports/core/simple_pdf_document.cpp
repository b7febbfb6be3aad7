/*
 * Turns plain text lines or ready-made page streams into the bytes of one PDF file held in a
 * string. build() passes lines to _paginate, which wraps and groups them, and then to
 * _pageContent, which turns a group into drawing operators; when pages is set, both steps are
 * skipped. Objects must be appended in number order, because an object's number is its position in
 * the offsets list and references are computed from the same numbering. The cross-reference table
 * comes last, written from those recorded offsets.
 */
#include "reports/core/simple_pdf_document.h"

#include <cstdio>
#include <stdexcept>

namespace lumbrisk {
namespace {

// The offset is recorded before any text is added, so it points at the first digit of "N 0 obj".
// Pushing it first also makes offsets.size() the object's number, starting at 1.
void appendObject(std::string& file, std::vector<std::size_t>& offsets, const std::string& body) {
    offsets.push_back(file.size());
    file += std::to_string(offsets.size());
    file += " 0 obj\n";
    file += body;
    file += "\nendobj\n";
}

}  // namespace

std::string SimplePdfDocument::_pdfText(std::string_view text) {
    // Any byte outside printable ASCII (a UTF-8 sequence byte included)
    // becomes a space; as runs of spaces collapse to one, a character of
    // several bytes ends as one space just as a single code point would.
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const char printable = byte >= 32 && byte <= 126 ? c : ' ';
        if (printable == ' ' && !out.empty() && out.back() == ' ') {
            continue;
        }
        out += printable;
    }
    // Text made up only of spaces ends empty here, and _wrap then returns it as one empty line.
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

std::string SimplePdfDocument::_escapePdfText(std::string_view text) {
    const std::string plain = _pdfText(text);
    std::string out;
    out.reserve(plain.size() + 8);
    for (const char c : plain) {
        // A bare parenthesis could end the string early and a bare backslash would start an
        // escape. The added characters lengthen the text, so wrapping has to count characters
        // before this step.
        if (c == '\\' || c == '(' || c == ')') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

std::vector<std::string> SimplePdfDocument::_wrap(std::string_view text, int width) {
    if (width < 1) {
        throw std::invalid_argument("Wrap width must be at least 1");
    }
    const auto limit = static_cast<std::size_t>(width);
    const std::string plain = _pdfText(text);
    std::string_view rest = plain;
    std::vector<std::string> lines;
    while (rest.size() > limit) {
        // A space at the position `width` itself still breaks there.
        std::size_t cut = rest.rfind(' ', limit);
        // A cut at 0 means the only space in reach is a leading one, and breaking there would give
        // an empty line. With width 3, "abc def" breaks at the space into "abc" and "def", while
        // "abcdefgh" is cut hard into "abc", "def" and "gh".
        if (cut == std::string_view::npos || cut == 0) {
            cut = limit;
        }
        lines.emplace_back(rest.substr(0, cut));
        rest.remove_prefix(cut);
        // The space at the break is dropped so that the next line does not start indented. As
        // plain has no trailing space, something other than a space is left for the next line.
        while (!rest.empty() && rest.front() == ' ') {
            rest.remove_prefix(1);
        }
    }
    lines.emplace_back(rest);
    return lines;
}

std::vector<std::vector<std::string>> SimplePdfDocument::_paginate(
    const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> pages;
    for (const std::string& line : lines) {
        for (std::string& part : _wrap(line, kLineWidth)) {
            // A page is opened only when a line is waiting for it, so 48 lines give one page and
            // 49 give two, with no empty page at the end.
            if (pages.empty() || pages.back().size() == kLinesPerPage) {
                pages.emplace_back();
            }
            pages.back().push_back(std::move(part));
        }
    }
    if (pages.empty()) {
        pages.push_back({"No report data"});
    }
    return pages;
}

std::string SimplePdfDocument::_pageContent(const std::vector<std::string>& pageLines) {
    std::string content = "BT\n/F1 11 Tf\n40 800 Td\n14 TL\n";
    for (const std::string& line : pageLines) {
        content += '(';
        content += _escapePdfText(line);
        content += ") Tj\nT*\n";
    }
    content += "ET";
    return content;
}

std::string SimplePdfDocument::build() const {
    std::vector<std::string> contents;
    // An empty list that is set is used as it stands and gives a page tree with a count of 0; "No
    // report data" comes only from _paginate.
    if (pages) {
        contents = *pages;
    } else {
        for (const auto& page : _paginate(lines)) {
            contents.push_back(_pageContent(page));
        }
    }
    const std::size_t n = contents.size();

    std::string kids;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) {
            kids += ' ';
        }
        // Objects 1 to 3 are fixed, so page i is object 2i + 4 and its content 2i + 5: two pages
        // use 4 and 5, then 6 and 7. The loop that appends them must keep this pairing.
        kids += std::to_string(2 * i + 4) + " 0 R";
    }

    std::size_t total = 0;
    for (const std::string& content : contents) {
        total += content.size();
    }
    std::string file;
    file.reserve(total + 300 * n + 400);
    std::vector<std::size_t> offsets;
    offsets.reserve(2 * n + 3);
    file += "%PDF-1.4\n";
    // The order of these three is fixed by number: the trailer names object 1 as the root, pages
    // name 2 as their parent and 3 as their font.
    appendObject(file, offsets, "<< /Type /Catalog /Pages 2 0 R >>");
    appendObject(file, offsets,
                 "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
    appendObject(file, offsets, "<< /Type /Font /Subtype /Type1 /BaseFont /" + fontName + " >>");
    for (std::size_t i = 0; i < n; ++i) {
        appendObject(file, offsets,
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font "
                     "<< /F1 3 0 R >> >> /Contents " +
                         std::to_string(2 * i + 5) + " 0 R >>");
        // The length counts the content bytes only, not the line feeds that set them apart from
        // "stream" and "endstream".
        appendObject(file, offsets,
                     "<< /Length " + std::to_string(contents[i].size()) + " >>\nstream\n" +
                         contents[i] + "\nendstream");
    }

    const std::size_t xref = file.size();
    // The table has 2n + 3 objects plus the free entry 0, so two pages give 8.
    const std::size_t size = 2 * n + 4;
    file += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char entry[32];
        // An entry must be exactly 20 bytes, the space before the line feed included, because
        // readers find entry N by multiplying.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        file += entry;
    }
    file += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF";
    return file;
}

}  // namespace lumbrisk
