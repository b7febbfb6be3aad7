#pragma once

#include <cstdint>

namespace lumbrisk {

// The wall clock and the monotonic stopwatch. Code asks `clock()`; tests
// install a fixed clock with `ScopedClock`.
class Clock {
public:
    virtual ~Clock() = default;
    // Microseconds since the Unix epoch.
    virtual std::int64_t nowMicros() const = 0;
    // Microseconds on a clock that never goes back.
    virtual std::int64_t monotonicMicros() const = 0;
};

class SystemClock final : public Clock {
public:
    std::int64_t nowMicros() const override;
    std::int64_t monotonicMicros() const override;
};

// A clock that only moves when told to.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t nowMicros = 0, std::int64_t monotonic = 0)
        : _now(nowMicros), _monotonic(monotonic) {}
    std::int64_t nowMicros() const override { return _now; }
    std::int64_t monotonicMicros() const override { return _monotonic; }
    void setNow(std::int64_t micros) { _now = micros; }
    void advance(std::int64_t micros) {
        _now += micros;
        _monotonic += micros;
    }

private:
    std::int64_t _now;
    std::int64_t _monotonic;
};

const Clock& clock();

// Installs `clock` for the lifetime of this object.
class ScopedClock {
public:
    explicit ScopedClock(const Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    const Clock* _previous;
};

}  // namespace lumbrisk
