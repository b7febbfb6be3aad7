#pragma once

#include <string>
#include <type_traits>
#include <variant>

#include "reports/core/billing_report_export_service.h"
#include "reports/core/report_artifact.h"

namespace lumbrisk::report_test {

// A table as readable lines that show each cell's kind: texts in single
// quotes, integers bare, doubles with their two decimals and a "d" suffix.
inline std::string dump(const ReportArtifact& table) {
    std::string out = table.title + " [" + table.key + "] " + table.subtitle + "\n";
    for (std::size_t i = 0; i < table.headers.size(); ++i) {
        out += (i ? " | " : "") + table.headers[i];
    }
    out += "\n";
    for (const ReportRow& row : table.rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            out += i ? " | " : "";
            std::visit(
                [&out](const auto& cell) {
                    using T = std::decay_t<decltype(cell)>;
                    if constexpr (std::is_same_v<T, std::string>) {
                        out += "'" + cell + "'";
                    } else if constexpr (std::is_same_v<T, std::int64_t>) {
                        out += std::to_string(cell);
                    } else if constexpr (std::is_same_v<T, double>) {
                        out += BillingReportExportService::_plainValue(cell) + "d";
                    } else {
                        out += "null";
                    }
                },
                row[i]);
        }
        out += "\n";
    }
    return out;
}

}  // namespace lumbrisk::report_test
