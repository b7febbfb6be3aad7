#include "async/thread_call.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <thread>

namespace lumbrisk::async_detail {

namespace {

// The program's own workers, apart from Qt's shared pool: QtGui hands the
// rows of a large fill, a blur or an image conversion to that pool's
// threads and waits for them on the UI thread. Were the catalogue's and the
// history's jobs on those threads, a paint made while they run would wait
// for one of them to end.
Q_GLOBAL_STATIC(QThreadPool, gWorkers)

// As Qt's own pool: the jobs still running end before the application
// object goes, not after it.
void waitForWorkers() {
    if (gWorkers.exists()) {
        gWorkers()->waitForDone();
    }
}

QThreadPool* workers() {
    static const bool waitedForAtExit = [] {
        qAddPostRoutine(&waitForWorkers);
        return true;
    }();
    (void)waitedForAtExit;
    return gWorkers();
}

}  // namespace

void startOnPool(std::function<void()> job) {
    workers()->start(std::move(job));
}

void startOnOwnThread(std::function<void()> job) {
    // Nobody joins it: a hung call must not hold up its caller or the exit.
    std::thread(std::move(job)).detach();
}

CallStarter starterFor(CallThread where) {
    return where == CallThread::own ? CallStarter(&startOnOwnThread) : CallStarter(&startOnPool);
}

}  // namespace lumbrisk::async_detail
