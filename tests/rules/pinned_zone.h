#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace lumbrisk::test {

// Sets TZ for the lifetime of this object and puts the previous value back.
class PinnedZone {
public:
    explicit PinnedZone(const char* zone) {
        if (const char* previous = std::getenv("TZ")) {
            _previous = previous;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~PinnedZone() {
        if (_previous) {
            setenv("TZ", _previous->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    PinnedZone(const PinnedZone&) = delete;
    PinnedZone& operator=(const PinnedZone&) = delete;

private:
    std::optional<std::string> _previous;
};

}  // namespace lumbrisk::test
