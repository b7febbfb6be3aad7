#include "platform/unreadable_file.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/log.h"
#include "core/timestamp.h"

namespace lumbrisk {
namespace {

namespace fs = std::filesystem;

bool taken(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

fs::path withSuffix(const fs::path& path, std::string_view suffix) {
    return fs::path(path.string() + std::string(suffix));
}

}  // namespace

fs::path unreadableAsidePath(const fs::path& file,
                             std::initializer_list<std::string_view> sideSuffixes) {
    std::string stamp = Timestamp::now().toText();
    std::replace(stamp.begin(), stamp.end(), ':', '-');
    const std::string base = file.string() + ".unreadable-" + stamp;
    const auto free = [&sideSuffixes](const fs::path& aside) {
        return !taken(aside) && std::none_of(sideSuffixes.begin(), sideSuffixes.end(),
                                             [&aside](std::string_view suffix) {
                                                 return taken(withSuffix(aside, suffix));
                                             });
    };
    fs::path aside = base;
    for (int n = 2; !free(aside); ++n) {
        aside = base + "-" + std::to_string(n);
    }
    return aside;
}

fs::path keepUnreadableFileAside(const fs::path& file, std::string_view what,
                                 std::initializer_list<std::string_view> sideSuffixes) {
    const fs::path aside = unreadableAsidePath(file, sideSuffixes);
    std::vector<std::pair<fs::path, fs::path>> moves{{file, aside}};
    for (const std::string_view suffix : sideSuffixes) {
        if (taken(withSuffix(file, suffix))) {
            moves.emplace_back(withSuffix(file, suffix), withSuffix(aside, suffix));
        }
    }
    std::size_t done = 0;
    try {
        for (; done < moves.size(); ++done) {
            fs::rename(moves[done].first, moves[done].second);
        }
    } catch (const fs::filesystem_error&) {
        while (done > 0) {
            --done;
            std::error_code ignored;
            fs::rename(moves[done].second, moves[done].first, ignored);
        }
        throw;
    }
    logLine(std::string(what) + " could not be read (" + file.filename().string() + "); kept as " +
            aside.string());
    return aside;
}

}  // namespace lumbrisk
