#pragma once

#include <functional>
#include <optional>
#include <utility>

namespace lumbrisk {

// "Only one at a time" for an operation such as saving or printing. A ticket
// holds the flight; every way out of the operation (return, exception, a
// coroutine that ends early) drops the ticket and clears the flag.
//
//     auto ticket = _saving.tryEnter();
//     if (!ticket) co_return;     // one is already running
//
// One thread only. The flight must outlive its tickets.
class SingleFlight {
public:
    class Ticket {
    public:
        Ticket(Ticket&& other) noexcept : _flight(std::exchange(other._flight, nullptr)) {}
        Ticket& operator=(Ticket&& other) noexcept {
            if (this != &other) {
                release();
                _flight = std::exchange(other._flight, nullptr);
            }
            return *this;
        }
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;
        ~Ticket() { release(); }

        // Ends the flight before the ticket goes.
        void release() {
            if (_flight) {
                std::exchange(_flight, nullptr)->_set(false);
            }
        }

    private:
        friend class SingleFlight;
        explicit Ticket(SingleFlight* flight) : _flight(flight) {}
        SingleFlight* _flight;
    };

    // `onChange(busy)` is told each time the flight starts or ends (a busy
    // indicator, a disabled button).
    explicit SingleFlight(std::function<void(bool)> onChange = {})
        : _onChange(std::move(onChange)) {}
    SingleFlight(const SingleFlight&) = delete;
    SingleFlight& operator=(const SingleFlight&) = delete;

    // A ticket, or nothing while another ticket holds the flight.
    [[nodiscard]] std::optional<Ticket> tryEnter() {
        if (_busy) {
            return std::nullopt;
        }
        _set(true);
        return Ticket(this);
    }

    bool busy() const { return _busy; }

private:
    void _set(bool busy) {
        _busy = busy;
        if (_onChange) {
            _onChange(busy);
        }
    }

    bool _busy = false;
    std::function<void(bool)> _onChange;
};

}  // namespace lumbrisk
