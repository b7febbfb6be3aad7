#pragma once

// A printer for tests against a real CUPS scheduler (with_cups_scheduler.sh):
// a loopback socket that takes each job's bytes, and the raw queue that
// sends jobs to it.

#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace lumbrisk::testing {

// A loopback socket that plays a printer: it takes each connection's bytes
// to the end. With `read` false it accepts and never reads (a printer or a
// scheduler that has hung).
class CapturePrinter {
public:
    explicit CapturePrinter(bool read = true) : _read(read) {
        _socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (::bind(_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(_socket, 8) != 0) {
            throw std::runtime_error("capture printer: bind failed");
        }
        socklen_t length = sizeof address;
        ::getsockname(_socket, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { _serve(); });
    }
    ~CapturePrinter() {
        _stopping = true;
        ::shutdown(_socket, SHUT_RDWR);
        ::close(_socket);
        _thread.join();
        for (int held : _held) {
            ::close(held);
        }
    }

    int port() const { return _port; }
    std::string uri() const { return "socket://127.0.0.1:" + std::to_string(_port); }

    // Waits for the `count`-th finished connection and gives its bytes.
    std::optional<std::string> capture(std::size_t count, std::chrono::seconds limit) {
        std::unique_lock lock(_mutex);
        if (!_changed.wait_for(lock, limit, [&] { return _captures.size() >= count; })) {
            return std::nullopt;
        }
        return _captures[count - 1];
    }
    // Waits until at least `count` connections finished (or `limit` passed)
    // and gives every capture so far.
    std::vector<std::string> captures(std::size_t count, std::chrono::milliseconds limit) {
        std::unique_lock lock(_mutex);
        _changed.wait_for(lock, limit, [&] { return _captures.size() >= count; });
        return _captures;
    }
    std::size_t count() {
        std::lock_guard lock(_mutex);
        return _captures.size();
    }

private:
    void _serve() {
        while (!_stopping) {
            const int connection = ::accept(_socket, nullptr, nullptr);
            if (connection < 0) {
                return;
            }
            if (!_read) {
                _held.push_back(connection);
                continue;
            }
            std::string bytes;
            char buffer[65536];
            ssize_t got = 0;
            while ((got = ::read(connection, buffer, sizeof buffer)) > 0) {
                bytes.append(buffer, static_cast<std::size_t>(got));
            }
            ::close(connection);
            std::lock_guard lock(_mutex);
            _captures.push_back(std::move(bytes));
            _changed.notify_all();
        }
    }

    bool _read;
    int _socket = -1;
    int _port = 0;
    std::atomic<bool> _stopping = false;
    std::thread _thread;
    std::vector<int> _held;
    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<std::string> _captures;
};

// A raw queue (no driver: bytes pass unchanged) to `deviceUri`, on the
// scheduler CUPS_SERVER names.
inline void addRawQueue(const std::string& name, const std::string& deviceUri) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", name.c_str());
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, deviceUri.c_str());
    ippAddBoolean(request, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
    ippAddInteger(request, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/admin/"));
    if (cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        throw std::runtime_error("adding queue " + name + ": " + cupsLastErrorString());
    }
}

}  // namespace lumbrisk::testing
