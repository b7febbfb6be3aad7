#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumbrisk {

// Calendar fields of a time stamp, in its own zone (local or UTC).
struct DateTimeFields {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int microsecond = 0;  // within the millisecond
    int weekday = 4;      // 1 = Monday .. 7 = Sunday
};

// An instant with microsecond precision that remembers whether it is shown
// in local time (the usual case) or in UTC.
class Timestamp {
public:
    constexpr Timestamp() = default;
    constexpr Timestamp(std::int64_t microsSinceEpoch, bool isUtc)
        : _micros(microsSinceEpoch), _utc(isUtc) {}

    // The current time from the installed clock, as a local time.
    static Timestamp now();

    // Local (or UTC) calendar fields to an instant. Fields out of range
    // carry over (month 13 is January of the next year), as mktime does.
    static Timestamp local(int year, int month, int day, int hour = 0, int minute = 0,
                           int second = 0, int millisecond = 0, int microsecond = 0);
    static Timestamp utcOf(int year, int month, int day, int hour = 0, int minute = 0,
                           int second = 0, int millisecond = 0, int microsecond = 0);

    // Reads every form `toText` writes, plus "Z" or a numeric offset (then
    // the value is that instant in UTC), a space instead of "T", seconds
    // with any number of fractional digits or none, hours and minutes alone,
    // and a date alone (local midnight).
    static std::optional<Timestamp> parse(std::string_view text);

    // 2026-03-05T14:07:09.120, with three more digits for the microseconds
    // when they are not zero, and "Z" for a UTC value.
    std::string toText() const;

    DateTimeFields fields() const;

    std::int64_t micros() const { return _micros; }
    std::int64_t millis() const;
    bool isUtc() const { return _utc; }

    Timestamp toLocal() const { return Timestamp(_micros, false); }
    Timestamp toUtc() const { return Timestamp(_micros, true); }

    Timestamp addMicros(std::int64_t micros) const { return Timestamp(_micros + micros, _utc); }
    Timestamp addSeconds(std::int64_t seconds) const { return addMicros(seconds * 1000000); }

    // Midnight of the same calendar day in the value's own zone.
    Timestamp dateOnly() const;
    // The same wall-clock time `days` calendar days later (local days may be
    // 23 or 25 hours long).
    Timestamp addCalendarDays(int days) const;

    // Instants compare; the zone flag does not take part.
    friend bool operator==(const Timestamp& a, const Timestamp& b) {
        return a._micros == b._micros;
    }
    friend std::strong_ordering operator<=>(const Timestamp& a, const Timestamp& b) {
        return a._micros <=> b._micros;
    }

private:
    std::int64_t _micros = 0;
    bool _utc = false;
};

// "yyyy-MM-dd" of the value in its own zone.
std::string dateKey(const Timestamp& value);

}  // namespace lumbrisk
