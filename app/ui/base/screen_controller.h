#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include <QCoro/QCoroTask>

namespace lumbrisk {

// Thrown out of `ScreenController::guard` when the controller was destroyed
// while it waited: nothing after that await may touch it. Operations catch it
// first and end quietly.
struct ControllerGone {};

// The small base of a screen's controller (QtCore only): the busy state, the
// error text, requests for the keyboard focus, and awaits that end the
// operation when the controller is gone by the time they resume.
class ScreenController : public QObject {
    Q_OBJECT
public:
    explicit ScreenController(QObject* parent = nullptr) : QObject(parent) {}

    bool busy() const { return _busy; }
    const QString& error() const { return _error; }

signals:
    void changed();
    // The view puts the keyboard focus on the controller's input `input` (a
    // value of the controller's own `Input`), where the user types next.
    void focusRequested(int input);

protected:
    void setBusy(bool busy);
    void setError(const QString& text);
    void requestFocus(int input) { emit focusRequested(input); }
    // Shows `text` as the error and sends the focus to `input`.
    void refuse(const QString& text, int input) {
        setError(text);
        requestFocus(input);
    }

    // Sets `flag` for the life of the scope and clears it on every way out,
    // unless the controller is gone by then. With `notify`, each change
    // emits `changed`.
    class FlagScope {
    public:
        FlagScope(ScreenController* owner, bool& flag, bool notify);
        ~FlagScope();
        FlagScope(const FlagScope&) = delete;
        FlagScope& operator=(const FlagScope&) = delete;

    private:
        QPointer<ScreenController> _owner;
        bool* _flag;
        bool _notify;
    };

    // Busy while it lives (`changed` on each change).
    class BusyScope : public FlagScope {
    public:
        explicit BusyScope(ScreenController* owner) : FlagScope(owner, owner->_busy, true) {}
    };

    // What `task` gives or throws; `ControllerGone` instead, whatever the
    // task ended with, when this controller was destroyed before it finished.
    template <typename T>
    QCoro::Task<T> guard(QCoro::Task<T> task) {
        const QPointer<ScreenController> self(this);
        using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
        std::optional<Value> value;
        std::exception_ptr failure;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                value.emplace(true);
            } else {
                value.emplace(co_await std::move(task));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) {
            throw ControllerGone{};
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
        if constexpr (!std::is_void_v<T>) {
            co_return std::move(*value);
        }
    }

private:
    bool _busy = false;
    QString _error;
};

}  // namespace lumbrisk
