/*
 * Ties each design template kind to its two settings keys and to the function that supplies its
 * built-in template, so callers can loop over one table instead of handling each kind separately.
 */
#include "printing/core/printer_settings_keys.h"

#include "printing/core/billing_print_design_template.h"

namespace lumbrisk {

const std::array<DesignTemplateKeys, 8>& designTemplateKeys() {
    using T = BillingPrintDesignTemplate;
    // Rows follow the order of DesignTemplateKind. The size is fixed at eight: a missing row would
    // still compile, leaving a last entry with empty keys and a null builtIn. The Bill keys say
    // "DesignerReceipt", so keys cannot be derived from the kind's name.
    static const std::array<DesignTemplateKeys, 8> kinds = {{
        {DesignTemplateKind::Bill, "billingPrinterDesignerReceiptTemplate",
         "billingPrinterDesignerReceiptTemplate80mm", &T::defaultBillJsonForPaperSize},
        {DesignTemplateKind::Estimate, "billingPrinterEstimateReceiptTemplate",
         "billingPrinterEstimateReceiptTemplate80mm", &T::defaultEstimateJsonForPaperSize},
        {DesignTemplateKind::SalesReturn, "billingPrinterSalesReturnTemplate",
         "billingPrinterSalesReturnTemplate80mm", &T::defaultSalesReturnJsonForPaperSize},
        {DesignTemplateKind::StockReport, "billingPrinterStockReportTemplate",
         "billingPrinterStockReportTemplate80mm", &T::defaultStockReportJsonForPaperSize},
        {DesignTemplateKind::Kot, "billingPrinterKotTemplate", "billingPrinterKotTemplate80mm",
         &T::defaultKotJsonForPaperSize},
        {DesignTemplateKind::Gtc, "billingPrinterGtcTemplate", "billingPrinterGtcTemplate80mm",
         &T::defaultGtcJsonForPaperSize},
        {DesignTemplateKind::TokenReceipt, "billingPrinterTokenReceiptTemplate",
         "billingPrinterTokenReceiptTemplate80mm", &T::defaultTokenReceiptJsonForPaperSize},
        {DesignTemplateKind::TokenSummary, "billingPrinterTokenSummaryTemplate",
         "billingPrinterTokenSummaryTemplate80mm", &T::defaultTokenSummaryJsonForPaperSize},
    }};
    // The table is static, so the reference stays valid after the call.
    return kinds;
}

}  // namespace lumbrisk
