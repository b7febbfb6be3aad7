#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "printing/billing_print_profile.h"
#include "tokens/token_figures.h"
#include "tokens/token_mode_ports.h"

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
