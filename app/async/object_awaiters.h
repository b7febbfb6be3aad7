#pragma once

#include <QObject>
#include <QPointer>
#include <coroutine>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include <qcoro/qcorotask.h>

namespace lumbrisk {

namespace async_detail {

// The end of a wait on an object: a value once something happened to it.
// Records the outcome directly (inside the object's signal or destructor)
// and resumes the waiting coroutine from the event loop, never from inside
// that signal or destructor. Copies share the wait.
template <typename Value>
class ObjectEnd {
public:
    explicit ObjectEnd(QObject* object) : _state(std::make_shared<State>()) {
        _state->object = object;
    }

    bool await_ready() const noexcept { return _state->object.isNull(); }

    // Connects the end before suspending. `connectSignal(relay, finish)`
    // may connect one more signal that ends the wait with a value.
    template <typename ConnectSignal>
    void suspend(std::coroutine_handle<> handle, ConnectSignal connectSignal) {
        _state->handle = handle;
        _state->relay = std::make_unique<QObject>();
        const std::weak_ptr<State> weak = _state;
        auto finish = [weak](std::optional<Value> value) {
            if (const auto state = weak.lock()) {
                state->finish(std::move(value));
            }
        };
        QObject::connect(
            _state->object.data(), &QObject::destroyed, _state->relay.get(),
            [finish] { finish(std::nullopt); }, Qt::DirectConnection);
        connectSignal(_state->object.data(), _state->relay.get(), finish);
    }

    // Nothing when the object was destroyed first (or before the wait began).
    std::optional<Value> result() const { return _state->result; }

private:
    struct State {
        QPointer<QObject> object;
        std::unique_ptr<QObject> relay;
        std::coroutine_handle<> handle;
        std::optional<Value> result;
        bool done = false;

        void finish(std::optional<Value> value) {
            if (done) {
                return;
            }
            done = true;
            result = std::move(value);
            QObject* relayObject = relay.release();
            // Later, from the event loop; the relay goes after it.
            QMetaObject::invokeMethod(
                relayObject,
                [relayObject, handle = handle] {
                    relayObject->deleteLater();
                    handle.resume();
                },
                Qt::QueuedConnection);
        }
    };
    std::shared_ptr<State> _state;
};

template <typename... Args>
struct SignalValueOf {
    using type = std::monostate;
};
template <typename Arg>
struct SignalValueOf<Arg> {
    using type = std::decay_t<Arg>;
};

}  // namespace async_detail

// Awaits the destruction of `object`. Completes at once when it is already
// gone, and also when it is destroyed while the wait is being set up or runs;
// any number of coroutines may wait on one object.
QCoro::Task<void> objectDestroyed(QObject* object);

// Awaits the first emission of `signal` by `sender` (its argument, or
// std::monostate for a signal without one), or nothing when `sender` is
// destroyed first or is already gone.
template <typename Sender, typename Base, typename... Args>
QCoro::Task<std::optional<typename async_detail::SignalValueOf<Args...>::type>> signalOrDestroyed(
    Sender* sender, void (Base::*signal)(Args...)) {
    static_assert(sizeof...(Args) <= 1, "a signal with at most one argument");
    using Value = typename async_detail::SignalValueOf<Args...>::type;
    async_detail::ObjectEnd<Value> end(sender);
    struct Awaiter {
        async_detail::ObjectEnd<Value> end;
        void (Base::*signal)(Args...);
        bool await_ready() const noexcept { return end.await_ready(); }
        void await_suspend(std::coroutine_handle<> handle) {
            auto signalOf = signal;
            end.suspend(handle, [signalOf](QObject* object, QObject* relay, auto finish) {
                QObject::connect(
                    static_cast<Base*>(object), signalOf, relay,
                    [finish](const std::decay_t<Args>&... args) {
                        if constexpr (sizeof...(Args) == 0) {
                            finish(std::monostate{});
                        } else {
                            finish(Value(args...));
                        }
                    },
                    Qt::DirectConnection);
            });
        }
        void await_resume() const noexcept {}
    };
    Awaiter awaiter{end, signal};
    co_await awaiter;
    co_return end.result();
}

}  // namespace lumbrisk
