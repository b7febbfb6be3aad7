#include <gtest/gtest.h>

#include <sys/stat.h>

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
    InventoryService service{*settings, documents(), temporary()};

    fs::path inventoryFile() const { return documents() / "inventory.json"; }
    fs::path backupFile() const { return documents() / "inventory_backup.json"; }

    static TokenPriceList listOf(const Entries& entries) {
        TokenPriceList list;
        for (const auto& [name, price] : entries) {
            list.set(name, price);
        }
        return list;
    }
    static unsigned mode(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 0777;
    }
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
    const std::string content = R"({" Tea ":"12.5","":5,"Coffee":null,"Milk":20})";
    writeFile(inventoryFile(), content);
    ASSERT_TRUE(settings->setString("liquorPrices", R"({"Other":1})"));
    EXPECT_EQ(run(service.load()).entries(), (Entries{{"Tea", 12.5}, {"Coffee", 0}, {"Milk", 20}}));
    EXPECT_EQ(readFile(inventoryFile()), content);  // a file with products is left as it is
}

TEST_F(InventoryServiceTest, EmptyFileOrNoFileTakesTheSettingsListAndWritesIt) {
    struct Case {
        std::optional<std::string> file;
        std::optional<std::string> setting;
        Entries expected;
        std::string written;
    };
    for (const auto& c : std::vector<Case>{
             {std::nullopt, R"({"Tea":12.5})", {{"Tea", 12.5}}, R"({"Tea":12.5})"},
             {std::nullopt, std::nullopt, {}, "{}"},
             {std::string("{}"), R"({"Soda":20})", {{"Soda", 20}}, R"({"Soda":20.0})"},
             {std::string(" \n"), std::nullopt, {}, "{}"},
             {std::string(R"({" ":3})"), std::string(""), {}, "{}"},
             {std::nullopt, std::string("not json"), {}, "{}"},
         }) {
        fs::remove(inventoryFile());
        if (c.file) {
            writeFile(inventoryFile(), *c.file);
        }
        ASSERT_TRUE(c.setting ? settings->setString("liquorPrices", *c.setting)
                              : settings->remove("liquorPrices"));
        EXPECT_EQ(run(service.load()).entries(), c.expected) << c.file.value_or("(no file)");
        EXPECT_EQ(readFile(inventoryFile()), c.written);
        EXPECT_EQ(mode(inventoryFile()), 0600u);
    }
    // The next load reads the file written.
    ASSERT_TRUE(settings->setString("liquorPrices", R"({"Tea":12.5})"));
    fs::remove(inventoryFile());
    run(service.load());
    ASSERT_TRUE(settings->remove("liquorPrices"));
    EXPECT_EQ(run(service.load()).entries(), (Entries{{"Tea", 12.5}}));
    EXPECT_TRUE(setAside().empty());
}

TEST_F(InventoryServiceTest, AnUnreadableFileIsKeptAsideNotOverwritten) {
    ASSERT_TRUE(settings->setString("liquorPrices", R"({"Tea":10})"));
    const std::vector<std::string> unreadable = {"{\"Tea\": 12,}", "[\"Tea\"]",
                                                 "{\"Tea\":\"\xff\"}"};
    for (const auto& content : unreadable) {
        writeFile(inventoryFile(), content);
        LogCapture log;
        EXPECT_EQ(run(service.load()).entries(), (Entries{{"Tea", 10}}));
        EXPECT_TRUE(log.contains(
            "kept as " +
            (documents() / "inventory.json.unreadable-2026-03-05T14-07-09.045").string()));
        EXPECT_EQ(readFile(inventoryFile()), R"({"Tea":10.0})");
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
    EXPECT_EQ(settings->getInt("inventoryBackupTime"), clock.nowMicros() / 1000);
    EXPECT_EQ(readFile(backupFile()), R"({"Tea":12.5})");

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
    const auto restored = run(service.restoreBackup());
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->entries(), (Entries{{"Tea", 12.5}, {"Milk", 20}}));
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
    EXPECT_THROW(run(service.backup(listOf({{"Tea", 1}}))), std::runtime_error);
    EXPECT_FALSE(settings->contains("inventoryBackupTime"));
    EXPECT_FALSE(run(service.hasRecoverableBackup()));
}

TEST_F(InventoryServiceTest, ExportAndImport) {
    const fs::path exported = run(service.exportToFile(listOf({{"Tea", 12.5}, {"Coffee", 20}})));
    EXPECT_EQ(exported, temporary() / "lumbrisk_inventory_2026-03-05T14-07-09.045.json");
    EXPECT_EQ(readFile(exported), R"({"Tea":12.5,"Coffee":20.0})");
    EXPECT_EQ(mode(exported), 0600u);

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
