/*
 * Checks the printer sheet's text functions and its working copy as plain values in and out, with
 * no controller, store or printer taking part. Settings mostly start from defaults(), a test
 * changes the few fields it is about, and the resulting text is often cut into lines and compared
 * by position, so an added or dropped line moves the indexes after it. The last tests take the
 * draft there and back: fromSettings() fills blank designs, edits go through fields(), and
 * toSettings() trims and applies the fallbacks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "core/timestamp.h"
#include "printing/core/billing_print_design_template.h"
#include "printing_ui/core/printer_sheet_draft.h"
#include "printing_ui/core/printer_sheet_previews.h"
#include "printing_ui/core/printer_sheet_rules.h"

namespace lumbrisk {
namespace {

namespace Rules = PrinterSheetRules;
namespace Previews = PrinterSheetPreviews;

// Splits at each newline and keeps empty pieces: "a\n" gives "a" and "", and an empty text gives
// one empty line. The test page therefore counts one line more than it prints, because of its
// closing newline.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find('\n', start);
        // With no newline left, end is npos, and as a length npos takes the rest of the text.
        out.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) {
            return out;
        }
        start = end + 1;
    }
}

// The footer is emptied so that a "Thank you" in the output has to come from the fallback and not
// from the field.
BillingPrinterSettings defaultsWithEmptyFooter() {
    BillingPrinterSettings settings = BillingPrinterSettings::defaults();
    settings.footerText = "";
    return settings;
}

// Goes through decode(), so the expected counts follow the built-in templates when those change.
std::size_t elementCount(const std::string& templateJson) {
    return BillingPrintDesignTemplate::decode(templateJson)["elements"].size();
}

// ---- Bill preview

TEST(PrinterSheetPreview, DefaultsGiveTheTwelveLineSampleBill) {
    // 32 is the automatic width of 58 mm paper, which the defaults use.
    const std::string rule(32, '-');
    EXPECT_EQ(lines(Previews::templatePreviewText(defaultsWithEmptyFooter())),
              (std::vector<std::string>{
                  "LUMBRISK STORE", rule, "PAID BILL #1024 Table1", "05/06/2026 10:25",
                  "Party: Customer Name", rule, "Item | Qty | Rate | Total",
                  "SAMPLE PRODUCT | 2 | 50 | 100", rule, "TOTAL 100", "PAID CASH", "Thank you"}));
}

TEST(PrinterSheetPreview, StylesShapeTheItemLines) {
    struct Case {
        std::string style;
        bool serial;
        bool uppercase;
        std::vector<std::string> items;
    };
    const std::vector<Case> cases = {
        // Line fitting collapses the double spaces and the leading ones.
        {"classic", false, true, {"SAMPLE PRODUCT", "Qty 2 Rate 50 Amt 100"}},
        {"detailed",
         false,
         true,
         {"Item | Qty | Rate | Total", "SAMPLE PRODUCT | 2 | 50 | 100", "HSN 2106 | GST/VAT 5%"}},
        // The 33-character row is cut to 31 on the 32-character preview.
        {"compact",
         true,
         false,
         {"# | Item | Qty | Rate | Total", "1 | Sample Product | 2 | 50 | 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        BillingPrinterSettings settings = BillingPrinterSettings::defaults();
        settings.templateStyle = c.style;
        settings.showItemSerial = c.serial;
        settings.uppercaseItemNames = c.uppercase;
        const auto all = lines(Previews::templatePreviewText(settings));
        // Asserted first, because the iterators and the index below would run past the end of a
        // shorter preview.
        ASSERT_GT(all.size(), 6 + c.items.size());
        // Shop, rule, bill, date, party and a second rule take indexes 0 to 5, so the item lines
        // start at 6. A rule has to follow them directly, which catches an item line too many.
        EXPECT_EQ(std::vector<std::string>(all.begin() + 6, all.begin() + 6 + c.items.size()),
                  c.items);
        EXPECT_EQ(all[6 + c.items.size()], std::string(32, '-'));
    }
}

TEST(PrinterSheetPreview, SwitchedOffFieldsLeaveTheirLines) {
    BillingPrinterSettings settings = BillingPrinterSettings::defaults();
    settings.showBillNumber = false;
    settings.showSlotLabel = false;
    settings.showBillDateTime = false;
    settings.showPartyName = false;
    // Drops the PAID CASH line near the end; the words PAID BILL at the top stay, even with the
    // number and the slot gone.
    settings.showPaymentStatus = false;
    settings.showItemRate = false;
    settings.showItemTotal = false;
    // Runs of spaces shrink to one, the ends are cut and the name is put in upper case.
    settings.shopName = "  city   stores ";
    // The line break inside the field becomes a space; left in, it would add a line to the bill.
    settings.footerText = "Visit\nagain";
    const std::string rule(32, '-');
    EXPECT_EQ(lines(Previews::templatePreviewText(settings)),
              (std::vector<std::string>{"CITY STORES", rule, "PAID BILL", rule, "Item | Qty",
                                        "SAMPLE PRODUCT | 2", rule, "TOTAL 100", "Visit again"}));
}

TEST(PrinterSheetPreview, WidthFollowsThePaperAndTheHeldLineWidth) {
    struct Case {
        std::string paper;
        std::int64_t lineWidth;
        int width;
    };
    // Zero or less means automatic: 42 for "80mm" and 32 for "58mm". The paper is matched by case,
    // so "80MM" gets 32. A held width is kept between 24 and 56: 10 goes up to 24, 70 comes down
    // to 56, and 40 wins over the 42 of 80 mm paper.
    for (const auto& c : std::vector<Case>{{"58mm", 0, 32},
                                           {"80mm", 0, 42},
                                           {"80mm", -3, 42},
                                           {"58mm", 10, 24},
                                           {"58mm", 70, 56},
                                           {"80mm", 40, 40},
                                           {"80MM", 0, 32}}) {
        SCOPED_TRACE(c.paper + " " + std::to_string(c.lineWidth));
        BillingPrinterSettings settings = BillingPrinterSettings::defaults();
        settings.paperSize = c.paper;
        settings.lineWidthChars = c.lineWidth;
        EXPECT_EQ(Previews::previewWidth(settings), c.width);
        // The rule is drawn as long as the width in use, so it shows that the text follows
        // previewWidth().
        EXPECT_EQ(lines(Previews::templatePreviewText(settings))[1],
                  std::string(static_cast<std::size_t>(c.width), '-'));
    }
}

TEST(PrinterSheetPreview, LongLinesKeepOneCharacterLessThanTheWidth) {
    BillingPrinterSettings settings = BillingPrinterSettings::defaults();
    settings.shopName = std::string(40, 'a');
    settings.lineWidthChars = 24;
    settings.showItemSerial = true;
    const auto all = lines(Previews::templatePreviewText(settings));
    // 40 characters do not fit a width of 24, so the line is cut to 24 - 1 = 23.
    EXPECT_EQ(all[0], std::string(23, 'A'));
    // "# | Item | Qty | Rate | Total" has 28 characters.
    EXPECT_EQ(all[6], "# | Item | Qty | Rate |");
    EXPECT_EQ(codePointLength(all[6]), 23u);

    // A line of exactly the width stays whole; characters count, not bytes.
    settings.lineWidthChars = 24;
    // Five code points of three bytes each, a space and 19 letters make 25 characters in 35 bytes.
    // That is one too many for 24, so 23 stay: the first word, the space and 17 letters. A cut at
    // 23 bytes would leave only 5 + 1 + 7 = 13 characters.
    settings.shopName = "\u0926\u0941\u0915\u093e\u0928 " + std::string(19, 'b');
    EXPECT_EQ(codePointLength(lines(Previews::templatePreviewText(settings))[0]), 23u);
    settings.shopName = std::string(24, 'c');
    EXPECT_EQ(lines(Previews::templatePreviewText(settings))[0], std::string(24, 'C'));
}

TEST(PrinterSheetPreview, CustomAndDesignerStylesShowTheirTemplates) {
    BillingPrinterSettings settings = BillingPrinterSettings::defaults();
    settings.templateStyle = "custom";
    // Shown raw: the placeholders are not filled in and the [C] stays. Only the white space at the
    // very end goes.
    settings.customReceiptTemplate = "[C]{shop_name}\n{total}  \n\n";
    EXPECT_EQ(Previews::templatePreviewText(settings), "[C]{shop_name}\n{total}");
    settings.customReceiptTemplate = " \n\t";
    const std::string standard(kDefaultCustomReceiptTemplate);
    // A blank custom text gives way to the standard template, shown without its last character
    // because the end is trimmed here as well.
    EXPECT_EQ(Previews::templatePreviewText(settings), standard.substr(0, standard.size() - 1));

    // The custom text no longer counts: the objects are those of the 58 mm design, the paper of
    // the defaults.
    settings.templateStyle = "designer";
    EXPECT_EQ(Previews::templatePreviewText(settings),
              "Visual bill template\n" +
                  std::to_string(elementCount(settings.designerReceiptTemplate58mm)) +
                  " positioned objects\n\nOpen Designer to move text, fields, images, lines, "
                  "boxes and the item table.");
}

TEST(PrinterSheetPreview, DocumentSummariesCountTheDesignOfTheCurrentPaper) {
    BillingPrinterSettings settings = BillingPrinterSettings::defaults();
    settings.paperSize = "80mm";
    settings.windowsPrintMode = "auto";
    // Only the 80 mm field is set, so the count of 2 below ties the summary to the current paper.
    settings.kotTemplate80mm =
        R"({"pageWidth": 576, "pageHeight": 400, "elements": [{"type": "text"}, {"type": "line"}]})";
    EXPECT_EQ(Previews::documentSummary(DesignTemplateKind::Kot, settings),
              "Visual KOT template\n2 positioned objects\n\nOpen Designer to control KOT header, "
              "slot, date/time and item rows.");

    // Unreadable JSON counts the built-in bill template's objects.
    settings.gtcTemplate80mm = "{not json";
    const std::size_t billCount =
        elementCount(BillingPrintDesignTemplate::defaultBillJsonForPaperSize("58mm"));
    EXPECT_EQ(lines(Previews::documentSummary(DesignTemplateKind::Gtc, settings))[1],
              std::to_string(billCount) + " positioned objects");

    // The stock report is the built-in one while the mode is "recommended".
    settings.stockReportTemplate80mm = settings.kotTemplate80mm;
    EXPECT_EQ(lines(Previews::documentSummary(DesignTemplateKind::StockReport, settings))[1],
              "2 positioned objects");
    // The saved design with its two objects is still in the settings; the mode alone makes the
    // summary count the built-in one.
    settings.windowsPrintMode = "recommended";
    EXPECT_EQ(lines(Previews::documentSummary(DesignTemplateKind::StockReport, settings))[1],
              std::to_string(elementCount(
                  BillingPrintDesignTemplate::defaultStockReportJsonForPaperSize("80mm"))) +
                  " positioned objects");
}

// ---- Test print

TEST(PrinterSheetTestPrint, DefaultsGiveTheSixteenLineTestPage) {
    const Timestamp now = Timestamp::local(2026, 3, 5, 14, 7);
    // Compared as one text, so the order of the lines, the blank one before the footer and the
    // closing newline are all fixed here.
    EXPECT_EQ(Rules::testPrintText(defaultsWithEmptyFooter(), now),
              "LUMBRISK CUSTOM PRINT TEST\n"
              "------------------------\n"
              "Shop: Not set\n"
              "Paper: 58mm\n"
              "Print mode: Recommended - automatic layout\n"
              "Template: Compact table\n"
              "Width: Auto 32 chars\n"
              "Auto cut: On\n"
              "Thermal offset: 0 chars\n"
              "Font: 9.0 pt\n"
              "Logo: Off\n"
              "Tax breakup: On\n"
              "Date: 05 Mar 2026 14:07\n"
              "\n"
              "Thank you\n");
}

TEST(PrinterSheetTestPrint, LinesFollowTheSettings) {
    const Timestamp now = Timestamp::local(2026, 3, 5, 14, 7);
    BillingPrinterSettings settings = BillingPrinterSettings::defaults();
    settings.shopName = " City Stores ";
    settings.paperSize = "80mm";
    settings.windowsPrintMode = "thermalRaw";
    settings.templateStyle = "designer";
    settings.thermalAutoCut = false;
    settings.thermalLeftOffsetChars = 4;
    // Exactly half-way between two printed values, also in binary. The expected 10.3 shows that
    // the half goes up, where rounding to even would give 10.2.
    settings.windowsFontSize = 10.25;
    settings.logoEnabled = true;
    // The folders are cut off at the backslashes, and only shop.png is printed.
    settings.logoPath = "C:\\logos\\shop.png";
    settings.showTaxBreakup = false;
    settings.footerText = "Come again";
    const auto all = lines(Rules::testPrintText(settings, now));
    // Fifteen printed lines and the empty piece after the last newline. Asserted first, since the
    // indexes below reach 14.
    ASSERT_EQ(all.size(), 16u);
    EXPECT_EQ(all[2], "Shop: City Stores");
    EXPECT_EQ(all[3], "Paper: 80mm");
    EXPECT_EQ(all[4], "Print mode: Fast thermal raw");
    EXPECT_EQ(all[5], "Template: Visual drag/drop designer");
    // The label of "recommended" on 80 mm paper stays "Auto 42 chars".
    EXPECT_EQ(all[6], "Width: Auto 42 chars");
    EXPECT_EQ(all[7], "Auto cut: Off");
    EXPECT_EQ(all[8], "Thermal offset: 4 chars");
    EXPECT_EQ(all[9], "Font: 10.3 pt");
    EXPECT_EQ(all[10], "Logo: shop.png");
    EXPECT_EQ(all[11], "Tax breakup: Off");
    EXPECT_EQ(all[14], "Come again");

    // logoEnabled is still true, but a blank path counts as no logo.
    settings.logoPath = "  ";
    EXPECT_EQ(lines(Rules::testPrintText(settings, now))[10], "Logo: Off");
    // A held width replaces the automatic label, on 80 mm paper too.
    settings.lineWidthChars = 40;
    EXPECT_EQ(lines(Rules::testPrintText(settings, now))[6], "Width: 40 chars");
}

TEST(PrinterSheetTestPrint, ModeAndStyleLabels) {
    EXPECT_EQ(Rules::printModeLabel("windowsGraphics"), "Windows graphics");
    EXPECT_EQ(Rules::printModeLabel("auto"), "Auto");
    // The match minds the case: with a capital letter the mode is not recognised and gets the
    // label "Auto", not that of "recommended".
    EXPECT_EQ(Rules::printModeLabel("Recommended"), "Auto");
    EXPECT_EQ(Rules::templateStyleLabel("classic"), "Classic lines");
    EXPECT_EQ(Rules::templateStyleLabel("detailed"), "Detailed tax");
    EXPECT_EQ(Rules::templateStyleLabel("custom"), "Custom editable text");
    // An unknown style gets the label of the compact one.
    EXPECT_EQ(Rules::templateStyleLabel("other"), "Compact table");
}

// ---- Receipt template rule

TEST(PrinterSheetTemplateRule, ChoosingAStyleMovesThePrintMode) {
    struct Case {
        std::string style;
        std::string before;
        std::string after;
    };
    // The designer sets windowsGraphics whatever mode came before. Classic, detailed and custom
    // turn "recommended" into "auto" but leave an explicitly chosen engine alone, and compact
    // changes nothing.
    for (const auto& c : std::vector<Case>{
             {"designer", "thermalRaw", "windowsGraphics"},
             {"designer", "recommended", "windowsGraphics"},
             {"designer", "auto", "windowsGraphics"},
             {"classic", "recommended", "auto"},
             {"detailed", "recommended", "auto"},
             {"custom", "recommended", "auto"},
             {"compact", "recommended", "recommended"},
             {"compact", "windowsGraphics", "windowsGraphics"},
             {"classic", "windowsGraphics", "windowsGraphics"},
             {"custom", "thermalRaw", "thermalRaw"},
         }) {
        SCOPED_TRACE(c.style + " from " + c.before);
        EXPECT_EQ(Rules::printModeForTemplateStyle(c.style, c.before), c.after);
    }
    // Leaving the designer does not bring the earlier engine back.
    PrinterSheetDraft draft = PrinterSheetDraft::fromSettings(BillingPrinterSettings::defaults());
    draft.chooseTemplateStyle("designer");
    // Compact takes the mode as it finds it, and the draft keeps no note of the one before the
    // designer.
    draft.chooseTemplateStyle("compact");
    EXPECT_EQ(draft.fields().windowsPrintMode, "windowsGraphics");
    EXPECT_EQ(draft.fields().templateStyle, "compact");
}

// ---- Field rules

TEST(PrinterSheetFields, LogoExtensions) {
    struct Case {
        std::string path;
        std::string extension;
    };
    // Only png, jpg, jpeg and bmp come back, in lower case; the other names here give an empty
    // text. The last dot decides, so archive.png.zip is not a picture, and a dot in a folder name
    // does not count, with either kind of slash.
    for (const auto& c : std::vector<Case>{
             {"/home/shop/LOGO.PNG", "png"},
             {"C:\\logos\\shop.Jpeg", "jpeg"},
             {"logo.jpg", "jpg"},
             {"logo.bmp", "bmp"},
             {"logo.gif", ""},
             {"logo.", ""},
             {"logo", ""},
             {"/home/my.logos/logo", ""},
             {"C:\\my.logos\\logo", ""},
             {"archive.png.zip", ""},
             {"", ""},
         }) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Rules::fileExtension(c.path), c.extension);
    }
    // Both slashes separate folders, even mixed in one path, and the last one decides where the
    // name begins.
    EXPECT_EQ(Rules::fileName("C:\\logos/shop.png"), "shop.png");
    EXPECT_EQ(Rules::fileName("shop.png"), "shop.png");
    EXPECT_EQ(Rules::logoFileName("png"), "bill-logo.png");
}

TEST(PrinterSheetFields, UpiIds) {
    struct Case {
        std::string id;
        bool valid;
    };
    // Before the @ stand 2 to 256 characters; after it comes a letter and then 2 to 64 more. So
    // "ab@xyz" just fits, "shop@ok" has only one character after its first letter, and 65 after
    // the b are too many. Spaces round the id are cut, while a space inside it or a letter outside
    // ASCII makes it invalid.
    for (const auto& c : std::vector<Case>{
             {"shop@okaxis", true},
             {"  city.stores-1_2@ybl  ", true},
             {"ab@xyz", true},
             {"a@okaxis", false},
             {"shop@ok", false},
             {"shop@1bank", false},
             {"shop@@okaxis", false},
             {"shop okaxis", false},
             {"shop@ok axis", false},
             {"", false},
             {std::string(256, 'a') + "@okaxis", true},
             {std::string(257, 'a') + "@okaxis", false},
             {"ab@b" + std::string(64, 'c'), true},
             {"ab@b" + std::string(65, 'c'), false},
             {"d\u00fckkan@okaxis", false},
         }) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Rules::isValidUpiId(c.id), c.valid);
    }
}

TEST(PrinterSheetFields, PrinterListSortsAndMatchesIgnoringCaseAndSpaces) {
    const std::vector<std::string> installed = {"pos-80", "Office Laser", "Adobe PDF"};
    // The saved spelling differs from the installed one only in case. That is enough for a line of
    // its own in the list, but not for a different printer, so ready is true.
    auto choices = Rules::printerChoices(installed, std::string("POS-80"));
    // Both spellings are listed, ordered as lower case.
    EXPECT_EQ(choices.names,
              (std::vector<std::string>{"Adobe PDF", "Office Laser", "pos-80", "POS-80"}));
    EXPECT_EQ(choices.value, std::optional<std::string>("POS-80"));
    EXPECT_TRUE(choices.ready);
    EXPECT_EQ(choices.title, "POS-80");

    // A saved printer no longer installed is still listed and selected.
    choices = Rules::printerChoices(installed, std::string("Kitchen TVS"));
    EXPECT_EQ(choices.names,
              (std::vector<std::string>{"Adobe PDF", "Kitchen TVS", "Office Laser", "pos-80"}));
    EXPECT_EQ(choices.value, std::optional<std::string>("Kitchen TVS"));
    EXPECT_FALSE(choices.ready);
    EXPECT_EQ(Rules::printerStatusText(false, choices.ready), "Not ready");
    // While a check is running, its text is shown instead of the readiness.
    EXPECT_EQ(Rules::printerStatusText(true, choices.ready), "Checking printers...");

    // Spaces around an installed name do not matter for readiness.
    choices = Rules::printerChoices({" Counter TVS "}, std::string("counter tvs"));
    EXPECT_TRUE(choices.ready);
    EXPECT_EQ(Rules::printerStatusText(false, choices.ready), "Ready");

    // Exact duplicates are listed once. With nothing saved there is no value to select, and an
    // empty saved name gets the same title as none.
    choices = Rules::printerChoices({"A", "A"}, std::nullopt);
    EXPECT_EQ(choices.names, std::vector<std::string>{"A"});
    EXPECT_FALSE(choices.value);
    EXPECT_FALSE(choices.ready);
    EXPECT_EQ(choices.title, "No Windows printer selected");
    EXPECT_EQ(Rules::printerChoices({}, std::string("")).title, "No Windows printer selected");
}

TEST(PrinterSheetFields, ScannerLineAndLayoutSummary) {
    EXPECT_EQ(Rules::scannerStatusLine("", "Focus"), "Focus");
    EXPECT_EQ(Rules::scannerStatusLine("8901", "Scan received."),
              "Last scan: 8901. Scan received.");

    BillingPrinterSettings settings = BillingPrinterSettings::defaults();
    settings.footerText = "   ";
    settings.logoEnabled = true;
    settings.thermalLeftOffsetChars = 5;
    // The logo counts as on only with both the switch and a path, and the path is still empty
    // here.
    EXPECT_EQ(Rules::layoutSummary(settings),
              "Printer: 58mm | cut on | offset 5 | logo off | Thank you");
    // A path is enough for "logo on"; the summary does not depend on the file being there.
    settings.logoPath = "/gone/logo.png";
    settings.thermalAutoCut = false;
    settings.footerText = " Visit again ";
    EXPECT_EQ(Rules::layoutSummary(settings),
              "Printer: 58mm | cut off | offset 5 | logo on | Visit again");
}

TEST(PrinterSheetFields, SampleLinkUsesTheControlsPayee) {
    PrinterSheetDraft draft = PrinterSheetDraft::fromSettings(BillingPrinterSettings::defaults());
    draft.fields().upiId = " shop@okaxis ";
    draft.fields().payeeName = "  ";
    // The @ is written as %40 and a space as +. The id was trimmed and the blank payee replaced by
    // LUMBRISK in toSettings(), before the link is built.
    EXPECT_EQ(Rules::sampleUpiLink(draft.toSettings()),
              "upi://pay?pa=shop%40okaxis&pn=LUMBRISK&am=250.00&cu=INR&tn=Estimate+Slot+1");
}

// ---- Working copy

TEST(PrinterSheetDraftTest, SettingsFromTheControlsApplyTheFallbacks) {
    BillingPrinterSettings record = BillingPrinterSettings::defaults();
    record.designerReceiptTemplate80mm = "  ";
    record.lineWidthChars = 95;  // carried as held: the store clamps
    PrinterSheetDraft draft = PrinterSheetDraft::fromSettings(record);
    // A blank design is replaced on the way in, so the sheet shows the built-in one before
    // anything is edited.
    EXPECT_EQ(draft.fields().designerReceiptTemplate80mm,
              BillingPrintDesignTemplate::defaultBillJsonForPaperSize("80mm"));

    draft.fields().shopName = "  City  ";
    draft.fields().upiId = " bad id ";
    draft.fields().payeeName = "";
    draft.fields().footerText = " \t ";
    draft.fields().customReceiptTemplate = "  {total}\n\n  ";
    draft.fields().logoPath = " /x/bill-logo.png ";
    draft.fields().kotTemplate58mm = "";
    // Texts are trimmed, and a blank payee, footer or design takes its default. The form of the id
    // is not checked at this step, so "bad id" passes; the controller refuses it only when
    // estimate QR is on.
    const BillingPrinterSettings value = draft.toSettings();
    EXPECT_EQ(value.shopName, "City");
    EXPECT_EQ(value.upiId, "bad id");
    EXPECT_EQ(value.payeeName, "LUMBRISK");
    EXPECT_EQ(value.footerText, "Thank you");
    // Only the end is trimmed, so the two spaces that indent the first line stay.
    EXPECT_EQ(value.customReceiptTemplate, "  {total}");
    EXPECT_EQ(value.logoPath, "/x/bill-logo.png");
    EXPECT_EQ(value.kotTemplate58mm,
              BillingPrintDesignTemplate::defaultKotJsonForPaperSize("58mm"));
    EXPECT_EQ(value.lineWidthChars, 95);

    // White space alone is empty once trimmed and gives way to the standard template.
    draft.fields().customReceiptTemplate = "\n \n";
    EXPECT_EQ(draft.toSettings().customReceiptTemplate, kDefaultCustomReceiptTemplate);
}

TEST(PrinterSheetDraftTest, ResetRestoresTheLayoutOfTheCurrentPaperOnly) {
    BillingPrinterSettings record = BillingPrinterSettings::defaults();
    const std::string design58 =
        R"({"pageWidth": 384, "pageHeight": 400, "elements": [], "windowsDesignerEnabled": true})";
    const std::string design80 =
        R"({"pageWidth": 576, "pageHeight": 400, "elements": [], "windowsDesignerEnabled": true})";
    // Each kind gets the same recognisable pair, so a design left alone and one put back cannot be
    // confused.
    for (const auto& kind : designTemplateKeys()) {
        record.templateField(kind.kind, false) = design58;
        record.templateField(kind.kind, true) = design80;
    }
    record.paperSize = "80mm";
    // A field left at its default could not show whether the reset touched it, so a new setting
    // needs a line of its own in this block.
    record.windowsPrintMode = "thermalRaw";
    record.upiId = "shop@okaxis";
    record.payeeName = "City";
    record.qrOnEstimate = true;
    record.shopName = "City Stores";
    record.address = "Main Road";
    record.mobile = "98450";
    record.logoEnabled = true;
    record.logoPath = "/assets/bill-logo.png";
    record.logoWidth = 300;
    record.footerText = "Bye";
    record.showStoreUid = false;
    record.showTaxBreakup = false;
    record.templateStyle = "custom";
    record.customReceiptTemplate = "{total}";
    record.showBillNumber = false;
    record.showSlotLabel = false;
    record.showBillDateTime = false;
    record.showPartyName = false;
    record.showPaymentStatus = false;
    record.showItemSerial = true;
    record.showItemRate = false;
    record.showItemTotal = false;
    record.uppercaseItemNames = false;
    record.kotLargeItems = false;
    record.lineWidthChars = 40;
    record.thermalAutoCut = false;
    record.thermalLeftOffsetChars = 6;
    record.windowsFontSize = 12.5;
    record.marginLeft = 1;
    record.marginRight = 2;
    record.marginTop = 3;
    record.marginBottom = 4;

    PrinterSheetDraft draft = PrinterSheetDraft::fromSettings(record);
    draft.resetLayout();
    // Starts from the defaults and then names what survives, so a setting not named below is
    // expected to go back. One that a reset should keep has to be added to that list.
    BillingPrinterSettings expected = BillingPrinterSettings::defaults();
    // What a reset keeps.
    expected.paperSize = "80mm";
    expected.windowsPrintMode = "thermalRaw";
    expected.upiId = "shop@okaxis";
    expected.payeeName = "City";
    expected.qrOnEstimate = true;
    expected.shopName = "City Stores";
    expected.address = "Main Road";
    expected.mobile = "98450";
    // The draft is on 80 mm paper, so the narrow designs are kept and the wide ones are expected
    // at their defaults.
    for (const auto& kind : designTemplateKeys()) {
        expected.templateField(kind.kind, false) = design58;
    }
    EXPECT_EQ(draft.fields(), expected);

    // On 58 mm paper only the 58 mm designs go back.
    record.paperSize = "58mm";
    // The reset worked on the first draft's own fields, so record still holds both test designs
    // for a second start.
    draft = PrinterSheetDraft::fromSettings(record);
    draft.resetLayout();
    EXPECT_EQ(draft.fields().kotTemplate58mm,
              BillingPrintDesignTemplate::defaultKotJsonForPaperSize("58mm"));
    // The wide design is now the one left alone, the reverse of the 80 mm case above.
    EXPECT_EQ(draft.fields().kotTemplate80mm, design80);
    EXPECT_EQ(draft.fields().stockReportTemplate58mm,
              BillingPrintDesignTemplate::defaultStockReportJsonForPaperSize("58mm"));
}

}  // namespace
}  // namespace lumbrisk
