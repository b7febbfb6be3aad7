/*
 * Pins down how printer settings move between a settings store and the in-memory record, and what
 * printing then gets from that record. Loading reads typed keys, trims and clamps them, and falls
 * back to defaults; saving normalises again and writes the whole set in one step. The two
 * directions differ for some values, such as a blank footer, so the load and save tests state
 * their rules separately. The last tests need no stored data: they turn a record held in memory
 * into a print profile or a UPI payment link.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/json.h"
#include "printing/core/billing_print_design_template.h"
#include "printing/core/billing_printer_settings.h"
#include "printing/printing_test_support.h"
#include "printing/service/billing_printer_settings_store.h"
#include "support/task_runner.h"

namespace lumbrisk {
namespace {

using T = BillingPrintDesignTemplate;

// GoogleTest builds a new fixture object for every test, so each one starts with its own temporary
// store and sees no keys from another test.
class PrinterSettingsTest : public ::testing::Test {
protected:
    SettingsStore& store() { return _settings.store(); }
    // ASSERT_TRUE leaves only this helper when it fails. The failure is recorded, but the calling
    // test runs on with the key unset.
    void set(const std::string& key, SettingsValue value) {
        ASSERT_TRUE(store().set(key, std::move(value)));
    }
    BillingPrinterSettings load(std::optional<std::string_view> storeName = std::nullopt) {
        return loadBillingPrinterSettings(store(), storeName);
    }

    TempSettings _settings;
};

// The empty-store result is compared as a whole record, so a new field whose loaded fallback
// differs from its default fails here even without a check of its own.
TEST_F(PrinterSettingsTest, DefaultsAndAnEmptyStore) {
    const BillingPrinterSettings defaults = BillingPrinterSettings::defaults();
    EXPECT_EQ(defaults.windowsPrintMode, "recommended");
    EXPECT_EQ(defaults.payeeName, "LUMBRISK");
    // The size is a byte count, so editing the built-in receipt template, even by a single space,
    // means changing this number too.
    EXPECT_EQ(defaults.customReceiptTemplate.size(), 370u);
    EXPECT_EQ(defaults.designerReceiptTemplate58mm, T::defaultBillJsonForPaperSize("58mm"));
    EXPECT_EQ(defaults.tokenSummaryTemplate80mm, T::defaultTokenSummaryJsonForPaperSize("80mm"));
    EXPECT_EQ(defaults.stockReportTemplate58mm, T::defaultStockReportJsonForPaperSize("58mm"));

    EXPECT_EQ(load(), defaults);
    BillingPrinterSettings named = defaults;
    named.payeeName = "Ravi Stores";
    // The store name is trimmed and takes the place of the payee name while none is stored. A
    // blank store name counts as not given, so the built-in name stays.
    EXPECT_EQ(load(" Ravi Stores \n"), named);
    EXPECT_EQ(load("   ").payeeName, "LUMBRISK");
    EXPECT_TRUE(store().keys().empty());  // loading writes nothing
}

// With nothing stored the mode is "recommended", as the defaults test shows. Once one of the keys
// used here exists without a valid mode, it becomes "auto". A stored mode is trimmed and must then
// match in exact case: " thermalRaw " is accepted, "thermalraw" is not.
TEST_F(PrinterSettingsTest, ModeRule) {
    set("pcSelectedWindowsPrinterName", std::string("Counter"));
    EXPECT_EQ(load().windowsPrintMode, "auto");

    struct Case {
        std::string key;
        SettingsValue value;
        std::string mode;
    };
    const std::vector<Case> cases = {
        {"billingPrinterMobile", std::string("98"), "auto"},
        {"billingPrinterWindowsPrintMode", std::string("thermalraw"), "auto"},
        {"billingPrinterWindowsPrintMode", std::string(""), "auto"},
        {"billingPrinterWindowsPrintMode", std::string(" thermalRaw "), "thermalRaw"},
        {"billingPrinterWindowsPrintMode", std::string("recommended"), "recommended"},
        {"billingPrinterWindowsPrintMode", std::string("windowsGraphics"), "windowsGraphics"},
    };
    for (const auto& c : cases) {
        // Each case needs a store holding just its own key. In the fixture's store the printer
        // name set above would already give "auto", and the billingPrinterMobile case would prove
        // nothing.
        TempSettings fresh;
        ASSERT_TRUE(fresh.store().set(c.key, c.value));
        EXPECT_EQ(loadBillingPrinterSettings(fresh.store()).windowsPrintMode, c.mode) << c.key;
    }
}

// Each case stores one raw value and checks one field. Numbers out of range go to the nearest
// limit, while text outside the known choices goes to a default.
TEST_F(PrinterSettingsTest, LoadNormalisesWhatIsStored) {
    struct Case {
        std::string key;
        SettingsValue stored;
        // Returning Json lets strings, integers, doubles and booleans share one table and a single
        // comparison.
        std::function<Json(const BillingPrinterSettings&)> field;
        Json expected;
    };
    using S = BillingPrinterSettings;
    // The pairs show the limits: logo width 1000 becomes 420 and 10 becomes 40, line width -5
    // becomes 0 and 81 becomes 80, font size 20.5 becomes 16 and 3 becomes 7. A value inside the
    // range, such as 10.5, is kept. Matching is case-sensitive after trimming, so "80MM" reads as
    // "58mm" and "Classic" as "compact".
    const std::vector<Case> cases = {
        {"billingPrinterPaperSize", std::string(" 80mm "), [](const S& s) { return s.paperSize; },
         "80mm"},
        {"billingPrinterPaperSize", std::string("80MM"), [](const S& s) { return s.paperSize; },
         "58mm"},
        {"billingPrinterLogoWidth", std::int64_t{1000}, [](const S& s) { return s.logoWidth; },
         420},
        {"billingPrinterLogoWidth", std::int64_t{10}, [](const S& s) { return s.logoWidth; }, 40},
        {"billingPrinterThermalLeftOffsetChars", std::int64_t{20},
         [](const S& s) { return s.thermalLeftOffsetChars; }, 12},
        {"billingPrinterLineWidthChars", std::int64_t{-5},
         [](const S& s) { return s.lineWidthChars; }, 0},
        {"billingPrinterLineWidthChars", std::int64_t{81},
         [](const S& s) { return s.lineWidthChars; }, 80},
        {"billingPrinterWindowsFontSize", 20.5, [](const S& s) { return s.windowsFontSize; }, 16.0},
        {"billingPrinterWindowsFontSize", 3.0, [](const S& s) { return s.windowsFontSize; }, 7.0},
        {"billingPrinterWindowsFontSize", 10.5, [](const S& s) { return s.windowsFontSize; }, 10.5},
        {"billingPrinterMarginRight", std::int64_t{95}, [](const S& s) { return s.marginRight; },
         80},
        {"billingPrinterMarginBottom", std::int64_t{-1}, [](const S& s) { return s.marginBottom; },
         0},
        {"billingPrinterTemplateStyle", std::string(" custom "),
         [](const S& s) { return s.templateStyle; }, "custom"},
        {"billingPrinterTemplateStyle", std::string("Classic"),
         [](const S& s) { return s.templateStyle; }, "compact"},
        {"billingPrinterFooterText", std::string("   "), [](const S& s) { return s.footerText; },
         ""},
        {"billingPrinterShopName", std::string(" Ravi "), [](const S& s) { return s.shopName; },
         "Ravi"},
        {"billingPrinterUpiId", std::string(" a@b "), [](const S& s) { return s.upiId; }, "a@b"},
        {"billingPrinterPayeeName", std::string("  "), [](const S& s) { return s.payeeName; },
         "Store"},
        {"billingPrinterCustomReceiptTemplate", std::string("  {total}\n \n"),
         [](const S& s) { return s.customReceiptTemplate; }, "  {total}"},
        {"billingPrinterShowItemSerial", true, [](const S& s) { return s.showItemSerial; }, true},
        {"billingPrinterThermalAutoCut", false, [](const S& s) { return s.thermalAutoCut; }, false},
        // A value of another type reads as the default.
        {"billingPrinterLogoWidth", std::string("300"), [](const S& s) { return s.logoWidth; },
         160},
        {"billingPrinterWindowsFontSize", std::int64_t{12},
         [](const S& s) { return s.windowsFontSize; }, 9.0},
        {"billingPrinterShowStoreUid", std::string("false"),
         [](const S& s) { return s.showStoreUid; }, true},
        {"billingPrinterFooterText", true, [](const S& s) { return s.footerText; }, "Thank you"},
    };
    for (const auto& c : cases) {
        // Several cases share a key, so the expected value is added to the trace to tell them
        // apart in a failure message.
        SCOPED_TRACE(c.key + " " + writeJson(c.expected));
        TempSettings fresh;
        ASSERT_TRUE(fresh.store().set(c.key, c.stored));
        // The store name "Store" is passed so that the blank payee case can show its fallback;
        // without it the result would be the built-in name.
        EXPECT_EQ(c.field(loadBillingPrinterSettings(fresh.store(), "Store")), c.expected);
    }
}

// The key without a size suffix holds the 58 mm template. While no 80 mm template is stored, one
// is derived from it at load time.
TEST_F(PrinterSettingsTest, PaperSizedTemplatesOnLoad) {
    Json moved = T::decode(T::defaultBillJsonForPaperSize("58mm"));
    // Moving one element makes the template differ from the built-in one, so the checks can tell a
    // stored template from a default. Widening to 80 mm scales the position by 1.5, which is why
    // 60 is expected back as 90 below.
    moved["elements"][1]["y"] = 60.0;
    const std::string custom58 = T::encode(moved);

    set("billingPrinterDesignerReceiptTemplate", custom58 + "\n\n");
    BillingPrinterSettings s = load();
    EXPECT_EQ(s.designerReceiptTemplate58mm, custom58);
    EXPECT_EQ(s.designerReceiptTemplate80mm, T::adaptTemplateJsonForPaperSize(custom58, "80mm"));
    EXPECT_EQ(T::decode(s.designerReceiptTemplate80mm)["elements"][1]["y"], 90.0);

    set("billingPrinterDesignerReceiptTemplate80mm", std::string("own 80"));
    // A stored 80 mm template replaces the derived one and is returned as it is, even though this
    // text is not JSON.
    EXPECT_EQ(load().designerReceiptTemplate80mm, "own 80");
    EXPECT_EQ(load().designerReceiptTemplate58mm, custom58);

    // A stored blank 58 mm template stays blank in the record, and the 80 mm
    // one falls back to the built-in; printing still gets the built-in ones.
    set("billingPrinterKotTemplate", std::string("  "));
    s = load();
    EXPECT_EQ(s.kotTemplate58mm, "");
    EXPECT_EQ(s.kotTemplate80mm, T::defaultKotJsonForPaperSize("80mm"));
    EXPECT_EQ(s.kotTemplateJson(), T::defaultKotJsonForPaperSize("58mm"));
}

// Every field set here breaks a rule of its own or tests white space, so one save covers the
// replacements, the limits and the text that passes through unchanged.
TEST_F(PrinterSettingsTest, SaveWritesEveryKeyNormalisedInOneGo) {
    set("pcSelectedWindowsPrinterName", std::string("Counter"));
    set("unrelated", std::int64_t{5});
    BillingPrinterSettings s = BillingPrinterSettings::defaults();
    s.payeeName = "  ";
    s.footerText = " ";
    s.customReceiptTemplate = "\n  \n";
    s.paperSize = " 80mm";
    s.windowsPrintMode = " thermalRaw";
    s.templateStyle = "Designer";
    s.upiId = " shop@okbank ";
    s.logoWidth = 1000;
    s.lineWidthChars = -5;
    s.thermalLeftOffsetChars = 20;
    s.windowsFontSize = 20.5;
    s.marginLeft = 95;
    s.gtcTemplate80mm = "";
    s.tokenReceiptTemplate58mm = "  {\"pageWidth\": 384}  ";
    ASSERT_TRUE(testing::run(saveBillingPrinterSettings(s, store())));

    EXPECT_EQ(store().keys().size(), 52u);  // fifty settings and the two other keys
    EXPECT_EQ(store().getString("pcSelectedWindowsPrinterName"), "Counter");
    // Saving has no store name to fall back on, so a blank payee becomes the built-in name.
    EXPECT_EQ(store().getString("billingPrinterPayeeName"), "LUMBRISK");
    // A blank footer is replaced by the default on saving, whereas loading keeps a stored blank
    // one as empty text.
    EXPECT_EQ(store().getString("billingPrinterFooterText"), "Thank you");
    EXPECT_EQ(store().getString("billingPrinterCustomReceiptTemplate"),
              std::string(kDefaultCustomReceiptTemplate));
    // Saving does not trim the paper size or the mode before matching: " 80mm" is saved as "58mm"
    // and " thermalRaw" as "auto", though loading would accept both. The UPI id below is trimmed.
    EXPECT_EQ(store().getString("billingPrinterPaperSize"), "58mm");
    EXPECT_EQ(store().getString("billingPrinterWindowsPrintMode"), "auto");
    EXPECT_EQ(store().getString("billingPrinterTemplateStyle"), "compact");
    EXPECT_EQ(store().getString("billingPrinterUpiId"), "shop@okbank");
    EXPECT_EQ(store().getInt("billingPrinterLogoWidth"), 420);
    EXPECT_EQ(store().getInt("billingPrinterLineWidthChars"), 0);
    EXPECT_EQ(store().getInt("billingPrinterThermalLeftOffsetChars"), 12);
    EXPECT_EQ(store().getDouble("billingPrinterWindowsFontSize"), 16.0);
    EXPECT_EQ(store().getInt("billingPrinterMarginLeft"), 80);
    EXPECT_EQ(store().getBool("billingPrinterQrOnEstimate"), false);
    // An empty template is written as the built-in one for its own paper size, so the store never
    // receives a blank from this save.
    EXPECT_EQ(store().getString("billingPrinterGtcTemplate80mm"),
              T::defaultGtcJsonForPaperSize("80mm"));
    EXPECT_EQ(store().getString("billingPrinterTokenReceiptTemplate"),
              "  {\"pageWidth\": 384}  ");  // written as held
    for (const auto& kind : designTemplateKeys()) {
        // A missing key is read as empty text here, so the check fails both for a template that
        // was not written and for one written blank.
        EXPECT_FALSE(store().getString(std::string(kind.baseKey)).value_or("").empty());
        EXPECT_FALSE(store().getString(std::string(kind.key80mm)).value_or("").empty());
    }

    // Loading trims the templates, so the first round may change their
    // white space; after that, load and save are stable.
    const BillingPrinterSettings reloaded = load("Other");
    // The payee name is now stored, so it wins over the store name passed to load.
    EXPECT_EQ(reloaded.payeeName, "LUMBRISK");
    // The size has to come back as a double. An integer under this key would read as the default
    // 9, as the table of loaded values shows.
    EXPECT_EQ(reloaded.windowsFontSize, 16.0);
    EXPECT_EQ(reloaded.tokenReceiptTemplate58mm, "{\"pageWidth\": 384}");
    ASSERT_TRUE(testing::run(saveBillingPrinterSettings(reloaded, store())));
    const Json settled = store().toJson();
    EXPECT_EQ(load("Other"), reloaded);
    ASSERT_TRUE(testing::run(saveBillingPrinterSettings(load("Other"), store())));
    EXPECT_TRUE(store().toJson() == settled);
}

// A save that cannot reach the disk must answer false and also leave no new values in memory;
// otherwise the running program would use settings that are gone after a restart.
TEST_F(PrinterSettingsTest, FailedSaveLeavesTheStoredSettingsAsTheyWere) {
    // A folder in the file's place cannot be replaced by the atomic rename.
    const auto blocked = _settings.folder() / "blocked";
    std::filesystem::create_directories(blocked / "inner");
    SettingsStore broken(blocked);
    BillingPrinterSettings s = BillingPrinterSettings::defaults();
    s.shopName = "New";
    EXPECT_FALSE(testing::run(saveBillingPrinterSettings(s, broken)));
    EXPECT_TRUE(broken.keys().empty());

    set("billingPrinterShopName", std::string("Old"));
    set("billingPrinterFooterText", std::string("Old footer"));
    const Json before = store().toJson();
    // The same record saved to a working store does change it, which shows that the failure above
    // came from the blocked path and not from the record.
    ASSERT_TRUE(testing::run(saveBillingPrinterSettings(s, store())));
    EXPECT_NE(store().toJson(), before);
}

// The profile is made from the record as held, without the clean-up that load and save do. Only
// templates are trimmed or replaced here; an odd paper size and an empty footer pass through.
TEST_F(PrinterSettingsTest, PrintProfileOfTheHeldSettings) {
    BillingPrinterSettings s = BillingPrinterSettings::defaults();
    s.paperSize = "A4";
    s.customReceiptTemplate = "{total}\n  ";
    s.footerText = "";
    s.windowsPrintMode = "auto";
    s.designerReceiptTemplate58mm = " ";
    s.estimateReceiptTemplate58mm = "mine";
    s.upiId = "x@y";
    BillingPrintProfile p = s.printProfile();
    EXPECT_EQ(p.paperSize, "A4");  // as held; the templates read it as 58 mm
    EXPECT_EQ(s.normalizedPaperSize(), "58mm");
    EXPECT_EQ(p.customReceiptTemplate, "{total}");
    EXPECT_EQ(p.footerText, "");
    EXPECT_EQ(p.designerReceiptTemplateJson, T::defaultBillJsonForPaperSize("58mm"));
    EXPECT_EQ(p.estimateReceiptTemplateJson, "mine");
    EXPECT_EQ(s.estimateReceiptTemplateJson(), "mine");

    // Changing the paper size switches to the other set of templates. The 58 mm estimate text
    // "mine" is no longer used, and the empty 80 mm slot gives the built-in template.
    s.paperSize = "80mm";
    s.customReceiptTemplate = " \n";
    s.stockReportTemplate80mm = "my stock";
    s.salesReturnTemplate80mm = "return 80";
    p = s.printProfile();
    EXPECT_EQ(p.customReceiptTemplate, std::string(kDefaultCustomReceiptTemplate));
    EXPECT_EQ(p.estimateReceiptTemplateJson, T::defaultEstimateJsonForPaperSize("80mm"));
    EXPECT_EQ(s.salesReturnTemplateJson(), "return 80");
    EXPECT_EQ(s.stockReportTemplateJson(), "my stock");
    // In recommended mode the stock report is always the built-in one.
    s.windowsPrintMode = "recommended";
    EXPECT_EQ(s.stockReportTemplateJson(), T::defaultStockReportJsonForPaperSize("80mm"));
    // The profile still carries the configured template in recommended mode, although the getter
    // above ignores it.
    EXPECT_EQ(s.printProfile().configuredStockReportTemplateJson, "my stock");
}

// Text is encoded as in web forms: a space becomes "+", and reserved characters and each UTF-8
// byte become %XX, so "&am=1" inside a note cannot add a second amount to the link. Blank ids and
// payees get placeholders.
TEST(PrinterSettingsUpi, PaymentLink) {
    struct Case {
        std::string upiId;
        std::string payee;
        std::string note;
        double amount;
        std::string link;
    };
    // Negative and NaN amounts print as 0.00. The amount 0.125 is an exact tie in binary and must
    // round up to 0.13; printf with "%.2f" commonly rounds such ties to even and would give 0.12.
    const std::vector<Case> cases = {
        {"city@okbank", "City Stores", "Estimate Bill 12 Slot 3", 245.5,
         "upi://pay?pa=city%40okbank&pn=City+Stores&am=245.50&cu=INR&tn=Estimate+Bill+12+Slot+3"},
        {"  ", "  ", "", -10, "upi://pay?pa=yourname%40upi&pn=LUMBRISK&am=0.00&cu=INR&tn="},
        {"a@b", "Tom & Jerry=1", "x&am=1#y", 0.125,
         "upi://pay?pa=a%40b&pn=Tom+%26+Jerry%3D1&am=0.13&cu=INR&tn=x%26am%3D1%23y"},
        {"a@b", "Café ₹", "a+b/c?", 1e6,
         "upi://pay?pa=a%40b&pn=Caf%C3%A9+%E2%82%B9&am=1000000.00"
         "&cu=INR&tn=a%2Bb%2Fc%3F"},
        {"a@b", "S", "-._~", std::nan(""), "upi://pay?pa=a%40b&pn=S&am=0.00&cu=INR&tn=-._~"},
    };
    for (const auto& c : cases) {
        BillingPrinterSettings s;
        s.upiId = c.upiId;
        s.payeeName = c.payee;
        EXPECT_EQ(s.buildUpiUri(c.note, c.amount), c.link);
    }
}

}  // namespace
}  // namespace lumbrisk
