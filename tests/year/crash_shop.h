#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace lumbrisk::year {

// A small shop's work on a store folder, written through the dashboard's own
// commit operations: the checkout's save of cash bills and, whenever the
// counter runs low, a purchase onto the counter. On a folder without its
// product and supplier it adds them first (through the same commits). It
// works on whatever store the folder already holds, so it can take up a store
// that another run left behind.
//
// The folder holds "databases/lumbrisk_billing.db" and "settings/settings.json".
// Runs on the calling thread's Qt event loop (a QCoreApplication must exist);
// the wall clock is the real one.
class CrashShop {
public:
    // `kind` is "bill", "purchase", "product" or "party".
    using OnAck = std::function<void(const std::string& kind, const std::string& id)>;

    static std::filesystem::path databasePath(const std::filesystem::path& folder);

    CrashShop(std::filesystem::path folder, std::uint64_t seed);
    ~CrashShop();
    CrashShop(const CrashShop&) = delete;
    CrashShop& operator=(const CrashShop&) = delete;

    // Saves `bills` bills (with what they need before them) and calls `onAck`
    // after each commit the dashboard reported as stored. Throws when a commit
    // the shop expected to succeed did not.
    void run(int bills, const OnAck& onAck);

    struct Parts;

private:
    std::unique_ptr<Parts> _parts;
};

}  // namespace lumbrisk::year
