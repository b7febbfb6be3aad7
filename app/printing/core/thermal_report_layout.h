#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumbrisk {

// One output line of a report table laid out for receipt paper.
struct ThermalReportLine {
    std::string text;
    bool bold = false;

    bool operator==(const ThermalReportLine&) const = default;
};

// A report cell: absent, a text, a whole number or a floating-point number.
using ThermalReportCell = std::variant<std::monostate, std::string, std::int64_t, double>;
using ThermalReportRow = std::vector<ThermalReportCell>;

// Any report table as label: value lines on a narrow receipt. A table of
// two columns named metric and value prints one line per metric; any other
// table prints each record as a block of its columns.
class ThermalReportLayout {
public:
    // Throws std::invalid_argument for a width outside 24..48 and for fewer
    // than two headers ("Report needs columns").
    static std::vector<ThermalReportLine> build(const std::vector<std::string>& headers,
                                                std::string_view subtitle,
                                                const std::vector<ThermalReportRow>& rows,
                                                std::string_view title, int width);
};

}  // namespace lumbrisk
