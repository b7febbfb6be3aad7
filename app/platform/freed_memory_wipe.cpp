#include "platform/freed_memory_wipe.h"

#include <qcoro/qcorotimer.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace lumbrisk {
namespace {

// The byte freed blocks are overwritten with (blocks handed out meanwhile
// start as its complement).
constexpr int kWipeByte = 0xA5;

std::mutex& wipeMutex() {
    static std::mutex mutex;
    return mutex;
}

int& wipeCount() {
    static int count = 0;
    return count;
}

void overwriteFreedMemory(bool on) {
#if defined(__GLIBC__)
    mallopt(M_PERTURB, on ? kWipeByte : 0);
#else
    (void)on;
#endif
}

// The small blocks a thread lets go wait in a cache of its own and are not
// overwritten as they go (also blocks another thread wrote: a buffer of the
// network thread let go here). A thread's cache is let go properly as the
// thread ends; this thread's is emptied here, each block overwritten, and
// filled again with the overwritten blocks.
void scrubThisThreadsCache() {
#if defined(__GLIBC__)
    // glibc keeps up to 7 blocks of each size up to 1032 bytes, sizes 16
    // bytes apart.
    constexpr int kPerSize = 7;
    constexpr int kSizes = 64;
    void* blocks[kPerSize * kSizes] = {};
    int taken = 0;
    for (int size = 0; size < kSizes; ++size) {
        for (int each = 0; each < kPerSize; ++each) {
            void* block = std::malloc(24 + static_cast<std::size_t>(size) * 16);
            if (block) {
                std::memset(block, 0, malloc_usable_size(block));
                blocks[taken++] = block;
            }
        }
    }
    for (int i = 0; i < taken; ++i) {
        std::free(blocks[i]);
    }
#endif
}

// The process's threads now, by id, with the names the system shows.
std::vector<std::pair<long, std::string>> processThreads() {
    std::vector<std::pair<long, std::string>> threads;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::string name;
        std::getline(std::ifstream(entry.path() / "comm"), name);
        threads.emplace_back(std::strtol(entry.path().filename().c_str(), nullptr, 10), name);
    }
    return threads;
}

}  // namespace

FreedMemoryWipe::FreedMemoryWipe() {
    for (const auto& [id, name] : processThreads()) {
        _threadsBefore.insert(id);
    }
    const std::lock_guard lock(wipeMutex());
    if (wipeCount()++ == 0) {
        overwriteFreedMemory(true);
    }
}

FreedMemoryWipe::~FreedMemoryWipe() {
    const std::lock_guard lock(wipeMutex());
    if (--wipeCount() == 0) {
        scrubThisThreadsCache();
        overwriteFreedMemory(false);
    }
}

QCoro::Task<void> FreedMemoryWipe::threadsEnded(std::string name,
                                                std::chrono::milliseconds limit) const {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        bool running = false;
        for (const auto& [id, shown] : processThreads()) {
            running = running || (!_threadsBefore.contains(id) && shown.starts_with(name));
        }
        if (!running || std::chrono::steady_clock::now() >= until) {
            co_return;
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    }
}

}  // namespace lumbrisk
