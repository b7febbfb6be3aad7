// The owner's password, once its check has ended, is nowhere in the memory
// the program's own code had: every block of operator new the check used,
// let go or still held, is looked through for it. (Qt's network stack keeps
// copies of its own in its own buffers; ours hand it the bytes where they
// lie and overwrite them once the request has ended.)
#include <gtest/gtest.h>
#include <malloc.h>

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>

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

// Answers every request from its path, reading and writing Qt's byte arrays
// only: nothing of what it receives reaches a block of operator new.
class PasswordBlindServer {
public:
    PasswordBlindServer()
        : _identity(QByteArray::fromStdString(
              writeJson(identityAnswer("uid-1", "o@s.in", "id-token", "refresh-token")))),
          _function(R"({"result":{"ok":true,"storeId":"uid-1","storeName":"Ravi Stores"}})") {
        QObject::connect(&_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                _serve(socket);
            }
        });
        if (!_server.listen(QHostAddress::LocalHost, 0)) {
            throw std::runtime_error("The server could not listen.");
        }
    }

    AccountConfig config() const {
        return testing::accountConfigAt(
            "http://127.0.0.1:" + std::to_string(_server.serverPort()) + "/", 1.0);
    }

private:
    void _serve(QTcpSocket* socket) {
        auto received = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
            received->append(socket->readAll());
            const qsizetype end = received->indexOf("\r\n\r\n");
            if (end < 0) {
                return;
            }
            const QByteArray head = received->left(end).toLower();
            const qsizetype at = head.indexOf("content-length:");
            const qsizetype length =
                at < 0 ? 0
                       : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
            if (received->size() < end + 4 + length) {
                return;
            }
            const QByteArray& body = head.startsWith("post /identity/") ? _identity : _function;
            wipeBytes(received->data(), static_cast<std::size_t>(received->size()));
            received->clear();
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
    }

    QTcpServer _server;
    QByteArray _identity;
    QByteArray _function;
};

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
        }
    }
}

}  // namespace
}  // namespace lumbrisk
