#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/timestamp.h"
#include "printing/core/print_line.h"
#include "tokens/core/token_entry.h"

namespace lumbrisk {

// The line forms of token mode's slips: the single and multi-item token, the
// audit copy framed by its watermark word, the status badge and the cycle
// summary. Pure functions; the print service sends the lines.
class TokenPrintLines {
public:
    // Item counts of a summary in the order the caller built them.
    using SummaryCounts = std::vector<std::pair<std::string, std::int64_t>>;

    static constexpr int kAuditLineWidth = 28;

    static std::vector<PrintLine> _tokenLines(std::string_view storeLabel,
                                              std::string_view itemName, std::int64_t quantity,
                                              const Timestamp& time, std::string_view tokenId,
                                              double amount,
                                              const std::optional<std::string>& qrData);
    // The total counts cancelled items too.
    static std::vector<PrintLine> _multiItemTokenLines(std::string_view storeLabel,
                                                       const std::vector<TokenItem>& items,
                                                       const Timestamp& time,
                                                       std::string_view tokenId,
                                                       const std::optional<std::string>& qrData);

    // The audit copy's texts before wrapping; `now` dates the reprint.
    static std::vector<std::string> _buildAuditContentLines(const TokenEntry& entry,
                                                            std::string_view title,
                                                            const Timestamp& now);
    // Greedy fill of lines of at most 28 characters, words joined by one
    // space; longer words are cut into pieces of 28.
    static std::vector<std::string> _wrapAuditLine(std::string_view text);
    // The letter of the word for this line on both edges of the text cut or
    // padded to 28 characters. A blank word throws std::invalid_argument.
    static std::string _applySideWatermark(std::string_view text, std::string_view watermark,
                                           std::size_t lineIndex);
    static std::vector<PrintLine> _auditTokenLines(const TokenEntry& entry, std::string_view title,
                                                   std::string_view watermark,
                                                   std::string_view storeLabel,
                                                   const Timestamp& now);

    static std::vector<PrintLine> _statusBadgeLines(std::string_view word);

    // "NAME - CYCLE SUMMARY", or "CYCLE SUMMARY" without a store name.
    static std::string _summaryTitle(std::string_view storeName);
    static std::vector<PrintLine> _summaryLines(std::string_view title, const Timestamp& now,
                                                std::string_view scopeLabel,
                                                std::int64_t tokenCount,
                                                const SummaryCounts& counts, double totalAmount);
};

}  // namespace lumbrisk
