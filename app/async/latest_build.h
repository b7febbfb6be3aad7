#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

#include <qcoro/qcorotask.h>

#include "async/completion.h"

namespace lumbrisk {

// The bookkeeping of something a page builds on a worker and installs in one
// step when done (a catalogue with its search index). A newer build
// supersedes the running one, whose result is then dropped; whoever waits
// for the older build waits for the newest. `Subject` is what the running
// build is made from, so a caller can tell whether it already builds a list.
//
//     const std::uint64_t serial = _building.start(products);
//     ... co_await onWorker(...) ...
//     if (!self || !_building.isLatest(serial)) co_return;
//     install(result);
//     _building.finish();
//
// One thread only.
template <typename Subject = std::monostate>
class LatestBuild {
public:
    // Starts a build; its serial tells later whether it is still the latest.
    std::uint64_t start(Subject subject = {}) {
        Completion installed = _running ? _running->installed : Completion();
        _running = Running{std::move(subject), ++_serial, std::move(installed)};
        return _serial;
    }

    bool running() const { return _running.has_value(); }
    bool isLatest(std::uint64_t serial) const { return _running && _running->serial == serial; }
    // What the running build is made from; null when none runs.
    const Subject* subject() const { return _running ? &_running->subject : nullptr; }

    // The running build is over (installed, or no longer wanted): its waiters
    // resume. Nothing happens when none runs.
    void finish() {
        if (auto running = std::exchange(_running, std::nullopt)) {
            running->installed.complete();
        }
    }

    // Ends once the running build is over; at once when none runs.
    QCoro::Task<void> finished() const {
        if (!_running) {
            co_return;
        }
        Completion done = _running->installed;
        co_await done.wait();
    }

private:
    struct Running {
        Subject subject;
        std::uint64_t serial = 0;
        Completion installed;
    };
    std::optional<Running> _running;
    std::uint64_t _serial = 0;
};

}  // namespace lumbrisk
