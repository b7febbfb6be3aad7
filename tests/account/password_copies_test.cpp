// The owner's password, once its check has ended, is nowhere in the memory
// the program's own code had: every block of operator new the check used,
// let go or still held, is looked through for it, and then the whole of
// the process's writable memory, as a core dump would hold it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "account/security_service.h"
#include "account/store_service.h"
#include "account_test_support.h"
#include "core/secret_text.h"

namespace {

// Storage of malloc's own, so the watch never calls the operators it watches.
template <typename T>
struct PasswordWatchAllocator {
    using value_type = T;
    PasswordWatchAllocator() = default;
    template <typename U>
    PasswordWatchAllocator(const PasswordWatchAllocator<U>&) {}  // NOLINT
    T* allocate(std::size_t n) {
        void* p = std::malloc(n * sizeof(T));
        if (!p) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) { std::free(p); }
    template <typename U>
    bool operator==(const PasswordWatchAllocator<U>&) const {
        return true;
    }
};

// While watching: every block operator new hands out (zeroed, so it holds
// only what its owner writes), and how many blocks let go held the needle.
struct PasswordWatch {
    std::mutex mutex;
    std::unordered_map<void*, std::size_t, std::hash<void*>, std::equal_to<void*>,
                       PasswordWatchAllocator<std::pair<void* const, std::size_t>>>
        live;
    std::string_view needle;
    int letGoHolding = 0;

    bool holds(const void* block, std::size_t size) const {
        const auto* bytes = static_cast<const char*>(block);
        return std::search(bytes, bytes + size, needle.begin(), needle.end()) != bytes + size;
    }
};

PasswordWatch& passwordWatch() {
    static PasswordWatch watch;
    return watch;
}

constinit std::atomic<bool> gWatchingForPassword{false};

}  // namespace

void* operator new(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block) {
        throw std::bad_alloc();
    }
    if (gWatchingForPassword.load(std::memory_order_acquire)) {
        std::memset(block, 0, size);
        PasswordWatch& watch = passwordWatch();
        const std::lock_guard lock(watch.mutex);
        watch.live.emplace(block, size);
    }
    return block;
}

void operator delete(void* block) noexcept {
    if (block && gWatchingForPassword.load(std::memory_order_acquire)) {
        PasswordWatch& watch = passwordWatch();
        const std::lock_guard lock(watch.mutex);
        const auto found = watch.live.find(block);
        // A block from before the watch: all of it, as its owner may have
        // written the password anywhere in it.
        const std::size_t size =
            found != watch.live.end() ? found->second : malloc_usable_size(block);
        if (found != watch.live.end()) {
            watch.live.erase(found);
        }
        if (watch.holds(block, size)) {
            ++watch.letGoHolding;
        }
    }
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    operator delete(block);
}

void* operator new[](std::size_t size) {
    return operator new(size);
}

void operator delete[](void* block) noexcept {
    operator delete(block);
}

void operator delete[](void* block, std::size_t) noexcept {
    operator delete(block);
}

namespace lumbrisk {
namespace {

using testing::identityAnswer;
using testing::run;
using testing::TempStores;

// Answers every request from its path on a thread of its own, reading
// into a buffer of its stack that it overwrites: nothing of what it
// receives stays in the process's memory.
class PasswordBlindServer {
public:
    PasswordBlindServer()
        : _identity(writeJson(identityAnswer("uid-1", "o@s.in", "id-token", "refresh-token"))),
          _function(R"({"result":{"ok":true,"storeId":"uid-1","storeName":"Ravi Stores"}})") {
        _listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (_listener < 0 ||
            ::bind(_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(_listener, 8) != 0 ||
            ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("The server could not listen.");
        }
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { _serveAll(); });
    }
    ~PasswordBlindServer() {
        // Wakes the thread's accept, or its read of a connection left open.
        ::shutdown(_listener, SHUT_RDWR);
        ::shutdown(_client.load(), SHUT_RDWR);
        _thread.join();
        ::close(_listener);
    }
    PasswordBlindServer(const PasswordBlindServer&) = delete;
    PasswordBlindServer& operator=(const PasswordBlindServer&) = delete;

    AccountConfig config() const {
        return testing::accountConfigAt("http://127.0.0.1:" + std::to_string(_port) + "/", 1.0);
    }

private:
    void _serveAll() {
        for (;;) {
            const int client = ::accept(_listener, nullptr, nullptr);
            if (client < 0) {
                return;
            }
            _client = client;
            _serveOne(client);
            _client = -1;
            ::close(client);
        }
    }

    void _serveOne(int client) {
        char request[16384];
        std::size_t got = 0;
        bool whole = false;
        bool identity = false;
        while (!whole && got < sizeof request) {
            const ssize_t read = ::recv(client, request + got, sizeof request - got, 0);
            if (read <= 0) {
                break;
            }
            got += static_cast<std::size_t>(read);
            const std::string_view text(request, got);
            const std::size_t end = text.find("\r\n\r\n");
            if (end == std::string_view::npos) {
                continue;
            }
            std::size_t length = 0;
            for (std::size_t at = 0; at < end;) {
                const std::size_t next = text.find("\r\n", at);
                const std::string_view line = text.substr(at, next - at);
                constexpr std::string_view kLength = "content-length:";
                if (line.size() > kLength.size() &&
                    std::equal(kLength.begin(), kLength.end(), line.begin(),
                               [](char a, char b) { return a == std::tolower(b); })) {
                    length =
                        std::strtoul(std::string(line.substr(kLength.size())).c_str(), nullptr, 10);
                }
                at = next + 2;
            }
            whole = got >= end + 4 + length;
            identity = text.starts_with("POST /identity/");
        }
        explicit_bzero(request, sizeof request);
        const std::string& body = identity ? _identity : _function;
        const std::string answer =
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        (void)::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
    }

    std::string _identity;
    std::string _function;
    int _listener = -1;
    std::atomic<int> _client{-1};
    std::uint16_t _port = 0;
    std::thread _thread;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kFreedMemoryIsGlibcs = false;
#else
constexpr bool kFreedMemoryIsGlibcs = true;
#endif

// How many copies of `needle` the process's writable memory holds (heap,
// anonymous maps, thread stacks, blocks let go included), as a core dump
// of it would show them.
int copiesInProcessMemory(std::string_view needle) {
    std::ifstream maps("/proc/self/maps");
    const int memory = ::open("/proc/self/mem", O_RDONLY);
    if (!maps || memory < 0) {
        throw std::runtime_error("The process's memory could not be read.");
    }
    // The window it reads through, outside every region it looks at.
    constexpr std::size_t kWindow = 1 << 20;
    void* mapped = ::mmap(nullptr, kWindow + needle.size(), PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        ::close(memory);
        throw std::runtime_error("No memory to read through.");
    }
    auto* window = static_cast<char*>(mapped);
    const auto windowStart = reinterpret_cast<std::uintptr_t>(window);
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> regions;
    std::string line;
    while (std::getline(maps, line)) {
        std::uintptr_t from = 0;
        std::uintptr_t to = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &from, &to, perms) == 3 && perms[0] == 'r' &&
            perms[1] == 'w' && line.find("[vvar]") == std::string::npos && from != windowStart) {
            regions.emplace_back(from, to);
        }
    }
    int copies = 0;
    for (const auto& [from, to] : regions) {
        // Windows overlap by the needle's length, so none is cut in two.
        for (std::uintptr_t at = from; at < to; at += kWindow) {
            const std::size_t want = std::min<std::size_t>(kWindow + needle.size(), to - at);
            const ssize_t read = ::pread(memory, window, want, static_cast<off_t>(at));
            if (read <= 0) {
                break;
            }
            const char* end = window + read;
            const char* stop =
                window + std::min<std::size_t>(static_cast<std::size_t>(read), kWindow);
            for (const char* found = window;
                 (found = std::search(found, end, needle.begin(), needle.end())) < stop; ++found) {
                ++copies;
            }
        }
    }
    explicit_bzero(window, kWindow + needle.size());
    ::munmap(mapped, kWindow + needle.size());
    ::close(memory);
    return copies;
}

TEST(PasswordCopies, NoneIsLeftOnceTheCheckHasEnded) {
    PasswordBlindServer server;
    const ScopedAccountConfig config(server.config());
    const struct {
        const char* what;
        std::function<bool(TempStores&, SecretText)> check;
    } checks[] = {
        {"Forgot PIN?'s owner check",
         [](TempStores& stores, SecretText password) {
             return run(stores.security().verifyStoreAccountCredentials("o@s.in",
                                                                        std::move(password)))
                 .ok;
         }},
        {"the store login",
         [](TempStores& stores, SecretText password) {
             return run(stores.storeService().loginStore("o@s.in", std::nullopt,
                                                         std::move(password)))
                 .ok;
         }},
        {"a new store's account",
         [](TempStores& stores, SecretText password) {
             return run(stores.storeService().createStore("o@s.in", std::move(password),
                                                          StoreRegionalProfile(), "RaviStores"))
                 .ok;
         }},
    };
    // Each check its own passwords: one short enough to sit inside a string
    // object, one long enough for the heap.
    const char* passwords[][2] = {
        {"Kq7#vW2p", "Kq7#vW2p and a tail long enough for the heap"},
        {"Zx4!mN8r", "Zx4!mN8r and a tail long enough for the heap"},
        {"Hb6$tY3s", "Hb6$tY3s and a tail long enough for the heap"},
    };
    for (std::size_t i = 0; i < std::size(checks); ++i) {
        for (const char* typed : passwords[i]) {
            SCOPED_TRACE(std::string(checks[i].what) + ", " + std::to_string(std::strlen(typed)) +
                         " characters");
            TempStores stores;
            PasswordWatch& watch = passwordWatch();
            {
                const std::lock_guard lock(watch.mutex);
                watch.live.clear();
                watch.needle = typed;
                watch.letGoHolding = 0;
            }
            gWatchingForPassword = true;
            EXPECT_TRUE(checks[i].check(stores, SecretText(typed)));
            testing::spinEventLoop();
            int heldStill = 0;
            int letGo = 0;
            {
                // Under the lock, so no block goes while it is looked through.
                const std::lock_guard lock(watch.mutex);
                for (const auto& [block, size] : watch.live) {
                    heldStill += watch.holds(block, size) ? 1 : 0;
                }
                letGo = watch.letGoHolding;
                gWatchingForPassword = false;
            }
            EXPECT_EQ(letGo, 0) << "blocks let go with the password in them";
            EXPECT_EQ(heldStill, 0) << "blocks still holding the password";
            // Nor in what the network stack let go (where freed memory is
            // glibc's to overwrite: AddressSanitizer's allocator keeps it).
            if (kFreedMemoryIsGlibcs) {
                EXPECT_EQ(copiesInProcessMemory(typed), 0) << "copies in the process's memory";
            }
        }
    }
}

}  // namespace
}  // namespace lumbrisk
