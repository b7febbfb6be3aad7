#include "async/thread_call.h"

#include <QThreadPool>
#include <thread>

namespace lumbrisk::async_detail {

void startOnPool(std::function<void()> job) {
    QThreadPool::globalInstance()->start(std::move(job));
}

void startOnOwnThread(std::function<void()> job) {
    // Nobody joins it: a hung call must not hold up its caller or the exit.
    std::thread(std::move(job)).detach();
}

CallStarter starterFor(CallThread where) {
    return where == CallThread::own ? CallStarter(&startOnOwnThread) : CallStarter(&startOnPool);
}

}  // namespace lumbrisk::async_detail
