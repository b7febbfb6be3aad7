#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "printing/core/billing_print_profile.h"
#include "tokens/controllers/token_mode_ports.h"
#include "tokens/core/token_figures.h"

namespace lumbrisk {

class PrinterService;

// The daily summary's print: refused with a snack bar without a current
// printer or without product rows; a print that fails shows its error over
// the screen instead of passing it on.
QCoro::Task<void> printDailySummary(PrinterService& printer, std::shared_ptr<TokenUiPort> ui,
                                    TokenFigures::Summary summary,
                                    std::optional<BillingPrintProfile> profile,
                                    std::string scopeLabel);

}  // namespace lumbrisk
