/*
 * Follows the pointers inside a PDF: from the last startxref to the table, from each table entry
 * to its object, and on to the trailer that has to end the file. read() fills one Summary on the
 * way and returns at the first fault, naming it in problem. The comparison is byte for byte, so a
 * PDF laid out in another valid way is reported as faulty too.
 */
#pragma once

// Reads back the structure of the small PDF files the report writers make:
// the objects, the cross-reference table and the trailer. Used by the tests
// and the fuzz target to check that every cross-reference entry points at
// its object.

#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrisk::pdf_reader {

// After a fault objectCount is still 0, but pageCount and contents keep what was gathered from
// earlier objects, so check wellFormed first.
struct Summary {
    bool wellFormed = false;
    std::string problem;  // the first fault found
    std::size_t objectCount = 0;
    std::size_t pageCount = 0;
    std::vector<std::string> contents;  // the page content streams in order
};

inline Summary read(std::string_view file) {
    Summary summary;
    auto fail = [&summary](std::string problem) {
        summary.problem = std::move(problem);
        return summary;
    };
    if (file.substr(0, 9) != "%PDF-1.4\n") {
        return fail("no version line");
    }
    if (file.size() < 5 || file.substr(file.size() - 5) != "%%EOF") {
        return fail("no end marker");
    }
    const std::size_t startxref = file.rfind("startxref\n");
    if (startxref == std::string_view::npos) {
        return fail("no startxref");
    }
    // The copy gives strtoull the closing NUL that a string_view lacks. Text without digits reads
    // as 0, which the next check rejects because the file starts with the version line.
    const std::size_t xref =
        std::strtoull(std::string(file.substr(startxref + 10)).c_str(), nullptr, 10);
    // The bound is tested first because substr throws when its start lies past the end.
    if (xref >= file.size() || file.substr(xref, 7) != "xref\n0 ") {
        return fail("startxref does not point at the table");
    }
    const std::size_t countAt = xref + 7;
    const std::size_t countEnd = file.find('\n', countAt);
    if (countEnd == std::string_view::npos) {
        return fail("no entry count");
    }
    const std::size_t entries =
        std::strtoull(std::string(file.substr(countAt, countEnd - countAt)).c_str(), nullptr, 10);
    std::size_t at = countEnd + 1;
    if (file.substr(at, 20) != "0000000000 65535 f \n") {
        return fail("no free entry");
    }
    at += 20;
    for (std::size_t object = 1; object < entries; ++object, at += 20) {
        const std::string_view entry = file.substr(at, 20);
        if (entry.size() != 20 || entry.substr(10) != " 00000 n \n") {
            return fail("bad entry " + std::to_string(object));
        }
        const std::size_t offset =
            std::strtoull(std::string(entry.substr(0, 10)).c_str(), nullptr, 10);
        const std::string head = std::to_string(object) + " 0 obj\n";
        if (offset >= file.size() || file.substr(offset, head.size()) != head) {
            return fail("entry " + std::to_string(object) + " does not point at its object");
        }
        const std::size_t end = file.find("\nendobj\n", offset);
        if (end == std::string_view::npos) {
            return fail("object " + std::to_string(object) + " has no end");
        }
        const std::string_view body = file.substr(offset + head.size(), end - offset - head.size());
        if (body.substr(0, 11) == "<< /Length ") {
            const std::size_t length =
                std::strtoull(std::string(body.substr(11)).c_str(), nullptr, 10);
            const std::size_t streamAt = body.find(">>\nstream\n");
            // Both 10s are marker lengths: ">>\nstream\n" before the data and "\nendstream" after
            // it. With "<< /Length 44 >>" the marker starts at 14, so the body must be 14 + 10 +
            // 44 + 10 = 78 bytes long.
            if (streamAt == std::string_view::npos || streamAt + 10 + length + 10 != body.size() ||
                body.substr(streamAt + 10 + length) != "\nendstream") {
                return fail("object " + std::to_string(object) + " has a wrong length");
            }
            summary.contents.emplace_back(body.substr(streamAt + 10, length));
        }
        // The slash after "/Page " keeps the "/Pages" tree node from being counted as a page.
        if (body.substr(0, 16) == "<< /Type /Page /") {
            ++summary.pageCount;
        }
    }
    // The trailer is compared through to the last byte, so nothing may stand between the table and
    // the trailer.
    const std::string trailer = "trailer\n<< /Size " + std::to_string(entries) +
                                " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF";
    if (file.substr(at) != trailer) {
        return fail("bad trailer");
    }
    summary.objectCount = entries - 1;
    summary.wellFormed = true;
    return summary;
}

}  // namespace lumbrisk::pdf_reader
