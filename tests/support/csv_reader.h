#pragma once

// Reads CSV the way the report files are written (RFC 4180: quoted cells,
// doubled quotes, rows ended by a line feed) into rows of cell texts. A final
// line feed leaves one last row holding one empty cell.

#include <string>
#include <vector>

namespace lumbrisk::testing {

using CsvRow = std::vector<std::string>;

// `endsInsideQuotes`, when given, tells whether the text ended inside a
// quoted cell.
inline std::vector<CsvRow> readCsv(const std::string& text, bool* endsInsideQuotes = nullptr) {
    std::vector<CsvRow> rows(1);
    std::string cell;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().push_back(std::move(cell));
            cell.clear();
        } else if (c == '\n') {
            rows.back().push_back(std::move(cell));
            cell.clear();
            rows.emplace_back();
        } else {
            cell += c;
        }
    }
    rows.back().push_back(std::move(cell));
    if (endsInsideQuotes) {
        *endsInsideQuotes = quoted;
    }
    return rows;
}

}  // namespace lumbrisk::testing
