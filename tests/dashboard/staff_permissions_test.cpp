/*
 * Pins the staff permission table and the functions that build, read, tidy and write a permission
 * map. The table sets the order for everything else: a map's keys are compared with tableKeys(),
 * so a map that gains, loses or reorders a key fails. allowedKeys then cuts a map down to its true
 * entries, which keeps the expected results short. Stored text goes in through decode, and the
 * last test takes one map through normalise, encode and back through decode.
 */
#include "dashboard/core/staff_permissions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "rules/admin_section_access.h"
#include "rules/dashboard_helpers.h"

namespace lumbrisk {
namespace {

using Staff = StaffPermissions;

std::vector<std::string> keysOf(const StaffPermissionMap& map) {
    return map.keys();
}

std::vector<std::string> tableKeys() {
    std::vector<std::string> keys;
    for (const auto& spec : Staff::_staffPermissionSpecs()) {
        keys.emplace_back(spec.key);
    }
    return keys;
}

// Keeps the order of the map, so comparing the result with a list checks both which permissions
// are on and where they stand.
std::vector<std::string> allowedKeys(const StaffPermissionMap& map) {
    std::vector<std::string> keys;
    for (const auto& [key, allowed] : map) {
        if (allowed) {
            keys.push_back(key);
        }
    }
    return keys;
}

// Written in table order, because allowedKeys gives its keys in map order. A newly recommended
// permission has to be inserted at its table position, not added at the end.
const std::vector<std::string> kRecommendedOn = {
    "savePaidBills", "collectBorrowers", "swapBills",   "viewProducts", "addEditProducts",
    "viewStock",     "useGtc",           "viewParties", "selectPrinter"};

TEST(StaffPermissionsTest, TheTable) {
    const auto& groups = Staff::_staffPermissionGroups();
    ASSERT_EQ(groups.size(), 4u);
    // The sizes add up to 7 + 10 + 6 + 12 = 35, the key count asserted below, so a new permission
    // changes both numbers.
    std::vector<std::pair<std::string, std::size_t>> shape;
    for (const auto& group : groups) {
        shape.emplace_back(group.title, group.permissions.size());
    }
    EXPECT_EQ(shape, (std::vector<std::pair<std::string, std::size_t>>{
                         {"Billing", 7},
                         {"Products And Stock", 10},
                         {"Parties", 6},
                         {"Reports, Logs And Settings", 12}}));

    const auto keys = tableKeys();
    ASSERT_EQ(keys.size(), 35u);
    EXPECT_EQ(keys.front(), "savePaidBills");
    EXPECT_EQ(keys.back(), "changeBillingDate");
    // A set drops repeats, so 35 keys left out of 35 means that no key is listed twice.
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), 35u);

    const auto& specs = Staff::_staffPermissionSpecs();
    EXPECT_EQ(specs[0].label, "Save paid bills");
    EXPECT_EQ(specs[0].description, "Cash, UPI and split paid bills.");
    EXPECT_EQ(specs[20].key, "requestPartyDeletion");
    EXPECT_EQ(specs[20].description, "Sends parties to Owner Verification; never deletes them.");
    EXPECT_EQ(specs[33].label, "Change hold bill settings");

    // Every permission a section unlock can grant is in the table.
    for (int section = 0; section < 8; ++section) {
        for (std::string_view key : AdminSectionAccess::sectionUnlockPermissions(section)) {
            EXPECT_NE(std::find(keys.begin(), keys.end(), std::string(key)), keys.end()) << key;
        }
    }
}

TEST(StaffPermissionsTest, RecommendedMap) {
    const StaffPermissionMap recommended = Staff::_recommendedStaffPermissions();
    EXPECT_EQ(keysOf(recommended), tableKeys());
    EXPECT_EQ(allowedKeys(recommended), kRecommendedOn);
}

// Text that is absent, blank, broken or not an object gives the recommended map, while a readable
// object is judged key by key.
TEST(StaffPermissionsTest, Decode) {
    const struct {
        const char* name;
        std::optional<std::string> text;
        std::vector<std::string> allowed;
    } cases[] = {
        {"absent", std::nullopt, kRecommendedOn},
        {"blank", " \n ", kRecommendedOn},
        {"unreadable", "{\"applyDiscount\":", kRecommendedOn},
        {"not an object", "[true]", kRecommendedOn},
        {"a JSON text", "\"applyDiscount\"", kRecommendedOn},
        {"only literal true allows",
         R"({"applyDiscount":"true","closeDay":1,"viewLogs":true,"savePaidBills":null})",
         {"collectBorrowers", "swapBills", "viewProducts", "addEditProducts", "viewStock", "useGtc",
          "viewParties", "viewLogs", "selectPrinter"}},
        {"unknown keys dropped, missing keys recommended",
         R"({"bogusKey":true,"swapBills":false,"saveGtc":true})",
         {"savePaidBills", "collectBorrowers", "viewProducts", "addEditProducts", "viewStock",
          "useGtc", "saveGtc", "viewParties", "selectPrinter"}},
    };
    // In the literal-true case, "true", 1 and null are present but are not the boolean true, so
    // those three keys end up off. viewLogs is on, and the other eight recommended keys come from
    // the defaults because the text does not mention them.
    for (const auto& c : cases) {
        const StaffPermissionMap map = Staff::_decodeStaffPermissions(c.text);
        EXPECT_EQ(keysOf(map), tableKeys()) << c.name;
        EXPECT_EQ(allowedKeys(map), c.allowed) << c.name;
    }
    const StaffPermissionMap withoutCloseDay =
        Staff::_decodeStaffPermissions(R"({"unknown":true,"applyDiscount":true})");
    EXPECT_FALSE(withoutCloseDay.contains("unknown"));
    // The fallback is the opposite of the expected value, so a key missing from the map would fail
    // here instead of passing by its fallback.
    EXPECT_EQ(withoutCloseDay.valueOr("closeDay", true), false);
    EXPECT_EQ(withoutCloseDay.valueOr("applyDiscount", false), true);
}

TEST(StaffPermissionsTest, NormaliseAndEncodeInTableOrder) {
    StaffPermissionMap given;
    given.set("changeBillingDate", true);
    given.set("extra", true);
    given.set("savePaidBills", false);
    const StaffPermissionMap normalized = Staff::_normalizeStaffPermissions(given);
    EXPECT_EQ(keysOf(normalized), tableKeys());
    EXPECT_EQ(normalized.valueOr("changeBillingDate", false), true);
    EXPECT_EQ(normalized.valueOr("savePaidBills", true), false);

    const std::string stored = Staff::_encodeStaffPermissions(given);
    // A search from the right that starts at 0 can match only at index 0, so this is a prefix
    // test. The encoder gets the raw map: it has to put savePaidBills first although it was set
    // last, and fill in saveCreditBills as false.
    EXPECT_EQ(stored.rfind(R"({"savePaidBills":false,"saveCreditBills":false,)", 0), 0u) << stored;
    // The closing brace in the pattern shows that changeBillingDate is the last member, as it is
    // in the table.
    EXPECT_NE(stored.find(R"("changeBillingDate":true})"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("extra"), std::string::npos);
    EXPECT_EQ(Staff::_decodeStaffPermissions(stored), normalized);
}

}  // namespace
}  // namespace lumbrisk
