#include "core/timestamp.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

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

constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar
// (month 1..12, day 1..31).
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = floorDiv(year, 400);
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

DateTimeFields fieldsOf(const std::tm& tm, std::int64_t sub) {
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

// Fields of a wall-clock time given as seconds since 1970-01-01T00:00.
DateTimeFields fieldsOfWallSeconds(std::int64_t wall, std::int64_t sub) {
    const std::int64_t days = floorDiv(wall, kSecondsPerDay);
    const std::int64_t secondOfDay = wall - days * kSecondsPerDay;
    const std::int64_t shifted = days + 719468;
    const std::int64_t era = floorDiv(shifted, 146097);
    const std::int64_t dayOfEra = shifted - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    DateTimeFields f;
    f.year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    f.month = static_cast<int>(month);
    f.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    f.hour = static_cast<int>(secondOfDay / 3600);
    f.minute = static_cast<int>(secondOfDay / 60 % 60);
    f.second = static_cast<int>(secondOfDay % 60);
    f.millisecond = static_cast<int>(sub / 1000);
    f.microsecond = static_cast<int>(sub % 1000);
    // 1970-01-01 was a Thursday (4).
    f.weekday = static_cast<int>(days + 3 - floorDiv(days + 3, 7) * 7) + 1;
    return f;
}

// Local wall-clock conversions through the C library are slow: every mktime
// takes libc's zone lock (and stats /etc/localtime when TZ is unset), and
// localtime_r re-parses the zone's rule text for instants after its last
// listed change. Most local days have one offset from end to end, so each
// thread keeps, per local day, whether it does and which one; instants and
// wall-clock times of such days are plain arithmetic. Days that are not
// found steady (clock changes, leap seconds, a zone change in the middle)
// go to the C library as before. The cache follows the zone libc uses: TZ's
// value, and the identity of /etc/localtime when TZ is unset (checked at
// most once a second, where libc checks on every mktime).
class LocalDays {
public:
    // Null once this thread's days are gone (a conversion from a destructor
    // that runs after them): the C library answers then.
    static LocalDays* forThisThread() {
        thread_local LocalDays days;
        if (_ended) {
            return nullptr;
        }
        days._followZone();
        return &days;
    }
    LocalDays() = default;
    LocalDays(const LocalDays&) = delete;
    LocalDays& operator=(const LocalDays&) = delete;
    ~LocalDays() { _ended = true; }

    static DateTimeFields libcFieldsAt(std::int64_t seconds, std::int64_t sub) {
        const auto t = static_cast<std::time_t>(seconds);
        std::tm tm{};
        localtime_r(&t, &tm);
        return fieldsOf(tm, sub);
    }

    // A repeated or skipped wall-clock time is resolved by mktime from the
    // offset of its previous call; starting it from the day before makes the
    // answer the same whatever was converted earlier.
    static std::int64_t libcSecondsOf(int year, int month, int day, int hour, int minute,
                                      int second) {
        std::tm before = makeTm(year, month, day - 1, 12, 0, 0);
        std::mktime(&before);
        std::tm tm = makeTm(year, month, day, hour, minute, second);
        return static_cast<std::int64_t>(std::mktime(&tm));
    }

    DateTimeFields fieldsAt(std::int64_t seconds, std::int64_t sub) {
        std::int64_t offset = _lastOffset;
        for (int attempt = 0; attempt < 2; ++attempt) {
            const std::int64_t day = floorDiv(seconds + offset, kSecondsPerDay);
            const Day& entry = _days[_slot(day)];
            if (entry.day != day || entry.kind != Kind::Steady) {
                break;
            }
            const std::int64_t start = day * kSecondsPerDay - entry.offset;
            if (seconds >= start && seconds < start + kSecondsPerDay) {
                _lastOffset = entry.offset;
                return fieldsOfWallSeconds(seconds + entry.offset, sub);
            }
            if (entry.offset == offset) {
                break;
            }
            offset = entry.offset;
        }
        const auto t = static_cast<std::time_t>(seconds);
        std::tm tm{};
        if (localtime_r(&t, &tm) == nullptr) {
            return fieldsOf(tm, sub);
        }
        const std::int64_t wall = _wallSeconds(tm);
        _lastOffset = wall - seconds;
        _learn(floorDiv(wall, kSecondsPerDay), _lastOffset);
        return fieldsOf(tm, sub);
    }

    // What mktime answers for these fields with tm_isdst = -1, out-of-range
    // fields carrying over.
    std::int64_t secondsOf(int year, int month, int day, int hour, int minute, int second) {
        // mktime finds the instant of the second clamped to 0..59 and then
        // adds the rest, so 01:59:120 is 01:59:59 plus 61 seconds.
        const int clamped = second < 0 ? 0 : (second > 59 ? 59 : second);
        const std::int64_t monthIndex = static_cast<std::int64_t>(month) - 1;
        const std::int64_t years = floorDiv(monthIndex, 12);
        const std::int64_t fullYear = static_cast<std::int64_t>(year) + years;
        if (fullYear > -100000 && fullYear < 100000) {
            const std::int64_t wall =
                (daysFromCivil(fullYear, static_cast<int>(monthIndex - years * 12) + 1, 1) + day -
                 1) *
                    kSecondsPerDay +
                static_cast<std::int64_t>(hour) * 3600 + static_cast<std::int64_t>(minute) * 60 +
                clamped;
            const std::int64_t wallDay = floorDiv(wall, kSecondsPerDay);
            if (const Day* entry = _steadyDay(wallDay)) {
                return wall - entry->offset + (second - clamped);
            }
        }
        return libcSecondsOf(year, month, day, hour, minute, second);
    }

private:
    enum class Kind : std::uint8_t { Unknown, Steady, Changing };
    struct Day {
        std::int64_t day = 0;
        std::int64_t offset = 0;
        Kind kind = Kind::Unknown;
    };
    static constexpr std::size_t kSlots = 4096;  // about eleven years without a collision

    static std::size_t _slot(std::int64_t day) {
        return static_cast<std::size_t>(day) & (kSlots - 1);
    }

    static std::int64_t _wallSeconds(const std::tm& tm) {
        return daysFromCivil(static_cast<std::int64_t>(tm.tm_year) + 1900, tm.tm_mon + 1,
                             tm.tm_mday) *
                   kSecondsPerDay +
               tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
    }

    // Wall clock minus instant at `seconds`, from libc.
    static std::optional<std::int64_t> _offsetAt(std::int64_t seconds) {
        const auto t = static_cast<std::time_t>(seconds);
        std::tm tm{};
        if (localtime_r(&t, &tm) == nullptr) {
            return std::nullopt;
        }
        return _wallSeconds(tm) - seconds;
    }

    // Records local day `day`, of which some instant has `offset`. The day
    // counts as steady when the offset holds at its start, through it and
    // at its end, and two hours either side, so that no wall-clock time of
    // the day also occurs outside it after an ordinary clock change.
    const Day& _learn(std::int64_t day, std::int64_t offset) {
        Day& entry = _days[_slot(day)];
        if (entry.day == day && entry.kind != Kind::Unknown) {
            return entry;
        }
        const std::int64_t start = day * kSecondsPerDay - offset;
        static constexpr std::array<std::int64_t, 7> kProbes = {
            -7200, 0, 21600, 43200, 64800, kSecondsPerDay - 1, kSecondsPerDay + 7200};
        bool steady = true;
        for (const std::int64_t probe : kProbes) {
            if (_offsetAt(start + probe) != offset) {
                steady = false;
                break;
            }
        }
        entry = Day{day, offset, steady ? Kind::Steady : Kind::Changing};
        return entry;
    }

    const Day* _steadyDay(std::int64_t day) {
        const Day* entry = &_days[_slot(day)];
        if (entry->day != day || entry->kind == Kind::Unknown) {
            // Find an instant of the day from its noon and a guessed offset.
            std::int64_t offset = _lastOffset;
            entry = nullptr;
            for (int attempt = 0; attempt < 3 && entry == nullptr; ++attempt) {
                const std::int64_t noon = day * kSecondsPerDay + 43200 - offset;
                const auto found = _offsetAt(noon);
                if (!found) {
                    return nullptr;
                }
                if (floorDiv(noon + *found, kSecondsPerDay) == day) {
                    entry = &_learn(day, *found);
                }
                offset = *found;
            }
            if (entry == nullptr) {
                return nullptr;
            }
        }
        return entry->kind == Kind::Steady ? entry : nullptr;
    }

    void _followZone() {
        const char* tz = std::getenv("TZ");
        if (tz != nullptr) {
            if (_tzSet && _tz == tz) {
                return;
            }
            _forget(tz, FileIdentity{});
            return;
        }
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
        if (!_tzSet && _checkedAt >= 0 && now.tv_sec - _checkedAt < 1) {
            return;
        }
        _checkedAt = now.tv_sec;
        const FileIdentity file = FileIdentity::of("/etc/localtime");
        if (!_tzSet && _file == file && _known) {
            return;
        }
        _forget(nullptr, file);
    }

    struct FileIdentity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        std::int64_t modifiedSeconds = 0;
        long modifiedNanos = 0;

        static FileIdentity of(const char* path) {
            struct stat st {};
            if (stat(path, &st) != 0) {
                return {};
            }
            return {st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
        }
        bool operator==(const FileIdentity&) const = default;
    };

    void _forget(const char* tz, const FileIdentity& file) {
        // Let libc load the zone now in force before the days are learnt again.
        tzset();
        _tzSet = tz != nullptr;
        _tz = tz != nullptr ? tz : "";
        _file = file;
        _known = true;
        _lastOffset = 0;
        std::fill(_days.begin(), _days.end(), Day{});
    }

    std::vector<Day> _days = std::vector<Day>(kSlots);
    std::int64_t _lastOffset = 0;
    std::string _tz;
    bool _tzSet = false;
    bool _known = false;
    FileIdentity _file;
    std::int64_t _checkedAt = -1;
    static inline thread_local bool _ended = false;
};

}  // namespace

Timestamp Timestamp::now() {
    return Timestamp(clock().nowMicros(), false);
}

Timestamp Timestamp::local(int year, int month, int day, int hour, int minute, int second,
                           int millisecond, int microsecond) {
    LocalDays* days = LocalDays::forThisThread();
    const std::int64_t seconds =
        days != nullptr ? days->secondsOf(year, month, day, hour, minute, second)
                        : LocalDays::libcSecondsOf(year, month, day, hour, minute, second);
    return Timestamp(seconds * kMicrosPerSecond + subSecondMicros(millisecond, microsecond), false);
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
    if (!_utc) {
        LocalDays* days = LocalDays::forThisThread();
        return days != nullptr ? days->fieldsAt(seconds, sub)
                               : LocalDays::libcFieldsAt(seconds, sub);
    }
    const auto t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return fieldsOf(tm, sub);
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
    if (f.year < 0 || f.year > 9999) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", f.year, f.month, f.day);
        return buf;
    }
    // Written by hand: this runs for every record a day index or report keys.
    std::string out(10, '-');
    const auto digits = [&out](std::size_t at, int value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            out[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
    };
    digits(0, f.year, 4);
    digits(5, f.month, 2);
    digits(8, f.day, 2);
    return out;
}

}  // namespace lumbrisk
