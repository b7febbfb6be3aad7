#pragma once

#include "printing/core/billing_printer_settings.h"

namespace lumbrisk {

// Whether saving `next` over `current` changes a protected printer setting
// and so needs the `editPrinterDetails` permission. The paper size is free
// to switch; texts compare trimmed (the custom receipt template only at its
// end, as its leading spaces lay out the print), the print mode and receipt
// style exactly, the font size at one decimal.
bool printerSettingsChangeNeedsAdmin(const BillingPrinterSettings& current,
                                     const BillingPrinterSettings& next);

}  // namespace lumbrisk
