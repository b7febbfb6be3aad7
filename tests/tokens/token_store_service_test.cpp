/*
 * Runs the token store service over a real settings file and a fallback file in the fixture's
 * temporary folder. A load takes the history from the settings store and turns to the fallback
 * file when that history is missing or blank, copying what it finds into the store. Damaged or
 * empty stored history does not lead to the fallback. A save writes history and closed keys
 * together, and when the write fails both keys keep their old values and the caller gets an
 * exception.
 */
#include <gtest/gtest.h>

#include "log_capture.h"
#include "support/task_runner.h"
#include "token_files_fixture.h"
#include "tokens/storage/token_store_service.h"

namespace lumbrisk {
namespace {

using lumbrisk::testing::run;

// Deliberately uneven data: quantity and price are strings, the token has no ID, the second entry
// has no lines and the closed keys are out of order. A successful copy has to bring all of this
// into the store's own form.
constexpr const char* kFallback =
    R"({"history":[{"liquor":"Soda","quantity":"2","price":"80","time":"2026-03-01T10:00:00.000",)"
    R"("mode":"Token ON"},{"mode":"no lines"}],"closedDateKeys":["2026-03-01","2026-02-27"]})";

class TokenStoreServiceTest : public TokenFilesFixture {
protected:
    // The fixture's constructor has already made `settings` when this member is built, so the
    // reference is valid.
    TokenStoreService service{*settings, documents()};

    // The ID is derived from the time, so tokens in one history need different times to get
    // different IDs.
    std::shared_ptr<TokenEntry> token(const char* name, double price, const Timestamp& time) {
        return std::make_shared<TokenEntry>(std::vector<TokenItem>{{name, 1, price, false}},
                                            TokenEntry::kModeTokenOff, time,
                                            TokenEntry::buildTokenId(time));
    }
};

TEST_F(TokenStoreServiceTest, NothingStoredLoadsEmptyAndWritesNothing) {
    const auto snapshot = run(service.load());
    EXPECT_TRUE(snapshot.empty());
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
}

TEST_F(TokenStoreServiceTest, BlankHistoryCopiesTheFallbackFileOnce) {
    // Whitespace alone counts as no history, so the load below goes on to the fallback file.
    ASSERT_TRUE(settings->setString("tokenHistory", " \n\t"));
    writeFile(service.fallbackFile(), kFallback);

    const auto first = run(service.load());
    ASSERT_EQ(first.history.size(), 1u);
    EXPECT_EQ(first.history[0]->items()[0], (TokenItem{"Soda", 2, 80, false}));
    EXPECT_EQ(first.closedDateKeys, (std::set<std::string>{"2026-02-27", "2026-03-01"}));
    EXPECT_EQ(settings->getStringList("closedDateKeys"),
              (std::vector<std::string>{"2026-02-27", "2026-03-01"}));
    // The missing ID was built from the token's time: 2026-03-01 10:00:00.000 gives
    // 260301100000000. The entry without lines is not copied.
    EXPECT_EQ(settings->getString("tokenHistory"),
              R"([{"items":[{"liquor":"Soda","quantity":2,"price":80.0,"canceled":false}],)"
              R"("time":"2026-03-01T10:00:00.000","tokenId":"260301100000000","voided":false,)"
              R"("mode":"Token ON","modifications":[]}])");
    // The file is only ever read.
    EXPECT_EQ(readFile(service.fallbackFile()), kFallback);

    // From now on the settings store answers, even with the file changed.
    writeFile(service.fallbackFile(), R"({"history":[{"liquor":"Other"}]})");
    const auto again = run(service.load());
    ASSERT_EQ(again.history.size(), 1u);
    EXPECT_EQ(*again.history[0], *first.history[0]);
}

TEST_F(TokenStoreServiceTest, HistoryThatIsNotJsonLoadsEmptyAndWritesNothing) {
    // The file is read only once the store has written it.
    const SettingsStore::Batch stored{
        {"tokenHistory", SettingsValue(std::string("[{\"liquor\":"))},
        {"closedDateKeys", SettingsValue(std::string(R"(["2026-03-05"])"))}};
    // The write is awaited so that the file exists before its bytes are taken for the later
    // comparison.
    ASSERT_TRUE(run(settings->write(stored)));
    writeFile(service.fallbackFile(), kFallback);
    const std::string before = readFile(settingsFile());
    ASSERT_FALSE(before.empty());

    LogCapture log;
    const auto snapshot = run(service.load());

    EXPECT_TRUE(snapshot.history.empty());
    // The two keys are read independently: the damaged history does not cost the closed dates.
    EXPECT_EQ(snapshot.closedDateKeys, std::set<std::string>{"2026-03-05"});
    EXPECT_TRUE(log.contains("failed to decode"));
    // The damaged text stays on disk byte for byte, so loading does not overwrite what might still
    // be recovered by hand.
    EXPECT_EQ(readFile(settingsFile()), before);
}

TEST_F(TokenStoreServiceTest, AnEmptyStoredHistoryDoesNotFallBack) {
    ASSERT_TRUE(settings->setString("tokenHistory", "[]"));
    ASSERT_TRUE(settings->setInt("closedDateKeys", 20260305));  // not a list: no keys
    writeFile(service.fallbackFile(), kFallback);
    // The fallback file holds a token and closed dates, so an empty snapshot shows that nothing
    // was taken from it.
    EXPECT_TRUE(run(service.load()).empty());
}

TEST_F(TokenStoreServiceTest, BrokenFallbackFileLoadsEmpty) {
    LogCapture log;
    for (const char* content : {"{\"history\":[", "[1]", "   "}) {
        writeFile(service.fallbackFile(), content);
        EXPECT_TRUE(run(service.load()).empty()) << content;
    }
    // A fallback that cannot be used is not copied, so no settings file appears.
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
    // A folder where the file should be cannot be read.
    std::filesystem::remove(service.fallbackFile());
    std::filesystem::create_directories(service.fallbackFile());
    EXPECT_TRUE(run(service.load()).empty());
    EXPECT_TRUE(log.contains("Token file fallback load failed: Could not read"));
}

TEST_F(TokenStoreServiceTest, SaveWritesBothKeysAndLoadsBackTheSame) {
    TokenStoreSnapshot snapshot;
    snapshot.history.push_back(token("Tea", 20, Timestamp::local(2026, 3, 5, 9, 0, 0, 1)));
    // A time read with a zone stays UTC and is written with "Z".
    snapshot.history.push_back(token("Rum", 199.5, *Timestamp::parse("2026-03-05T08:37:09.045Z")));
    snapshot.history[1]->markVoided();
    snapshot.closedDateKeys = {"2026-03-10", "2026-01-02", "2025-12-31"};
    run(service.save(snapshot));

    EXPECT_EQ(settings->getStringList("closedDateKeys"),
              (std::vector<std::string>{"2025-12-31", "2026-01-02", "2026-03-10"}));
    EXPECT_NE(settings->getString("tokenHistory")->find("\"2026-03-05T08:37:09.045Z\""),
              std::string::npos);

    // A second store over the same file has to read it from disk, so the comparison does not
    // merely see the first store's memory. The service is a temporary that lives until the end of
    // the full expression, which is long enough because `run` waits for the load.
    SettingsStore reopened(settingsFile());
    const auto back = run(TokenStoreService(reopened, documents()).load());
    ASSERT_EQ(back.history.size(), 2u);
    EXPECT_EQ(*back.history[0], *snapshot.history[0]);
    EXPECT_EQ(*back.history[1], *snapshot.history[1]);
    EXPECT_TRUE(back.history[1]->time().isUtc());
    EXPECT_EQ(back.closedDateKeys, snapshot.closedDateKeys);
}

TEST_F(TokenStoreServiceTest, AFailedSaveChangesNeitherKey) {
    TokenStoreSnapshot saved;
    saved.history.push_back(token("Tea", 20, Timestamp::local(2026, 3, 5, 9, 0)));
    saved.closedDateKeys = {"2026-03-04"};
    run(service.save(saved));
    const auto history = settings->getString("tokenHistory");

    blockSettingsWrites();
    // The copy shares its token pointers with `saved`. Adding a token and clearing the keys change
    // only the copy, so `saved` still describes what the store should hold afterwards.
    TokenStoreSnapshot next = saved;
    next.history.push_back(token("Rum", 200, Timestamp::local(2026, 3, 5, 10, 0)));
    next.closedDateKeys.clear();
    EXPECT_THROW(run(service.save(next)), TokenStoreSaveError);

    // The values in memory are checked as well as a fresh load: if only one key had gone back, the
    // history and the closed dates would no longer belong together.
    EXPECT_EQ(settings->getString("tokenHistory"), history);
    EXPECT_EQ(settings->getStringList("closedDateKeys"), std::vector<std::string>{"2026-03-04"});
    const auto loaded = run(service.load());
    EXPECT_EQ(loaded.history.size(), 1u);
    EXPECT_EQ(loaded.closedDateKeys, saved.closedDateKeys);
}

TEST_F(TokenStoreServiceTest, AFailedFallbackCopyFailsTheLoad) {
    writeFile(service.fallbackFile(), kFallback);
    blockSettingsWrites();
    // The fallback could be read, but the load still fails when its copy cannot be stored, and the
    // key stays absent.
    EXPECT_THROW(run(service.load()), TokenStoreSaveError);
    EXPECT_FALSE(settings->contains("tokenHistory"));
}

}  // namespace
}  // namespace lumbrisk
