#include "core/timestamp.h"

#include <cstdio>
#include <ctime>

#include "core/clock.h"

namespace lumbrisk {
namespace {

constexpr std::int64_t kMicrosPerSecond = 1000000;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

std::tm makeTm(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return tm;
}

std::int64_t subSecondMicros(int millisecond, int microsecond) {
    return static_cast<std::int64_t>(millisecond) * 1000 + microsecond;
}

// A small cursor over the text being parsed.
struct Cursor {
    std::string_view text;
    std::size_t pos = 0;

    bool atEnd() const { return pos >= text.size(); }
    char peek() const { return atEnd() ? '\0' : text[pos]; }
    bool take(char c) {
        if (peek() == c) {
            ++pos;
            return true;
        }
        return false;
    }
    // Exactly `count` digits.
    std::optional<int> digits(int count) {
        if (pos + static_cast<std::size_t>(count) > text.size()) {
            return std::nullopt;
        }
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const char c = text[pos + static_cast<std::size_t>(i)];
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            value = value * 10 + (c - '0');
        }
        pos += static_cast<std::size_t>(count);
        return value;
    }
};

}  // namespace

Timestamp Timestamp::now() {
    return Timestamp(clock().nowMicros(), false);
}

Timestamp Timestamp::local(int year, int month, int day, int hour, int minute, int second,
                           int millisecond, int microsecond) {
    std::tm tm = makeTm(year, month, day, hour, minute, second);
    const std::time_t seconds = std::mktime(&tm);
    return Timestamp(static_cast<std::int64_t>(seconds) * kMicrosPerSecond +
                         subSecondMicros(millisecond, microsecond),
                     false);
}

Timestamp Timestamp::utcOf(int year, int month, int day, int hour, int minute, int second,
                           int millisecond, int microsecond) {
    std::tm tm = makeTm(year, month, day, hour, minute, second);
    tm.tm_isdst = 0;
    const std::time_t seconds = timegm(&tm);
    return Timestamp(static_cast<std::int64_t>(seconds) * kMicrosPerSecond +
                         subSecondMicros(millisecond, microsecond),
                     true);
}

std::int64_t Timestamp::millis() const {
    return floorDiv(_micros, 1000);
}

DateTimeFields Timestamp::fields() const {
    const std::int64_t seconds = floorDiv(_micros, kMicrosPerSecond);
    const std::int64_t sub = _micros - seconds * kMicrosPerSecond;
    const auto t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (_utc) {
        gmtime_r(&t, &tm);
    } else {
        localtime_r(&t, &tm);
    }
    DateTimeFields f;
    f.year = tm.tm_year + 1900;
    f.month = tm.tm_mon + 1;
    f.day = tm.tm_mday;
    f.hour = tm.tm_hour;
    f.minute = tm.tm_min;
    f.second = tm.tm_sec;
    f.millisecond = static_cast<int>(sub / 1000);
    f.microsecond = static_cast<int>(sub % 1000);
    f.weekday = tm.tm_wday == 0 ? 7 : tm.tm_wday;
    return f;
}

std::string Timestamp::toText() const {
    const DateTimeFields f = fields();
    char year[16];
    if (f.year >= 0 && f.year <= 9999) {
        std::snprintf(year, sizeof year, "%04d", f.year);
    } else {
        std::snprintf(year, sizeof year, "%c%06d", f.year < 0 ? '-' : '+',
                      f.year < 0 ? -f.year : f.year);
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s-%02d-%02dT%02d:%02d:%02d.%03d", year, f.month, f.day, f.hour,
                  f.minute, f.second, f.millisecond);
    std::string out = buf;
    if (f.microsecond != 0) {
        std::snprintf(buf, sizeof buf, "%03d", f.microsecond);
        out += buf;
    }
    if (_utc) {
        out += 'Z';
    }
    return out;
}

std::optional<Timestamp> Timestamp::parse(std::string_view text) {
    Cursor c{text};
    // Years outside 0..9999 are written with a sign and six digits.
    std::optional<int> year;
    if (c.peek() == '+' || c.peek() == '-') {
        const bool negative = c.peek() == '-';
        ++c.pos;
        year = c.digits(6);
        if (year && negative) {
            year = -*year;
        }
    } else {
        year = c.digits(4);
    }
    if (!year || !c.take('-')) {
        return std::nullopt;
    }
    const auto month = c.digits(2);
    if (!month || !c.take('-')) {
        return std::nullopt;
    }
    const auto day = c.digits(2);
    if (!day || *month < 1 || *month > 12 || *day < 1 || *day > 31) {
        return std::nullopt;
    }
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::int64_t micros = 0;
    if (c.take('T') || c.take('t') || c.take(' ')) {
        const auto h = c.digits(2);
        if (!h || !c.take(':')) {
            return std::nullopt;
        }
        const auto m = c.digits(2);
        if (!m) {
            return std::nullopt;
        }
        hour = *h;
        minute = *m;
        if (c.take(':')) {
            const auto s = c.digits(2);
            if (!s) {
                return std::nullopt;
            }
            second = *s;
            if (c.take('.') || c.take(',')) {
                // Any number of fractional digits; the seventh rounds.
                std::int64_t scale = 100000;
                int count = 0;
                bool roundUp = false;
                while (!c.atEnd() && c.peek() >= '0' && c.peek() <= '9') {
                    const int digit = c.peek() - '0';
                    if (count < 6) {
                        micros += digit * scale;
                        scale /= 10;
                    } else if (count == 6) {
                        roundUp = digit >= 5;
                    }
                    ++count;
                    ++c.pos;
                }
                if (count == 0) {
                    return std::nullopt;
                }
                if (roundUp) {
                    ++micros;
                }
            }
        }
        if (hour > 24 || minute > 59 || second > 59 ||
            (hour == 24 && (minute != 0 || second != 0 || micros != 0))) {
            return std::nullopt;
        }
    }
    if (c.atEnd()) {
        Timestamp base = local(*year, *month, *day, hour, minute, second);
        return base.addMicros(micros);
    }
    int offsetMinutes = 0;
    if (c.take('Z') || c.take('z')) {
        offsetMinutes = 0;
    } else if (c.peek() == '+' || c.peek() == '-') {
        const int sign = c.peek() == '-' ? -1 : 1;
        ++c.pos;
        const auto oh = c.digits(2);
        if (!oh) {
            return std::nullopt;
        }
        int om = 0;
        if (!c.atEnd()) {
            c.take(':');
            const auto m = c.digits(2);
            if (!m) {
                return std::nullopt;
            }
            om = *m;
        }
        if (*oh > 23 || om > 59) {
            return std::nullopt;
        }
        offsetMinutes = sign * (*oh * 60 + om);
    } else {
        return std::nullopt;
    }
    if (!c.atEnd()) {
        return std::nullopt;
    }
    Timestamp base = utcOf(*year, *month, *day, hour, minute, second);
    return base.addMicros(micros -
                          static_cast<std::int64_t>(offsetMinutes) * 60 * kMicrosPerSecond);
}

Timestamp Timestamp::dateOnly() const {
    const DateTimeFields f = fields();
    return _utc ? utcOf(f.year, f.month, f.day) : local(f.year, f.month, f.day);
}

Timestamp Timestamp::addCalendarDays(int days) const {
    const DateTimeFields f = fields();
    return _utc ? utcOf(f.year, f.month, f.day + days, f.hour, f.minute, f.second, f.millisecond,
                        f.microsecond)
                : local(f.year, f.month, f.day + days, f.hour, f.minute, f.second, f.millisecond,
                        f.microsecond);
}

std::string dateKey(const Timestamp& value) {
    const DateTimeFields f = value.fields();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", f.year, f.month, f.day);
    return buf;
}

}  // namespace lumbrisk
