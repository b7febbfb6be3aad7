#pragma once

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include <QCoro/QCoroTask>

namespace lumbrisk::testing {

// Runs a task to its end on a nested event loop and gives its value, or
// rethrows what it threw. (QCoro::waitFor alone never returns when the task
// throws.)
template <typename T>
T run(QCoro::Task<T> task) {
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Value> value;
    std::exception_ptr error;
    auto wrapper = [](QCoro::Task<T> inner, std::optional<Value>& out,
                      std::exception_ptr& failure) -> QCoro::Task<bool> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(inner);
                out.emplace(true);
            } else {
                out.emplace(co_await std::move(inner));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        co_return true;
    };
    auto wrapped = wrapper(std::move(task), value, error);
    QCoro::waitFor(std::move(wrapped));
    if (error) {
        std::rethrow_exception(error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*value);
    }
}

}  // namespace lumbrisk::testing
