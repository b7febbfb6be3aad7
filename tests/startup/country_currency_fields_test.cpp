/*
 * Checks the region form at three levels: the plain state that proposes and keeps a country and
 * currency, the table search behind the picker, and the widget with its dialog. The widget tests
 * share a fixture that fixes the system region to ZR and collects the profiles the widget reports.
 * They wait for the first report, act on the form, then compare the newest report. Several
 * expectations rest on the order and length of the region tables, so a change to those tables
 * shows up here.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "startup/views/country_currency_fields.h"
#include "startup_ui_support.h"
#include "support/event_loop.h"

namespace lumbrisk {
namespace {

using testing::findVisible;
using testing::waitForDialog;

// Reduces entries to their codes, so one comparison covers both which rows matched and their
// order.
std::vector<std::string> codes(const std::vector<RegionTableEntry>& entries) {
    std::vector<std::string> out;
    for (const RegionTableEntry& e : entries) {
        out.emplace_back(e.code);
    }
    return out;
}

TEST(RegionFieldsStateTest, LocaleProposal) {
    struct Case {
        std::optional<std::string> region;
        const char* country;
        const char* currency;
    };
    // A missing region, the unknown XX and the numeric area 419 fall back to IN with INR. Retired
    // codes come out as their successors, such as BU as MM, and the currency is that of the
    // successor.
    const std::vector<Case> cases = {
        {std::nullopt, "IN", "INR"}, {"IN", "IN", "INR"}, {"XX", "IN", "INR"},
        {"419", "IN", "INR"},        {"ZR", "CD", "CDF"}, {"DE", "DE", "EUR"},
        {"BU", "MM", "MMK"},         {"FX", "FR", "EUR"}, {"CW", "CW", "XCG"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.region.value_or("none"));
        StoreRegionFieldsState state;
        // The first call returns true even when it had to fall back to the default country.
        EXPECT_TRUE(state.applyLocale(test.region));
        EXPECT_EQ(state.countryCode, test.country);
        EXPECT_EQ(state.currencyCode, test.currency);
        // The proposal runs once per state.
        EXPECT_FALSE(state.applyLocale("US"));
        EXPECT_EQ(state.countryCode, test.country);
    }
}

TEST(RegionFieldsStateTest, CurrencyFollowsTheCountryUntilChosen) {
    StoreRegionFieldsState state;
    state.applyLocale("IN");
    state.selectCountry("DE");
    // EUR came from the country alone. Once USD is picked by hand, moving on to JP must leave it
    // in place rather than switch to the yen.
    EXPECT_EQ(state.currencyCode, "EUR");
    state.selectCurrency("USD");
    state.selectCountry("JP");
    EXPECT_EQ(state.countryCode, "JP");
    EXPECT_EQ(state.currencyCode, "USD");

    // Trimming has to cover the newline and the no-break space as well as plain blanks, while the
    // spaces inside the address stay.
    state.phone = "  98765 ";
    state.address = "\n 12 Main Road \u00a0";
    const StoreRegionalProfile profile = state.profile();
    EXPECT_EQ(profile, (StoreRegionalProfile{"JP", "USD", "general", "98765", "12 Main Road"}));
}

TEST(RegionPickerSearchTest, MatchesCodeAndNameInTableOrder) {
    const auto& countries = StoreRegionalProfile::countryTable();
    const auto& currencies = StoreRegionalProfile::currencyTable();
    EXPECT_EQ(codes(filterRegionTable(currencies, "rupee")),
              (std::vector<std::string>{"INR", "LKR", "MUR", "NPR", "PKR", "SCR"}));
    EXPECT_EQ(codes(filterRegionTable(currencies, "inr")), std::vector<std::string>{"INR"});
    // The search is trimmed and ignores case. IO matches because "British Indian Ocean Territory"
    // contains "india", and it precedes IN because results keep the table's order.
    EXPECT_EQ(codes(filterRegionTable(countries, "  India ")),
              (std::vector<std::string>{"IO", "IN"}));
    // Case folding must work beyond ASCII, since the capital letter here has to match however the
    // table spells it.
    EXPECT_EQ(codes(filterRegionTable(countries, "\u00c5LAND")), std::vector<std::string>{"AX"});
    EXPECT_TRUE(filterRegionTable(countries, "zzz").empty());
    // A search of blanks alone counts as no search and keeps the whole table.
    EXPECT_EQ(filterRegionTable(countries, " ").size(), countries.size());
}

TEST(RegionPickerSearchTest, ShownText) {
    // The last argument decides whether the code is put in front of the name.
    EXPECT_EQ(regionDisplay("INR", StoreRegionalProfile::currencyTable(), true),
              "INR \u2014 Indian Rupee");
    EXPECT_EQ(regionDisplay("IN", StoreRegionalProfile::countryTable(), false), "India");
}

TEST(RegionPickerSearchTest, RetiredCodes) {
    EXPECT_EQ(translateRetiredRegion("TP"), "TL");
    EXPECT_EQ(translateRetiredRegion("YD"), "YE");
    EXPECT_EQ(translateRetiredRegion("DD"), "DE");
    EXPECT_EQ(translateRetiredRegion("IN"), "IN");
}

class RegionFieldsWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the widget is built, so the machine's own region cannot leak into the
        // expectations whenever the widget reads it.
        setPreferredLocaleRegionForTesting([] { return std::optional<std::string>("ZR"); });
        fields = std::make_unique<StoreRegionFields>(
            [this](const StoreRegionalProfile& p) { reports.push_back(p); });
        fields->resize(500, 400);
    }
    void TearDown() override {
        // The widget goes first, while the region override and the report list its callback writes
        // to still exist.
        fields.reset();
        setPreferredLocaleRegionForTesting(nullptr);
    }

    QPushButton* picker(const QString& name) {
        return findVisible<QPushButton>(fields.get(), name);
    }

    // Opens the picker, searches, and picks the first entry.
    void pickFirst(const QString& pickerName, const QString& search) {
        // Counted before the click, so the wait below can only be met by a report this pick
        // caused.
        const std::size_t before = reports.size();
        QTest::mouseClick(picker(pickerName), Qt::LeftButton);
        QDialog* dialog = waitForDialog("regionPickerDialog");
        // A fatal assertion here leaves only this helper; the calling test carries on with its
        // next line.
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->findChild<QLineEdit*>("regionPickerSearch"), search);
        auto* list = dialog->findChild<QListWidget*>("regionPickerList");
        ASSERT_GT(list->count(), 0);
        QListWidgetItem* item = list->item(0);
        // Item views take mouse events on their viewport, and visualItemRect() gives coordinates
        // relative to it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(item).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() > before; }));
        EXPECT_EQ(testing::openDialog("regionPickerDialog"), nullptr);
    }

    std::unique_ptr<StoreRegionFields> fields;
    std::vector<StoreRegionalProfile> reports;
};

TEST_F(RegionFieldsWidgetTest, ProposesFromTheLocaleAndReportsAfterTheFirstFrame) {
    EXPECT_TRUE(reports.empty());
    fields->show();
    EXPECT_TRUE(reports.empty());  // not before the first frame
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.empty(); }));
    // The ZR region from the fixture arrives as CD with its own currency, and the untouched text
    // fields are empty.
    EXPECT_EQ(reports.back(), (StoreRegionalProfile{"CD", "CDF", "general", "", ""}));
    EXPECT_EQ(picker("countryPicker")->toolTip(), "Congo - Kinshasa");
    EXPECT_EQ(picker("currencyPicker")->toolTip(), "CDF \u2014 Congolese Franc");
    EXPECT_EQ(findVisible<QLabel>(fields.get(), "currencyPickerHelper")->text(),
              "Choose your currency. No amount conversion.");
}

TEST_F(RegionFieldsWidgetTest, PickingCountryThenCurrency) {
    fields->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.empty(); }));
    pickFirst("countryPicker", "Germany");
    EXPECT_EQ(reports.back().countryCode, "DE");
    EXPECT_EQ(reports.back().currencyCode, "EUR");
    pickFirst("currencyPicker", "usd");
    EXPECT_EQ(reports.back().currencyCode, "USD");
    pickFirst("countryPicker", "India");  // British Indian Ocean Territory comes first
    EXPECT_EQ(reports.back().countryCode, "IO");
    // USD was picked by hand in the step before, so the new country does not replace it.
    EXPECT_EQ(reports.back().currencyCode, "USD");
}

TEST_F(RegionFieldsWidgetTest, DialogShowsNoMatchesAndCancelKeepsTheValue) {
    fields->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.empty(); }));
    const std::size_t before = reports.size();
    QTest::mouseClick(picker("currencyPicker"), Qt::LeftButton);
    QDialog* dialog = waitForDialog("regionPickerDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Select Billing currency");
    EXPECT_EQ(dialog->findChild<QLabel*>("regionPickerSearchLabel")->text(),
              "Search Billing currency");
    auto* list = dialog->findChild<QListWidget*>("regionPickerList");
    // With no search typed the list holds the whole currency table. Row 24 counts from zero, so
    // adding a currency ahead of CDF shifts both this count and the row below.
    EXPECT_EQ(list->count(), 153);
    EXPECT_EQ(list->item(24)->text(), "CDF \u2014 Congolese Franc");
    EXPECT_TRUE(list->item(24)->font().bold());  // the current value
    QTest::keyClicks(dialog->findChild<QLineEdit*>("regionPickerSearch"), "qqq");
    EXPECT_TRUE(dialog->findChild<QLabel*>("regionPickerEmpty")->isVisible());
    EXPECT_EQ(dialog->findChild<QLabel*>("regionPickerEmpty")->text(), "No matches found");
    QTest::mouseClick(dialog->findChild<QPushButton*>("regionPickerCancel"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !testing::openDialog("regionPickerDialog"); }));
    // Runs pending events, so a report sent late by the cancelled dialog would still be counted.
    testing::spinEventLoop();
    EXPECT_EQ(reports.size(), before);
    EXPECT_EQ(fields->state().currencyCode, "CDF");
}

TEST_F(RegionFieldsWidgetTest, EveryKeystrokeReportsTrimmedText) {
    fields->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.empty(); }));
    auto* phone = findVisible<QLineEdit>(fields.get(), "storePhoneField");
    const std::size_t before = reports.size();
    QTest::keyClicks(phone, " 98 ");
    // Four keys give four reports, although the trimmed text runs "", "9", "98", "98" and so does
    // not change on the first and last key.
    EXPECT_EQ(reports.size(), before + 4);
    EXPECT_EQ(reports.back().contactPhone, "98");
    // Only the reported value is trimmed; the field keeps the typed blanks, or a space between
    // words could not be entered.
    EXPECT_EQ(phone->text(), " 98 ");
    EXPECT_EQ(phone->maxLength(), 40);
}

TEST_F(RegionFieldsWidgetTest, DisabledFieldsDoNotOpenThePicker) {
    fields->show();
    // Disabling the parent disables its child buttons too, and Qt does not deliver clicks to
    // disabled widgets.
    fields->setEnabled(false);
    QTest::mouseClick(picker("countryPicker"), Qt::LeftButton);
    testing::spinEventLoop();
    EXPECT_EQ(testing::openDialog("regionPickerDialog"), nullptr);
}

}  // namespace
}  // namespace lumbrisk
