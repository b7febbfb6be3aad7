#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumbrisk {

// What a guide entry shows when guide mode is on: a title, one summary line
// and its points. The dashboard's guide sheet shows it.
struct BillingGuideEntry {
    std::string title;
    std::string summary;
    std::vector<std::string> points;
    bool operator==(const BillingGuideEntry&) const = default;
};

// Whole rupees or counts as the bars and boards show them: halves away from
// zero (149.5 -> "150"), never "-0".
std::string wholeNumberText(double value);

// The figures of the selected slot's draft that the checkout bar shows.
struct CheckoutBarValues {
    std::string slotLabel;
    std::int64_t lineCount = 0;
    std::int64_t itemCount = 0;
    double subtotal = 0;
    double discountAmount = 0;
    double total = 0;
    double waiterTip = 0;
    std::string discountType = "amount";  // "amount" or "percent"
    bool transferMode = false;            // slot 0
    bool purchaseMode = false;            // slot -1
    std::string preset;
    bool guideMode = false;
};

enum class CheckoutBarVariant { transfer, purchase, desktop, compact };

// Every action a bar control can ask for.
enum class CheckoutAction {
    paid,
    credit,
    collect,
    token,
    kotMenu,  // opens the KOT / Token choice
    estimate,
    shift,
    merge,
    transferPrintOnly,
    transferSave,
    transferSaveAndPrint,
    savePurchase,
};

// One figure: label over value; `text` already holds the "-" and the prefix.
struct CheckoutFigure {
    std::string label;
    std::string text;
    bool emphasised = false;
    bool operator==(const CheckoutFigure&) const = default;
};

// The narrow chip with a label over "<count> items".
struct CheckoutPill {
    std::string label;
    std::string count;
    bool operator==(const CheckoutPill&) const = default;
};

enum class CheckoutButtonStyle { outlined, filled };

struct CheckoutButtonSpec {
    CheckoutAction action = CheckoutAction::paid;
    std::string label;
    std::string icon;    // a glyph name; empty for none
    std::string keyCap;  // empty for none
    CheckoutButtonStyle style = CheckoutButtonStyle::outlined;
    // The fill of a filled button as 0xRRGGBB; 0 means the accent-strong
    // colour of the theme.
    std::uint32_t fill = 0;
    bool darkForeground = false;  // black label instead of white
    bool accentBorder = false;    // outlined with the accent at 48 %
};

// The bar's layout and texts, worked out from its values; the widget only
// draws them.
class CheckoutBarModel {
public:
    static constexpr int kDesktopWidth = 1180;
    static constexpr int kWideDesktopWidth = 1480;

    static CheckoutBarVariant variant(const CheckoutBarValues& values, int windowWidth);
    static CheckoutPill pill(const CheckoutBarValues& values, CheckoutBarVariant variant);
    // "1 item", "0 items", "7 items": the count of pieces on the counter's
    // chips and tiles.
    static std::string itemsText(std::int64_t count);
    // The figures after the pill (desktop: the metrics after the item count).
    static std::vector<CheckoutFigure> figures(const CheckoutBarValues& values,
                                               CheckoutBarVariant variant);
    // The button rows, top to bottom.
    static std::vector<std::vector<CheckoutButtonSpec>> buttonRows(const CheckoutBarValues& values,
                                                                   CheckoutBarVariant variant);

    static int desktopSummaryWidth(int windowWidth);
    static int desktopDiscountWidth(int windowWidth);
    // "Disc %" or "Disc Rs".
    static std::string discountHint(const std::string& discountType);

    static BillingGuideEntry tokenGuide();
    static BillingGuideEntry kotTokenGuide();
    static BillingGuideEntry collectGuide(bool desktop);
    static BillingGuideEntry discountGuide();
};

}  // namespace lumbrisk
