#include "core/text_key_numbers.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

namespace lumbrisk {
namespace {

// Against a plain map over many keys, through several growths: numbers
// follow first addition, repeats keep their number, and keys that differ
// only by a prefix, a case or an empty text stay apart.
TEST(TextKeyNumbers, NumbersKeysInFirstAdditionOrderLikeAMap) {
    TextKeyNumbers numbers;
    std::unordered_map<std::string, std::size_t> expected;
    const auto add = [&](const std::string& key) {
        const auto [number, added] = numbers.insert(key);
        const auto [it, fresh] = expected.try_emplace(key, expected.size());
        EXPECT_EQ(added, fresh) << key;
        EXPECT_EQ(number, it->second) << key;
    };
    add("");
    add("p1");
    add("p");
    add("P1");
    for (int i = 0; i < 5000; ++i) {
        add("p" + std::to_string(i % 3001));
        add(std::string(static_cast<std::size_t>(i % 40), 'x'));
    }
    ASSERT_EQ(numbers.size(), expected.size());
    for (const auto& [key, number] : expected) {
        EXPECT_EQ(numbers.find(key), number) << key;
        EXPECT_EQ(numbers.key(number), key);
    }
    for (const char* absent : {"p3001", "p 1", "x1", "q"}) {
        EXPECT_EQ(numbers.find(absent), TextKeyNumbers::npos) << absent;
    }
}

}  // namespace
}  // namespace lumbrisk
