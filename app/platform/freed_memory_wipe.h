#pragma once

#include <chrono>
#include <set>
#include <string>

#include <qcoro/qcorotask.h>

namespace lumbrisk {

// While one lives, memory the process lets go (on any thread) is
// overwritten as it goes: a secret that a library copied into buffers of
// its own (a request as the network stack wrote it) leaves no copy behind
// once those buffers go. Kept short, around the one exchange that needs it:
// every free meanwhile costs a write of its block.
class FreedMemoryWipe {
public:
    FreedMemoryWipe();
    ~FreedMemoryWipe();
    FreedMemoryWipe(const FreedMemoryWipe&) = delete;
    FreedMemoryWipe& operator=(const FreedMemoryWipe&) = delete;

    // Completes once the threads named `name` (the start of the name the
    // system shows) begun since this wipe began have ended, so what they
    // let go as they ended was overwritten; at the latest after `limit`.
    QCoro::Task<void> threadsEnded(std::string name, std::chrono::milliseconds limit) const;

private:
    std::set<long> _threadsBefore;
};

}  // namespace lumbrisk
