#include <gtest/gtest.h>

#include <cmath>

#include "core/json.h"

namespace lumbrisk {
namespace {

TEST(JsonWriter, CompactAndIndentedForms) {
    Json value = Json::object();
    value["name"] = "Chai \"special\"\n";
    value["price"] = 50.0;
    value["count"] = 3;
    value["tiny"] = 1e-7;
    value["tags"] = Json::array({"a", "ü"});
    value["empty"] = Json::array();
    value["nested"] = Json::object();
    value["none"] = nullptr;
    EXPECT_EQ(writeJson(value),
              R"({"name":"Chai \"special\"\n","price":50.0,"count":3,"tiny":1e-7,)"
              R"("tags":["a","ü"],"empty":[],"nested":{},"none":null})");
    Json small = Json::object();
    small["a"] = 0.0;
    small["b"] = Json::array({1, 2.5});
    EXPECT_EQ(writeJson(small, JsonStyle::Indented),
              "{\n  \"a\": 0.0,\n  \"b\": [\n    1,\n    2.5\n  ]\n}");
    EXPECT_EQ(writeJson(Json("\x01")), "\"\\u0001\"");
}

TEST(JsonWriter, RefusesNonFiniteNumbers) {
    Json value = Json::object();
    value["bad"] = std::nan("");
    EXPECT_THROW(writeJson(value), std::domain_error);
}

TEST(JsonReader, NeverThrowsAndRefusesDeepNesting) {
    EXPECT_FALSE(parseJson("{").has_value());
    EXPECT_FALSE(parseJson("[1] x").has_value());
    EXPECT_FALSE(parseJson("\"\xff\"").has_value());
    EXPECT_FALSE(parseJson(std::string(100000, '[')).has_value());
    const auto parsed = parseJson(R"({"b":1,"a":2.0})");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(writeJson(*parsed), R"({"b":1,"a":2.0})");
    EXPECT_TRUE(jsonField(*parsed, "missing").is_null());
    EXPECT_TRUE(jsonField(Json(5), "b").is_null());
}

}  // namespace
}  // namespace lumbrisk
