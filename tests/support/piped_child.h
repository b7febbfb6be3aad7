#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace lumbrisk::testing {

// A child process whose standard output the test reads through a pipe, line
// by line, for the kill -9 tests: a line the child wrote before it died is
// still read after the kill; a line it did not end is dropped. The child is
// killed and reaped with the object at the latest.
class PipedChild {
public:
    using Clock = std::chrono::steady_clock;
    using OnLine = std::function<void(const std::string& line)>;

    PipedChild(std::string program, std::vector<std::string> arguments) {
        int fds[2];
        if (pipe(fds) != 0) {
            throw std::runtime_error("pipe failed");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        std::vector<char*> argv{program.data()};
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        const int spawned =
            posix_spawn(&_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        _out = fds[0];
        if (spawned != 0) {
            _pid = -1;
            close(_out);
            throw std::runtime_error("could not start " + program);
        }
    }
    ~PipedChild() {
        if (_pid > 0) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
        close(_out);
    }
    PipedChild(const PipedChild&) = delete;
    PipedChild& operator=(const PipedChild&) = delete;

    // Waits for output until `end` and hands each complete line to `onLine`.
    // False once the output has ended (the child closed it or died).
    bool readSome(Clock::time_point end, const OnLine& onLine) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd fd{_out, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) {
            return true;  // nothing yet
        }
        char buffer[4096];
        const ssize_t n = ::read(_out, buffer, sizeof buffer);
        if (n <= 0) {
            return false;
        }
        _pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t newline = 0;
        while ((newline = _pending.find('\n')) != std::string::npos) {
            const std::string line = _pending.substr(0, newline);
            _pending.erase(0, newline + 1);
            onLine(line);
        }
        return true;
    }

    // SIGKILL, then every line the child had written before it died.
    void killNow(const OnLine& onLine) {
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
        _pid = -1;
        while (readSome(Clock::now() + std::chrono::seconds(1), onLine)) {
        }
    }

    // Reads to the end of the output and reaps the child: its exit status, or
    // -1 when it did not exit normally or its output did not end by `end`.
    int finish(Clock::time_point end, const OnLine& onLine) {
        while (Clock::now() < end && readSome(end, onLine)) {
        }
        if (Clock::now() >= end) {
            return -1;
        }
        int status = 0;
        waitpid(_pid, &status, 0);
        _pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t _pid = -1;
    int _out = -1;
    std::string _pending;  // a line not yet ended
};

}  // namespace lumbrisk::testing
