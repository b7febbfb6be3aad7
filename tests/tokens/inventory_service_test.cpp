/*
 * Checks how a product price list survives on disk: loaded, saved, set aside when it cannot be
 * read, backed up for a limited time, exported and imported. Each operation is a coroutine driven
 * to its end by `run`, which also rethrows what the service threw, so the tests read as plain
 * sequential code. They work on real files in the fixture's documents and temporary folders, and
 * compare exact bytes as well as parsed entries. The service, the settings and a clock moved by
 * hand are shared within a test, so the order of calls and clock steps decides file names and
 * whether a backup still counts.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>

#include "log_capture.h"
#include "support/task_runner.h"
#include "token_files_fixture.h"
#include "tokens/storage/inventory_service.h"

namespace lumbrisk {
namespace {

using lumbrisk::testing::run;
using Entries = std::vector<TokenPriceList::Entry>;
namespace fs = std::filesystem;

class InventoryServiceTest : public TokenFilesFixture {
protected:
    // The base fixture is constructed before this member, and `settings` is dereferenced right
    // here, so it has to be set by the base's construction; setting it in SetUp() would be too
    // late.
    InventoryService service{*settings, documents(), temporary()};

    fs::path inventoryFile() const { return documents() / "inventory.json"; }
    fs::path backupFile() const { return documents() / "inventory_backup.json"; }

    // Entries go in one by one in the order given, and the tests expect that same order back in
    // the JSON and in entries().
    static TokenPriceList listOf(const Entries& entries) {
        TokenPriceList list;
        for (const auto& [name, price] : entries) {
            list.set(name, price);
        }
        return list;
    }
    // Permission bits alone: a regular file's 0100600 masked with 0777 gives 0600. EXPECT is used
    // because ASSERT cannot return from a function with a value; when stat fails, the zeroed
    // struct gives 0, which matches no expected mode.
    static unsigned mode(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 0777;
    }
    // Directory order is unspecified, so the paths are sorted before tests index them. A name
    // without a suffix sorts before the same name with "-2", which gives the order of creation
    // while the suffix has a single digit.
    std::vector<fs::path> setAside() const {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(documents())) {
            if (entry.path().filename().string().starts_with("inventory.json.unreadable-")) {
                out.push_back(entry.path());
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(InventoryServiceTest, LoadsTheFileWithBlankNamesAndNullPrices) {
    // One entry for each leniency: a padded name is trimmed, a price given as text is parsed, a
    // blank name is dropped and a null price becomes 0. The setting below holds another product,
    // to show that the two lists are not merged.
    const std::string content = R"({" Tea ":"12.5","":5,"Coffee":null,"Milk":20})";
    writeFile(inventoryFile(), content);
    ASSERT_TRUE(settings->setString("liquorPrices", R"({"Other":1})"));
    EXPECT_EQ(run(service.load()).entries(), (Entries{{"Tea", 12.5}, {"Coffee", 0}, {"Milk", 20}}));
    EXPECT_EQ(readFile(inventoryFile()), content);  // a file with products is left as it is
}

// The settings list of the older version is read only on the first start
// after the upgrade, when there is no file yet: from then on the file is the
// list, so a list the owner emptied stays empty and nothing deleted comes
// back. Each case is loaded twice, as after a restart.
TEST_F(InventoryServiceTest, TheSettingsListIsReadOnlyWhileThereIsNoFile) {
    const std::string oldList = R"({"Tea":12.5,"Soda":20})";
    const struct Case {
        const char* name;
        std::optional<std::string> file;
        std::optional<std::string> setting;
        std::function<void(InventoryService&)> before;  // what the owner did first
        Entries expected;
        // The exact bytes expected after loading. They tell a rewrite from an untouched file: 20
        // written by the service becomes 20.0, while the file with Milk keeps its plain 20.
        std::string written;
    } cases[] = {
        {"no file, the setting",
         std::nullopt,
         oldList,
         nullptr,
         {{"Tea", 12.5}, {"Soda", 20}},
         R"({"Tea":12.5,"Soda":20.0})"},
        {"no file, no setting", std::nullopt, std::nullopt, nullptr, {}, "{}"},
        {"no file, a setting that is no list",
         std::nullopt,
         std::string("not json"),
         nullptr,
         {},
         "{}"},
        {"an empty file, the setting", std::string("{}"), oldList, nullptr, {}, "{}"},
        {"a blank file, the setting", std::string(" \n"), oldList, nullptr, {}, "{}"},
        {"a file of blank names, the setting",
         std::string(R"({" ":3})"),
         oldList,
         nullptr,
         {},
         "{}"},
        {"a file with products, the setting",
         std::string(R"({"Milk":20})"),
         oldList,
         nullptr,
         {{"Milk", 20}},
         R"({"Milk":20})"},
        {"the last product deleted",
         std::nullopt,
         oldList,
         [](InventoryService& service) {
             run(service.load());
             run(service.save(TokenPriceList()));
         },
         {},
         "{}"},
        {"\"Delete All Products\" and its window over",
         std::nullopt,
         oldList,
         [this](InventoryService& service) {
             const TokenPriceList moved = run(service.load());
             run(service.backup(moved));
             run(service.save(TokenPriceList()));
             // In microseconds: 24 hours and one millisecond, just past the backup's window.
             clock.advance(86'400'001'000);
             EXPECT_FALSE(run(service.hasRecoverableBackup()));
         },
         {},
         "{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder and one settings store, so both are reset here; removing a
        // file that is not there is no error.
        fs::remove(inventoryFile());
        if (c.file) {
            writeFile(inventoryFile(), *c.file);
        }
        ASSERT_TRUE(c.setting ? settings->setString("liquorPrices", *c.setting)
                              : settings->remove("liquorPrices"));
        if (c.before) {
            c.before(service);
        }
        // A new service has no memory of the load before it, so the second round passes only if
        // the first left the right list on disk.
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start);
            InventoryService restarted{*settings, documents(), temporary()};
            EXPECT_EQ(run(restarted.load()).entries(), c.expected);
            EXPECT_EQ(readFile(inventoryFile()), c.written);
            // An absent file compares unequal to any text, so the mode is checked whenever the
            // load had to create or rewrite the file. When the text was already right, the file
            // keeps the mode the test's own write gave it.
            if (c.file != c.written) {
                EXPECT_EQ(mode(inventoryFile()), 0600u);  // written by the load
            }
        }
    }
    // Blank files and files of blank names count as empty lists, not as unreadable ones.
    EXPECT_TRUE(setAside().empty());
}

TEST_F(InventoryServiceTest, AnUnreadableFileIsKeptAsideNotOverwritten) {
    ASSERT_TRUE(settings->setString("liquorPrices", R"({"Tea":10})"));
    // Three ways to be unreadable: broken syntax, valid JSON that is not an object, and bytes that
    // are not UTF-8.
    const std::vector<std::string> unreadable = {"{\"Tea\": 12,}", "[\"Tea\"]",
                                                 "{\"Tea\":\"\xff\"}"};
    for (const auto& content : unreadable) {
        writeFile(inventoryFile(), content);
        LogCapture log;
        // The older settings list is not read over an existing file: it
        // holds what the owner deleted since.
        EXPECT_TRUE(run(service.load()).empty());
        EXPECT_TRUE(log.contains(
            "kept as " +
            (documents() / "inventory.json.unreadable-2026-03-05T14-07-09.045").string()));
        EXPECT_EQ(readFile(inventoryFile()), "{}");
        // Named for the screens until seen.
        const auto named = service.keptAside();
        ASSERT_TRUE(named.has_value());
        EXPECT_EQ(readFile(*named), content);
        // Asking again gives the same path; the notice goes away with keptAsideSeen(), not by
        // being read.
        EXPECT_EQ(service.keptAside(), named);
        service.keptAsideSeen();
        EXPECT_FALSE(service.keptAside().has_value());
    }
    // Each copy is kept, none replaces another, even within one millisecond.
    const auto kept = setAside();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].filename(), "inventory.json.unreadable-2026-03-05T14-07-09.045");
    EXPECT_EQ(kept[1].filename(), "inventory.json.unreadable-2026-03-05T14-07-09.045-2");
    EXPECT_EQ(readFile(kept[0]), unreadable[0]);
    EXPECT_EQ(readFile(kept[1]), unreadable[1]);
    EXPECT_EQ(readFile(kept[2]), unreadable[2]);

    // A save over an unreadable file keeps it aside too.
    clock.advance(1000);
    writeFile(inventoryFile(), "{broken");
    LogCapture log;
    run(service.save(listOf({{"Milk", 20}})));
    EXPECT_EQ(readFile(inventoryFile()), R"({"Milk":20.0})");
    // The clock moved 1000 microseconds, so the stamp goes from .045 to .046 and the name needs no
    // suffix.
    EXPECT_EQ(readFile(documents() / "inventory.json.unreadable-2026-03-05T14-07-09.046"),
              "{broken");
}

TEST_F(InventoryServiceTest, SaveWritesExactJson) {
    run(service.save(listOf({{"Tea", 12.5}, {"Coffee", 20}, {"चाय", 0}})));
    EXPECT_EQ(readFile(inventoryFile()), R"({"Tea":12.5,"Coffee":20.0,"चाय":0.0})");
    run(service.save({}));
    EXPECT_EQ(readFile(inventoryFile()), "{}");
    EXPECT_TRUE(setAside().empty());
}

TEST_F(InventoryServiceTest, BackupWindowEdges) {
    const auto list = listOf({{"Tea", 12.5}});
    run(service.backup(list));
    // The clock counts microseconds, the stored time milliseconds.
    EXPECT_EQ(settings->getInt("inventoryBackupTime"), clock.nowMicros() / 1000);
    EXPECT_EQ(readFile(backupFile()), R"({"Tea":12.5})");

    // Exactly 24 hours old still counts; one millisecond more does not.
    clock.advance(86'400'000'000);
    EXPECT_TRUE(run(service.hasRecoverableBackup()));
    clock.advance(1000);
    EXPECT_FALSE(run(service.hasRecoverableBackup()));
    // The first check after the window removed the backup.
    EXPECT_FALSE(fs::exists(backupFile()));
    EXPECT_FALSE(settings->contains("inventoryBackupTime"));
    EXPECT_FALSE(run(service.restoreBackup()).has_value());

    // A backup time in the future still counts.
    run(service.backup(list));
    clock.advance(-5'000'000);
    EXPECT_TRUE(run(service.hasRecoverableBackup()));
}

TEST_F(InventoryServiceTest, RestoreRemovesTheBackup) {
    run(service.backup(listOf({{"Tea", 12.5}, {"Milk", 20}})));
    // Read without removing (the manager removes it once the list is saved).
    for (int read = 1; read <= 2; ++read) {
        const auto kept = run(service.recoverableBackup());
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(kept->entries(), (Entries{{"Tea", 12.5}, {"Milk", 20}}));
    }
    EXPECT_TRUE(run(service.hasRecoverableBackup()));
    const auto restored = run(service.restoreBackup());
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->entries(), (Entries{{"Tea", 12.5}, {"Milk", 20}}));
    // Restoring uses the backup up, unlike recoverableBackup() above, so a second restore finds
    // nothing.
    EXPECT_FALSE(run(service.restoreBackup()).has_value());
    EXPECT_FALSE(fs::exists(backupFile()));

    // Within the window but without the file: nothing, and the time stays.
    run(service.backup(listOf({{"Tea", 1}})));
    fs::remove(backupFile());
    EXPECT_FALSE(run(service.hasRecoverableBackup()));
    EXPECT_FALSE(run(service.restoreBackup()).has_value());
    EXPECT_TRUE(settings->contains("inventoryBackupTime"));
    run(service.clearBackup());
    EXPECT_FALSE(settings->contains("inventoryBackupTime"));
}

TEST_F(InventoryServiceTest, FailedSettingsWriteFailsTheBackup) {
    blockSettingsWrites();
    // The failure must reach the caller: without a stored time the backup is not offered later, so
    // a caller told it had worked could delete the products with no way back.
    EXPECT_THROW(run(service.backup(listOf({{"Tea", 1}}))), std::runtime_error);
    EXPECT_FALSE(settings->contains("inventoryBackupTime"));
    EXPECT_FALSE(run(service.hasRecoverableBackup()));
}

TEST_F(InventoryServiceTest, ExportAndImport) {
    const fs::path exported = run(service.exportToFile(listOf({{"Tea", 12.5}, {"Coffee", 20}})));
    EXPECT_EQ(exported, temporary() / "lumbrisk_inventory_2026-03-05T14-07-09.045.json");
    EXPECT_EQ(readFile(exported), R"({"Tea":12.5,"Coffee":20.0})");
    EXPECT_EQ(mode(exported), 0600u);

    // The export reads back to the same list, 20.0 as 20. A missing file or a JSON array gives an
    // empty list, but bytes that are not UTF-8 throw.
    EXPECT_EQ(run(service.importFromFile(exported)).entries(),
              (Entries{{"Tea", 12.5}, {"Coffee", 20}}));
    EXPECT_TRUE(run(service.importFromFile(temporary() / "missing.json")).empty());
    writeFile(temporary() / "array.json", "[1,2]");
    EXPECT_TRUE(run(service.importFromFile(temporary() / "array.json")).empty());
    writeFile(temporary() / "latin1.json", "{\"Caf\xe9\":1}");
    EXPECT_THROW(run(service.importFromFile(temporary() / "latin1.json")), std::runtime_error);
}

}  // namespace
}  // namespace lumbrisk
