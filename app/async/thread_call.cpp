#include "async/thread_call.h"

#include <QThreadPool>
#include <algorithm>
#include <thread>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace lumbrisk::async_detail {

namespace {

// The pool's threads yield to the UI thread where they share a core: a
// catalogue or a history made on a worker must not hold up the screen that
// waits for it. Lowered once per thread, as it takes its first
// job; the UI thread and the database's worker keep their priority.
void lowerThisThreadOnce() {
#ifdef __linux__
    thread_local bool lowered = false;
    if (!lowered) {
        lowered = true;
        constexpr int kYield = 5;
        const auto self = static_cast<id_t>(::gettid());
        errno = 0;
        const int now = ::getpriority(PRIO_PROCESS, self);
        if (errno == 0) {
            (void)::setpriority(PRIO_PROCESS, self, std::min(now + kYield, 19));
        }
    }
#endif
}

}  // namespace

void startOnPool(std::function<void()> job) {
    QThreadPool::globalInstance()->start([job = std::move(job)]() {
        lowerThisThreadOnce();
        job();
    });
}

void startOnOwnThread(std::function<void()> job) {
    // Nobody joins it: a hung call must not hold up its caller or the exit.
    std::thread(std::move(job)).detach();
}

CallStarter starterFor(CallThread where) {
    return where == CallThread::own ? CallStarter(&startOnOwnThread) : CallStarter(&startOnPool);
}

}  // namespace lumbrisk::async_detail
