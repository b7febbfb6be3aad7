#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace lumbrisk {

// The text of a file below tests/fixtures, without the final line break;
// an empty or missing file fails the test.
inline std::string fixtureText(const std::string& relativePath) {
    std::ifstream in(std::string(LUMBRISK_FIXTURES_DIR) + "/" + relativePath);
    std::stringstream text;
    text << in.rdbuf();
    std::string content = text.str();
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) {
        content.pop_back();
    }
    EXPECT_FALSE(content.empty()) << relativePath;
    return content;
}

}  // namespace lumbrisk
