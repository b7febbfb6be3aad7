/*
 * Sends each diagnostic line to the installed sink, or to standard output when none is set. A
 * ScopedLogSink swaps its sink in and later puts the earlier one back, under the same lock.
 */
#include "core/log.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace lumbrisk {
namespace {

// Worker threads log too: one lock keeps lines whole and the sink swap safe.
std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

ScopedLogSink::Sink& currentSink() {
    static ScopedLogSink::Sink sink;
    return sink;
}

}  // namespace

void logLine(std::string_view line) {
    // The lock stays held while the sink runs, so a sink must not call logLine itself.
    const std::lock_guard lock(sinkMutex());
    if (const auto& sink = currentSink()) {
        sink(line);
        return;
    }
    std::string text(line);
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

ScopedLogSink::ScopedLogSink(Sink sink) {
    const std::lock_guard lock(sinkMutex());
    _previous = std::exchange(currentSink(), std::move(sink));
}

ScopedLogSink::~ScopedLogSink() {
    const std::lock_guard lock(sinkMutex());
    currentSink() = std::move(_previous);
}

}  // namespace lumbrisk
