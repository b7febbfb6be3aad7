#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "core/clock.h"
#include "core/json.h"
#include "core/timestamp.h"
#include "support/fixture_text.h"

namespace lumbrisk {

// Pins TZ and the clock: "now" is 2026-01-02T03:04:05.000 local time.
// New ids made under it are that instant's microseconds or, because ids never
// repeat in a process, a little later: check them with isNewId().
class FixedLocalClock {
public:
    FixedLocalClock() : _clock(0), _scope((pinZone(), _clock)) {
        _clock.setNow(Timestamp::local(2026, 1, 2, 3, 4, 5).micros());
    }
    bool isNewId(const std::string& id) const {
        return !id.empty() && std::stoll(id) >= _clock.nowMicros();
    }
    ManualClock& clock() { return _clock; }

private:
    static void pinZone() {
        setenv("TZ", "Asia/Kolkata", 1);
        tzset();
    }
    ManualClock _clock;
    ScopedClock _scope;
};

// Parses `text`, failing the test when it is not JSON.
inline Json parsed(const std::string& text) {
    auto json = parseJson(text);
    EXPECT_TRUE(json.has_value()) << text;
    return json.value_or(Json());
}

// The text of a record fixture in tests/fixtures/records, without the
// final line break.
inline std::string fixture(const std::string& name) {
    return fixtureText("records/" + name);
}

// Reads `text`, writes it, reads that again and writes again: both written
// texts must equal `text` (given in its exact written form).
template <typename Record>
void expectStableRoundTrip(const std::string& text) {
    const auto json = parseJson(text);
    ASSERT_TRUE(json.has_value()) << text;
    const std::string first = writeJson(Record::fromJson(*json).toJson());
    EXPECT_EQ(first, text);
    const std::string second = writeJson(Record::fromJson(*parseJson(first)).toJson());
    EXPECT_EQ(second, first);
}

}  // namespace lumbrisk
