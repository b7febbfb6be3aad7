/*
 * Checks the rules for the backup file name, the one-line backup texts and the slot selected after
 * a restore. They are called with plain values, and a fixed set of names stands in for the disk,
 * so no file is written.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dashboard/core/dashboard_backup_rules.h"

namespace lumbrisk {
namespace {

using Kind = ManualBackupTarget::Kind;

// A name without .json, in any letter case, gets it added: "/b/old" becomes "/b/old.json", which
// is in the set, so it is refused. Typed in full, the same path may be written over.
TEST(ManualBackupTarget, JsonIsAddedAndOnlyAFullNameReplaces) {
    const std::set<std::string> existing = {"/b/old.json", "/b/Old.JSON"};
    const auto exists = [&](const std::string& p) { return existing.contains(p); };
    struct Case {
        const char* chosen;
        Kind kind;
        const char* path;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"", Kind::none, ""},
             {"   ", Kind::none, ""},
             {"/b/new", Kind::write, "/b/new.json"},
             {"/b/old", Kind::refused, "/b/old.json"},
             {"/b/old.json", Kind::write, "/b/old.json"},
             {"/b/Old.JSON", Kind::write, "/b/Old.JSON"},
             {"/b/data.Json", Kind::write, "/b/data.Json"},
             {"/b/notes.txt", Kind::write, "/b/notes.txt.json"},
         }) {
        const ManualBackupTarget target = manualBackupTarget(c.chosen, exists);
        EXPECT_EQ(target.kind, c.kind) << c.chosen;
        // With nothing chosen just the kind is checked, not the path.
        if (c.kind != Kind::none) {
            EXPECT_EQ(target.path, c.path) << c.chosen;
        }
    }
}

TEST(BackupTexts, LinesAndTheSlotAfterARestore) {
    EXPECT_EQ(autoBackupLine("05 Mar 2026 09:07", 12, 40),
              "05 Mar 2026 09:07 | 12 bills | 40 products");
    EXPECT_EQ(backupPreviewMeta("manual", 1, std::nullopt), "manual | v1");
    EXPECT_EQ(backupPreviewMeta("auto", 2, std::string("05 Mar 2026 09:07")),
              "auto | v2 | 05 Mar 2026 09:07");
    // Slots 1 to the given count are kept; 0, negative numbers and 21 of 20 fall back to 1.
    EXPECT_EQ(slotAfterRestore(3, 20), 3);
    EXPECT_EQ(slotAfterRestore(20, 20), 20);
    EXPECT_EQ(slotAfterRestore(21, 20), 1);
    EXPECT_EQ(slotAfterRestore(0, 20), 1);
    EXPECT_EQ(slotAfterRestore(-1, 20), 1);
}

}  // namespace
}  // namespace lumbrisk
