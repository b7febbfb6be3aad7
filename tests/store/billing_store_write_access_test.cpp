// A store this user may not write is refused by name: the folder or the
// file that cannot be written, not "could not be read safely", which sends
// the owner to a restore that could not write either. The file is left as
// it was. Run in a child process as another user ("nobody" when the tests
// run as root, who may write anywhere).
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <string>

#include "billing_store_service_test_records.h"
#include "store_db_test_support.h"

namespace lumbrisk {
namespace {

using namespace testing;
namespace fs = std::filesystem;

constexpr int kCannotDropPrivileges = 77;

class WriteAccessTest : public StoreServiceTest {
protected:
    void TearDown() override {
        // Writable again, so the temporary folder can go.
        std::error_code ignored;
        fs::permissions(dbPath().parent_path(), fs::perms::owner_all, ignored);
        StoreServiceTest::TearDown();
    }

    // The child's one line, or a skip when it cannot become another user.
    std::string loadAsAnotherUser() {
        QProcess child;
        child.start(QStringLiteral(STORE_LOAD_CHILD),
                    {QString::fromStdString(dbPath().string()),
                     QString::fromStdString((folder() / "child-settings.json").string())});
        EXPECT_TRUE(child.waitForFinished(60000));
        if (child.exitCode() == kCannotDropPrivileges) {
            return {};
        }
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        return child.readAllStandardOutput().trimmed().toStdString();
    }
};

TEST_F(WriteAccessTest, AStoreThisUserMayNotWriteIsRefusedByName) {
    BillingStoreSnapshot s;
    s.products = {share(product("p1", "Tea"))};
    s.bills = {share(bill("b1", 1, at(1)))};
    saveFresh(store(), s);
    closeStore();
    // Every user may reach the store; the cases take write permission away.
    fs::permissions(folder(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const std::string before = fileBytes(dbPath());
    using fs::perms;
    const perms readable = perms::owner_read | perms::group_read | perms::others_read;
    const perms everyone = perms::all;
    const perms folderReadOnly =
        readable | perms::owner_exec | perms::group_exec | perms::others_exec;
    const struct {
        const char* name;
        perms folder;
        perms file;
        std::string expected;
    } cases[] = {
        {"folder without write permission", folderReadOnly, readable | perms::owner_write,
         std::string("refused 1 ") + BillingStoreLoadException::kFolderNotWritableMessage},
        {"file without write permission", everyone, readable,
         std::string("refused 2 ") + BillingStoreLoadException::kFileNotWritableMessage},
        {"both writable", everyone,
         readable | perms::owner_write | perms::group_write | perms::others_write, "loaded 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::permissions(dbPath().parent_path(), c.folder);
        fs::permissions(dbPath(), c.file);
        const std::string outcome = loadAsAnotherUser();
        if (outcome.empty()) {
            GTEST_SKIP() << "cannot run a process as another user here";
        }
        EXPECT_EQ(outcome, c.expected);
        EXPECT_EQ(fileBytes(dbPath()), before);
    }
}

// A new user's store in a folder it cannot write: no shop opens whose every
// sale would fail at its save; the folder is named, and nothing is made.
TEST_F(WriteAccessTest, ANewStoreInAFolderThisUserMayNotWriteIsRefusedByName) {
    closeStore();
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::remove(dbPath().string() + suffix);
    }
    using fs::perms;
    fs::create_directories(dbPath().parent_path());
    fs::permissions(folder(), perms::owner_all | perms::group_exec | perms::others_exec);
    fs::permissions(dbPath().parent_path(), perms::owner_all | perms::group_read |
                                                perms::group_exec | perms::others_read |
                                                perms::others_exec);
    const std::string outcome = loadAsAnotherUser();
    if (outcome.empty()) {
        GTEST_SKIP() << "cannot run a process as another user here";
    }
    EXPECT_EQ(outcome,
              std::string("refused 1 ") + BillingStoreLoadException::kFolderNotWritableMessage);
    EXPECT_FALSE(fs::exists(dbPath()));
}

}  // namespace
}  // namespace lumbrisk
