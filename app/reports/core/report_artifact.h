#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace lumbrisk {

// One cell of a report table. The kind decides how a file writes it: a double
// with two decimals, an integer as a whole number, a text unchanged, an empty
// cell (std::monostate) as nothing. Tables built from the store never hold
// an empty cell; the writers accept one.
using ReportCell = std::variant<std::monostate, std::string, std::int64_t, double>;
using ReportRow = std::vector<ReportCell>;

// One report table as shown, printed and exported.
struct ReportArtifact {
    std::string title;
    std::string key;  // the file stem of an exported file
    std::string subtitle;
    std::vector<std::string> headers;
    std::vector<ReportRow> rows;

    bool operator==(const ReportArtifact&) const = default;
};

}  // namespace lumbrisk
