/*
 * Suspends a coroutine until a QObject is destroyed, leaving the shared state and the posted
 * resumption to `ObjectEnd`.
 */
#include "async/object_awaiters.h"

namespace lumbrisk {

QCoro::Task<void> objectDestroyed(QObject* object) {
    struct Awaiter {
        async_detail::ObjectEnd<std::monostate> end;
        bool await_ready() const noexcept { return end.await_ready(); }
        void await_suspend(std::coroutine_handle<> handle) {
            // Connects no second signal, so `destroyed` alone ends this wait.
            end.suspend(handle, [](QObject*, QObject*, auto) {});
        }
        void await_resume() const noexcept {}
    };
    Awaiter awaiter{async_detail::ObjectEnd<std::monostate>(object)};
    co_await awaiter;
}

}  // namespace lumbrisk
