// A secret's bytes are overwritten wherever it lets them go: a wipe covers
// the whole buffer, a move leaves none in the holder moved from, and a
// holder's end wipes what it held.
#include "core/secret_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace lumbrisk {
namespace {

bool zeros(const char* data, std::size_t size) {
    return std::all_of(data, data + size, [](char c) { return c == 0; });
}

TEST(SecretTextTest, AWipeOverwritesTheWholeBufferAlsoPastTheEnd) {
    std::string text = "4815162342 and a tail on the heap";
    text.resize(4);  // the tail stays in the buffer
    const char* buffer = text.data();
    const std::size_t capacity = text.capacity();
    wipeSecret(text);
    EXPECT_TRUE(text.empty());
    ASSERT_EQ(text.data(), buffer);
    EXPECT_TRUE(zeros(buffer, capacity));
}

TEST(SecretTextTest, NoHolderKeepsTheBytesItLetGo) {
    // Short secrets sit inside the holder, long ones on the heap.
    for (const char* typed : {"2468", "a password long enough for the heap"}) {
        SCOPED_TRACE(typed);
        const std::size_t size = std::strlen(typed);
        SecretText first(typed);
        const char* before = first.data();
        SecretText second(std::move(first));
        EXPECT_EQ(second, typed);
        EXPECT_TRUE(first.empty());
        if (before != second.data()) {
            EXPECT_TRUE(zeros(before, size)) << "moved from";
        }
        SecretText third;
        before = second.data();
        third = std::move(second);
        EXPECT_EQ(third, typed);
        if (before != third.data()) {
            EXPECT_TRUE(zeros(before, size)) << "assigned from";
        }
        std::string plain(typed);
        before = plain.data();
        SecretText taken(std::move(plain));
        EXPECT_EQ(taken, typed);
        if (before != taken.data()) {
            EXPECT_TRUE(zeros(before, size)) << "taken from a string";
        }
        before = taken.data();
        taken.wipe();
        EXPECT_TRUE(zeros(before, size)) << "wiped";
        EXPECT_EQ(SecretText(std::string(" \t") + typed + "\n").trimmed(), typed);
    }
    // Its end: a short secret's bytes were inside the holder.
    alignas(SecretText) unsigned char room[sizeof(SecretText)];
    auto* held = new (room) SecretText("1357");
    held->~SecretText();
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(room), sizeof room).find("1357"),
              std::string_view::npos);
}

}  // namespace
}  // namespace lumbrisk
