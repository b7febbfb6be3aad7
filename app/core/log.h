#pragma once

#include <functional>
#include <string_view>

namespace lumbrisk {

// The program's one diagnostic sink. Lines go to standard output by default
// (there is no log file); a line never carries a secret.
void logLine(std::string_view line);

// Sends every line to `sink` until the returned guard goes, then restores the
// sink that was in place before. For tests; not meant to nest across threads.
class ScopedLogSink {
public:
    using Sink = std::function<void(std::string_view)>;
    explicit ScopedLogSink(Sink sink);
    ~ScopedLogSink();
    ScopedLogSink(const ScopedLogSink&) = delete;
    ScopedLogSink& operator=(const ScopedLogSink&) = delete;

private:
    Sink _previous;
};

}  // namespace lumbrisk
