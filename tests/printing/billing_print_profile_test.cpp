/*
 * Checks how a print profile turns its configured fields into effective values, and how stored
 * settings are resolved into such a profile. Profiles built in memory by configured() are read
 * through getters, which in recommended mode replace the configured layout with a fixed one. The
 * same profiles are then narrowed for a document template or a stock report, which yields a new
 * profile with its own mode and configured values. The later tests write keys to a temporary store
 * before resolving, since the result depends on what is stored at that moment. A caller's profile
 * fills in missing values there, and replaces the whole result when a stored value has the wrong
 * type.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json.h"
#include "printing/core/billing_print_design_template.h"
#include "printing/core/billing_print_profile.h"
#include "printing/printing_test_support.h"
#include "printing/service/active_print_profile.h"
#include "store/records/billing_bill.h"

namespace lumbrisk {
namespace {

using T = BillingPrintDesignTemplate;

// The values differ from the fixed recommended layout and the four margins differ from each other,
// so a getter that reads the wrong field or ignores the mode fails a test. The stock template is
// not JSON; it is only compared as text.
BillingPrintProfile configured(std::string mode, std::string paper = "58mm") {
    BillingPrintProfile p = BillingPrintProfile::builtInDefault();
    p.windowsPrintMode = std::move(mode);
    p.paperSize = std::move(paper);
    p.configuredLineWidthChars = 20;
    p.configuredLogoWidth = 300;
    p.configuredThermalLeftOffsetChars = 4;
    p.configuredWindowsFontSize = 11.5;
    p.configuredMarginLeft = 0;
    p.configuredMarginRight = 1;
    p.configuredMarginTop = 2;
    p.configuredMarginBottom = 3;
    p.templateStyle = "designer";
    p.configuredStockReportTemplateJson = "custom stock";
    return p;
}

TEST(BillingPrintProfileTest, RecommendedModeFixesTheLayout) {
    struct Case {
        std::string mode;
        std::string paper;
        std::int64_t lineWidth, logoWidth, leftOffset;
        double fontSize;
        std::int64_t margins[4];
        std::string style;
        bool builtInStock;
    };
    // In recommended mode only the line width follows the paper: 32 characters on 58mm, 48 on
    // 80mm, in place of the configured 20. The last row shows that the mode is case-sensitive:
    // "Recommended" gets the configured layout, just as "auto" does.
    const std::vector<Case> cases = {
        {"recommended", "58mm", 32, 160, 0, 9.0, {12, 12, 12, 12}, "compact", true},
        {"recommended", "80mm", 48, 160, 0, 9.0, {12, 12, 12, 12}, "compact", true},
        {"auto", "80mm", 20, 300, 4, 11.5, {0, 1, 2, 3}, "designer", false},
        {"thermalRaw", "58mm", 20, 300, 4, 11.5, {0, 1, 2, 3}, "designer", false},
        {"Recommended", "58mm", 20, 300, 4, 11.5, {0, 1, 2, 3}, "designer", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode + " " + c.paper);
        const BillingPrintProfile p = configured(c.mode, c.paper);
        EXPECT_EQ(p.lineWidthChars(), c.lineWidth);
        EXPECT_EQ(p.logoWidth(), c.logoWidth);
        EXPECT_EQ(p.thermalLeftOffsetChars(), c.leftOffset);
        EXPECT_EQ(p.windowsFontSize(), c.fontSize);
        EXPECT_EQ(p.marginLeft(), c.margins[0]);
        EXPECT_EQ(p.marginRight(), c.margins[1]);
        EXPECT_EQ(p.marginTop(), c.margins[2]);
        EXPECT_EQ(p.marginBottom(), c.margins[3]);
        EXPECT_EQ(p.billTemplateStyle(), c.style);
        EXPECT_EQ(p.useDesignerReceiptTemplate(), c.style == "designer");
        // Recommended mode hides the custom stock template behind the built-in one for the paper
        // in use. Other modes return the configured text unchanged.
        EXPECT_EQ(p.stockReportTemplateJson(),
                  c.builtInStock ? T::defaultStockReportJsonForPaperSize(c.paper) : "custom stock");
    }
    // Any other mode behaves as "auto": no special path is chosen.
    const BillingPrintProfile odd = configured("fancy");
    // The default paper applies here; only the mode matters. All three predicates must be false,
    // so code that branches on them needs a path for when none matches.
    EXPECT_FALSE(odd.useRecommendedPrinting() || odd.useThermalRawPrinting() ||
                 odd.useWindowsGraphicsPrinting());
}

TEST(BillingPrintProfileTest, SmallGetters) {
    BillingPrintProfile p;
    EXPECT_TRUE(p.is58mm());
    p.paperSize = "80MM";
    // Paper is matched exactly, so "80MM" is not 80mm and counts as the narrow paper.
    EXPECT_TRUE(p.is58mm());
    p.logoEnabled = true;
    p.logoPath = "  ";
    // Enabling the logo is not enough: a path of spaces counts as no path.
    EXPECT_FALSE(p.hasLogo());
    p.logoPath = "/logo.png";
    EXPECT_TRUE(p.hasLogo());
    EXPECT_FALSE(p.hasBusinessDetails());
    p.mobile = " 98 ";
    // One non-blank detail is sufficient, here a mobile number with spaces around it.
    EXPECT_TRUE(p.hasBusinessDetails());
    // Pins the exact length of the default text, so any edit that changes its size must update
    // this number too.
    EXPECT_EQ(kDefaultCustomReceiptTemplate.size(), 370u);
    // A null profile is accepted and gets the 58mm width of 384 dots.
    EXPECT_EQ(thermalPaperDotWidth(nullptr), 384);
    EXPECT_EQ(thermalPaperDotWidth(&p), 384);
    p.paperSize = "80mm";
    EXPECT_EQ(thermalPaperDotWidth(&p), 576);
}

TEST(BillingPrintProfileTest, WindowsOptionsAndTheirClamps) {
    BillingPrintProfile p = configured("windowsGraphics", "80mm");
    p.logoEnabled = true;
    p.logoPath = "/l.png";
    p.thermalAutoCut = false;
    // Outside recommended mode the options carry the configured values through, so the logo width
    // is 300 and not the fixed 160. The automatic cut follows the profile's thermalAutoCut flag.
    const WindowsPrintOptions options = p.windowsOptions();
    EXPECT_EQ(options.fontSize, 11.5);
    EXPECT_EQ(options.paperSize, "80mm");
    EXPECT_EQ(options.marginBottom, 3);
    EXPECT_TRUE(options.printLogo);
    EXPECT_EQ(options.logoWidth, 300);
    EXPECT_FALSE(options.autoCut);
    EXPECT_EQ(options.thermalLeftOffsetChars, 4);

    // The fields themselves accept out-of-range values; the limits apply only when the safe
    // getters are read. Font size 2 rises to 5, margins -4 and 200 become 0 and 80, logo width
    // 5000 drops to 420 and left offset 40 drops to 12. An unknown paper becomes 58mm.
    WindowsPrintOptions wild;
    wild.fontSize = 2;
    wild.paperSize = "A4";
    wild.marginLeft = -4;
    wild.marginTop = 200;
    wild.logoWidth = 5000;
    wild.thermalLeftOffsetChars = 40;
    EXPECT_EQ(wild.safeFontSize(), 5.0);
    EXPECT_EQ(wild.safePaperSize(), "58mm");
    EXPECT_EQ(wild.safeMarginLeft(), 0);
    EXPECT_EQ(wild.safeMarginTop(), 80);
    EXPECT_EQ(wild.safeLogoWidth(), 420);
    EXPECT_EQ(wild.safeThermalLeftOffsetChars(), 12);
    EXPECT_FALSE(WindowsPrintOptions().autoCut);
}

TEST(BillingPrintProfileTest, InitialModeFollowsWhatIsStored) {
    using Keys = std::vector<std::string>;
    // The initial mode is derived from key names alone, without their values. No keys, or only
    // unrelated ones, means recommended; a sign of earlier printer setup means auto, so an
    // existing layout stays in effect.
    EXPECT_EQ(BillingPrintProfile::initialWindowsPrintMode(Keys{}), "recommended");
    EXPECT_EQ(BillingPrintProfile::initialWindowsPrintMode(Keys{"tokenHistory"}), "recommended");
    EXPECT_EQ(BillingPrintProfile::initialWindowsPrintMode(Keys{"pcSelectedWindowsPrinterName"}),
              "auto");
    // One matching key is enough, wherever it stands in the list.
    EXPECT_EQ(BillingPrintProfile::initialWindowsPrintMode(Keys{"a", "billingPrinterMobile"}),
              "auto");
    // The name must begin with the prefix; finding it later in the key does not count.
    EXPECT_EQ(BillingPrintProfile::initialWindowsPrintMode(Keys{"xbillingPrinter"}), "recommended");
}

TEST(BillingPrintProfileTest, NarrowingToADocumentTemplate) {
    const BillingPrintProfile raw = configured("thermalRaw");
    const std::string bill = T::defaultBillJsonForPaperSize("58mm");

    // No flag (also a broken template, which decodes as the bill): unchanged.
    EXPECT_EQ(raw.forDocumentTemplate(bill), raw);
    EXPECT_EQ(raw.forDocumentTemplate("{broken"), raw);

    // Disabling the designer in the template switches the copy to recommended mode and compact
    // style. The configured fields keep the source's effective values, so the 20 survives in the
    // field while the getter now answers 32.
    const BillingPrintProfile off = raw.forDocumentTemplate(T::disableWindowsDesigner(bill));
    EXPECT_EQ(off.windowsPrintMode, "recommended");
    EXPECT_EQ(off.templateStyle, "compact");
    EXPECT_EQ(off.configuredLineWidthChars, 20);  // the effective values of the thermalRaw profile
    EXPECT_EQ(off.configuredLogoWidth, 300);
    EXPECT_EQ(off.designerReceiptTemplateJson, raw.designerReceiptTemplateJson);
    EXPECT_EQ(off.lineWidthChars(), 32);  // and recommended applies its fixed layout again

    const BillingPrintProfile recommended = configured("recommended", "80mm");
    // Enabling the designer leaves recommended mode, so the fixed layout would be lost. The
    // effective values are therefore written into the configured fields first: width becomes 48
    // and logo 160, although the source had 20 and 300 configured.
    const BillingPrintProfile on = recommended.forDocumentTemplate(T::enableWindowsDesigner(bill));
    EXPECT_EQ(on.windowsPrintMode, "windowsGraphics");
    EXPECT_EQ(on.templateStyle, "designer");
    EXPECT_EQ(on.configuredLineWidthChars, 48);
    EXPECT_EQ(on.configuredLogoWidth, 160);
    EXPECT_EQ(on.configuredWindowsFontSize, 9.0);
    EXPECT_EQ(on.configuredMarginLeft, 12);
    EXPECT_EQ(on.configuredThermalLeftOffsetChars, 0);

    BillingPrintProfile kinds = raw;
    kinds.designerReceiptTemplateJson = "bill";
    kinds.estimateReceiptTemplateJson = "estimate";
    BillingBill receiptBill;
    // Only the exact lower-case status "estimate" selects the estimate template. Every other
    // status tried here, including "Estimate", gets the bill template.
    for (const std::string status : {"paid", "unpaid", "saved", "printed", "Estimate"}) {
        receiptBill.status = status;
        EXPECT_EQ(kinds.designerReceiptTemplateFor(receiptBill), "bill") << status;
    }
    receiptBill.status = "estimate";
    EXPECT_EQ(kinds.designerReceiptTemplateFor(receiptBill), "estimate");

    BillingPrintProfile stock = raw;
    stock.configuredStockReportTemplateJson =
        T::enableWindowsDesigner(T::defaultStockReportJsonForPaperSize("58mm"));
    // The designer flag is taken from the stock report's own template here, and it overrides the
    // profile's thermalRaw mode.
    EXPECT_EQ(stock.forStockReport().windowsPrintMode, "windowsGraphics");
}

TEST(BillingPrintProfileTest, StockReportProfile) {
    struct Case {
        std::string mode;
        std::string paper;
        std::int64_t configuredWidth;
        bool rawThermal;
        std::string expectedMode;
        std::int64_t expectedWidth;
    };
    // Raw output caps the width at what the paper holds, 32 or 48 characters: 40 on 58mm becomes
    // 32, while 20 stays 20. Page output keeps a configured width and turns 0 into 38 or 50. The
    // last row gives 50 and not 48, so the configured width is used there and not recommended
    // mode's effective one. Raw output also forces thermalRaw, except in recommended mode.
    const std::vector<Case> cases = {
        {"auto", "58mm", 40, true, "thermalRaw", 32},
        {"auto", "58mm", 40, false, "auto", 40},
        {"auto", "58mm", 0, true, "thermalRaw", 32},
        {"auto", "58mm", 0, false, "auto", 38},
        {"auto", "58mm", 20, true, "thermalRaw", 20},
        {"windowsGraphics", "80mm", 0, false, "windowsGraphics", 50},
        {"windowsGraphics", "80mm", 60, true, "thermalRaw", 48},
        {"recommended", "58mm", 0, true, "recommended", 32},
        {"recommended", "80mm", 0, false, "recommended", 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode + " " + c.paper + " " + std::to_string(c.configuredWidth) +
                     (c.rawThermal ? " raw" : " page"));
        BillingPrintProfile p = configured(c.mode, c.paper);
        p.configuredLineWidthChars = c.configuredWidth;
        p.configuredWindowsFontSize = 9;
        const BillingPrintProfile report = stockReportPrintProfile(p, c.rawThermal);
        EXPECT_EQ(report.windowsPrintMode, c.expectedMode);
        EXPECT_EQ(report.configuredLineWidthChars, c.expectedWidth);
        EXPECT_EQ(report.configuredWindowsFontSize, 5.0);  // 9 - 6, raised to 5
        EXPECT_EQ(report.configuredMarginLeft, 0);
        EXPECT_EQ(report.configuredMarginBottom, 0);
        // The report stores the effective template, so a recommended profile hands on the built-in
        // one and not "custom stock".
        EXPECT_EQ(report.configuredStockReportTemplateJson, p.stockReportTemplateJson());
    }
    // In recommended mode the report's getters apply the fixed layout again.
    const BillingPrintProfile fixed = stockReportPrintProfile(configured("recommended"), true);
    EXPECT_EQ(fixed.lineWidthChars(), 32);
    EXPECT_EQ(fixed.marginTop(), 12);
    EXPECT_EQ(fixed.windowsFontSize(), 9.0);
}

// Resolving the active profile from the settings store.

class ActiveProfileTest : public ::testing::Test {
protected:
    SettingsStore& store() { return _settings.store(); }
    // Returns void because ASSERT_TRUE needs that. A failed assertion leaves only this helper and
    // not the calling test, which then goes on to its own checks.
    void set(const std::string& key, SettingsValue value) {
        ASSERT_TRUE(store().set(key, std::move(value)));
    }
    // Without an argument the caller profile is null, and the built-in default takes its place.
    BillingPrintProfile resolve(const BillingPrintProfile* given = nullptr) {
        return resolveActivePrintProfile(given, store());
    }

    // GoogleTest builds a new fixture object for each test, so keys stored by one test do not
    // reach the next.
    TempSettings _settings;
};

TEST_F(ActiveProfileTest, EmptyStoreGivesTheDefaultProfileInRecommendedMode) {
    const BillingPrintProfile resolved = resolve();
    BillingPrintProfile expected = BillingPrintProfile::builtInDefault();
    expected.windowsPrintMode = "recommended";
    expected.configuredStockReportTemplateJson = T::defaultStockReportJsonForPaperSize("58mm");
    EXPECT_EQ(resolved, expected);
    EXPECT_EQ(BillingPrintProfile::builtInDefault().configuredStockReportTemplateJson,
              T::legacyStockReportJson());
    // Only the recommended layout of the default's getters reached the result.
    EXPECT_EQ(resolved.configuredLineWidthChars, 0);
}

TEST_F(ActiveProfileTest, Modes) {
    const BillingPrintProfile raw = configured("thermalRaw");
    // The caller's own mode is not used. With nothing stored the result is recommended even for a
    // thermalRaw caller, and a saved printer name changes it to auto.
    EXPECT_EQ(resolve(&raw).windowsPrintMode, "recommended");
    set("pcSelectedWindowsPrinterName", std::string("Counter"));
    EXPECT_EQ(resolve(&raw).windowsPrintMode, "auto");

    // A stored mode is trimmed but not checked against a list, so "fancy" comes through as it is.
    // The printer name saved above remains in the store throughout the loop.
    const std::vector<std::pair<std::string, std::string>> stored = {
        {" thermalRaw ", "thermalRaw"},
        {"  ", "auto"},  // blank counts as none; a printer name is saved
        {"fancy", "fancy"},
        {"windowsGraphics", "windowsGraphics"},
    };
    for (const auto& [value, expected] : stored) {
        set("billingPrinterWindowsPrintMode", value);
        EXPECT_EQ(resolve(&raw).windowsPrintMode, expected) << value;
    }
}

TEST_F(ActiveProfileTest, PaperTextsAndNumbers) {
    BillingPrintProfile caller = configured("auto", "80mm");
    caller.footerText = "Visit again";
    caller.shopName = "Caller Shop";
    set("billingPrinterPaperSize", std::string("58mm"));
    set("billingPrinterShopName", std::string("  "));
    set("billingPrinterFooterText", std::string("   "));
    set("billingPrinterAddress", std::string(" 12 Road "));
    set("billingPrinterLogoWidth", std::int64_t{10});
    set("billingPrinterWindowsFontSize", 20.5);
    set("billingPrinterMarginTop", std::int64_t{95});
    set("billingPrinterThermalLeftOffsetChars", std::int64_t{-3});
    set("billingPrinterShowItemSerial", true);
    set("billingPrinterTemplateStyle", std::string(" odd "));
    set("billingPrinterCustomReceiptTemplate", std::string("{total}  \n\n"));
    // Stored numbers are clamped while resolving: logo width 10 becomes 40, font size 20.5 becomes
    // 16, top margin 95 becomes 80 and left offset -3 becomes 0.
    BillingPrintProfile p = resolve(&caller);
    EXPECT_EQ(p.paperSize, "80mm");  // only a stored "80mm" decides the paper
    EXPECT_EQ(p.shopName, "");       // a blank stored text stays blank
    // Unlike the shop name, a blank footer counts as missing and takes the caller's text.
    EXPECT_EQ(p.footerText, "Visit again");
    EXPECT_EQ(p.address, "12 Road");
    // No mobile number is stored, so the caller's value is kept.
    EXPECT_EQ(p.mobile, caller.mobile);
    EXPECT_EQ(p.configuredLogoWidth, 40);
    EXPECT_EQ(p.configuredWindowsFontSize, 16.0);
    EXPECT_EQ(p.configuredMarginTop, 80);
    EXPECT_EQ(p.configuredMarginLeft, 0);  // the caller's
    EXPECT_EQ(p.configuredThermalLeftOffsetChars, 0);
    EXPECT_TRUE(p.showItemSerial);
    EXPECT_EQ(p.templateStyle, "odd");
    // No mode is stored, but the printer keys make it auto. Recommended mode would report
    // "compact" here and hide the stored style.
    EXPECT_TRUE(p.useRecommendedPrinting() == false && p.billTemplateStyle() == "odd");
    // Trailing spaces and line breaks are removed from the stored template.
    EXPECT_EQ(p.customReceiptTemplate, "{total}");

    set("billingPrinterLogoWidth", std::int64_t{1000});
    set("billingPrinterPaperSize", std::string(" 80mm "));
    BillingPrintProfile narrowCaller = configured("auto", "58mm");
    // The stored paper is trimmed before it is compared, so " 80mm " overrides the caller's 58mm.
    // The logo width of 1000 meets the upper limit of 420.
    p = resolve(&narrowCaller);
    EXPECT_EQ(p.configuredLogoWidth, 420);
    EXPECT_EQ(p.paperSize, "80mm");

    // Missing numbers take the caller's effective values.
    BillingPrintProfile recommendedCaller = configured("recommended", "80mm");
    TempSettings fresh;
    const BillingPrintProfile r = resolveActivePrintProfile(&recommendedCaller, fresh.store());
    // The caller has 20 configured, but its recommended mode makes the effective width 48, and
    // that is what gets copied.
    EXPECT_EQ(r.configuredLineWidthChars, 48);
    EXPECT_EQ(r.configuredMarginLeft, 12);
    EXPECT_EQ(r.templateStyle, "compact");
}

TEST_F(ActiveProfileTest, InRecommendedModeOn80mmTheLayoutIsFixed) {
    set("billingPrinterPaperSize", std::string("80mm"));
    set("billingPrinterWindowsPrintMode", std::string("recommended"));
    set("billingPrinterLineWidthChars", std::int64_t{20});
    set("billingPrinterMarginLeft", std::int64_t{0});
    const BillingPrintProfile p = resolve();
    // The stored values are kept in the fields and only the getters override them, so leaving
    // recommended mode later would bring the 20 back into effect.
    EXPECT_EQ(p.configuredLineWidthChars, 20);
    EXPECT_EQ(p.lineWidthChars(), 48);
    EXPECT_EQ(p.marginLeft(), 12);
}

TEST_F(ActiveProfileTest, DesignTemplatesFollowThePaper) {
    const std::string bill58 = T::defaultBillJsonForPaperSize("58mm");
    set("billingPrinterPaperSize", std::string("80mm"));
    EXPECT_EQ(resolve().designerReceiptTemplateJson, T::defaultBillJsonForPaperSize("80mm"));

    Json moved = T::decode(bill58);
    // Moving one element makes the template differ from the built-in one, so the checks below can
    // tell which was used.
    moved["elements"][0]["x"] = 20.0;
    const std::string custom58 = T::encode(moved);
    set("billingPrinterDesignerReceiptTemplate", "  " + custom58 + "  ");
    const std::string scaled = resolve().designerReceiptTemplateJson;
    // The key without a paper suffix holds the 58mm design. On 80mm paper it is scaled, so x goes
    // from 20 to 30, a factor of 1.5 that equals 576 / 384 dots.
    EXPECT_EQ(scaled, T::adaptTemplateJsonForPaperSize(custom58, "80mm"));
    EXPECT_EQ(T::decode(scaled)["elements"][0]["x"], 30.0);

    set("billingPrinterKotTemplate80mm", std::string("kot 80"));
    // A template stored under the 80mm key takes precedence on that paper and is passed on
    // unscaled.
    EXPECT_EQ(resolve().kotTemplateJson, "kot 80");
    set("billingPrinterPaperSize", std::string("58mm"));
    const BillingPrintProfile narrow = resolve();
    // On 58mm paper the stored design is returned without scaling, with only the surrounding
    // spaces removed.
    EXPECT_EQ(narrow.designerReceiptTemplateJson, custom58);
    // A template stored only for 80 mm paper is never used on 58 mm paper.
    EXPECT_EQ(narrow.kotTemplateJson, T::defaultKotJsonForPaperSize("58mm"));
    EXPECT_EQ(narrow.configuredStockReportTemplateJson,
              T::defaultStockReportJsonForPaperSize("58mm"));
}

TEST_F(ActiveProfileTest, StoredValueOfTheWrongTypeFallsBackToTheCallerProfile) {
    const BillingPrintProfile caller = configured("thermalRaw", "80mm");
    // Types must match exactly, with no conversion between numbers: an integer font size and a
    // floating-point margin are both rejected, as is a number held as text.
    const std::vector<std::pair<std::string, SettingsValue>> wrong = {
        {"billingPrinterLogoWidth", std::string("200")},
        {"billingPrinterWindowsFontSize", std::int64_t{9}},
        {"billingPrinterPaperSize", true},
        {"billingPrinterShowBillNumber", std::string("true")},
        {"billingPrinterMarginLeft", 12.0},
        {"billingPrinterKotTemplate80mm", std::int64_t{1}},
        {"billingPrinterWindowsPrintMode", std::vector<std::string>{"auto"}},
    };
    for (const auto& [key, value] : wrong) {
        SCOPED_TRACE(key);
        // A new store for each case keeps an earlier wrong value from causing the fallback.
        TempSettings settings;
        ASSERT_TRUE(settings.store().set("billingPrinterShopName", std::string("Stored")));
        ASSERT_TRUE(settings.store().set(key, value));
        testing::internal::CaptureStdout();
        const BillingPrintProfile p = resolveActivePrintProfile(&caller, settings.store());
        const std::string out = testing::internal::GetCapturedStdout();
        // The fallback is all or nothing. The valid shop name "Stored" is dropped as well, so the
        // result never mixes stored and caller values.
        EXPECT_EQ(p, caller);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix. The message must also name the offending key.
        EXPECT_EQ(out.rfind("Active Windows print profile fallback used: ", 0), 0u) << out;
        EXPECT_NE(out.find(key), std::string::npos) << out;

        testing::internal::CaptureStdout();
        // With no caller the fallback is the plain built-in default, and its mode is not changed
        // to recommended as it is for an empty store. The capture around it only keeps the message
        // out of the test output.
        EXPECT_EQ(resolveActivePrintProfile(nullptr, settings.store()),
                  BillingPrintProfile::builtInDefault());
        testing::internal::GetCapturedStdout();
    }
}

}  // namespace
}  // namespace lumbrisk
