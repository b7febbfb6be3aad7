/*
 * Checks the deletion of parties after the owner's approval as a pure step from one store snapshot
 * to the next. applyVerifiedPartyDeletion takes the current store, the chosen ids, the store as it
 * was reviewed and the time; it returns a new snapshot or throws OwnerApprovalError. The refusal
 * cases start from a copy of the reviewed store and alter one record, so the refusal can be traced
 * to that difference.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "parties/core/party_deletion_workflow.h"
#include "parties/party_records.h"
#include "store/records/billing_store_snapshot.h"

namespace lumbrisk {
namespace {

using Ids = std::vector<std::string>;

// Same arguments give equal parties, so a test can rebuild "A" with a single field changed.
BillingParty party(std::string id, std::string name, std::string type = "supplier") {
    BillingParty p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.phone = "98450";
    p.type = std::move(type);
    return p;
}

BillingPartyDeletionRequest requestFor(const BillingParty& p, std::string reason = "Duplicate") {
    BillingPartyDeletionRequest r;
    r.partyId = p.id;
    r.partyName = p.name;
    r.partyType = p.type;
    r.requestedBy = "Ravi";
    r.reason = std::move(reason);
    // A fixed time, so that a request filed again can differ from the reviewed one in its time
    // alone.
    r.requestedAt = test::day(4, 9);
    return r;
}

// Two parties with requests, one without, a bill, a collection and an old
// log entry that must all survive the deletion.
BillingStoreSnapshot store() {
    auto s = BillingStoreSnapshot::empty();
    const auto a = party("A", "Apex Traders");
    const auto b = party("B", "Bolt Stores", "borrower");
    const auto c = party("C", "Kept Party");
    for (const auto& p : {a, b, c}) {
        // Records are shared as const pointers. Tests change a copied snapshot by putting a new
        // record in a slot, which leaves the reviewed store as it was.
        s.parties.push_back(std::make_shared<const BillingParty>(p));
    }
    // B's request is stored before A's. Later tests rely on this, with index 0 as B's and index 1
    // as A's.
    s.partyDeletionRequests.push_back(
        std::make_shared<const BillingPartyDeletionRequest>(requestFor(b)));
    s.partyDeletionRequests.push_back(
        std::make_shared<const BillingPartyDeletionRequest>(requestFor(a)));
    // The bill and the collection both belong to B, one of the parties to be deleted.
    auto bill = test::creditBill("bill-1", 1, test::day(2), 500);
    bill.partyId = "B";
    s.bills.push_back(std::make_shared<const BillingBill>(bill));
    BillingCollection collection;
    collection.id = "col-1";
    collection.borrowerId = "B";
    collection.amount = 100;
    s.collections.push_back(std::make_shared<const BillingCollection>(collection));
    BillingProductLog old;
    old.id = "old";
    s.productLogs.push_back(std::make_shared<const BillingProductLog>(old));
    return s;
}

TEST(PartyIdsTest, NormalisingTrimsDropsRepeatsAndSortsByCodeUnits) {
    // Trimming comes before the repeat check, so "z" and "z " count as one. The sort compares raw
    // codes: "B" (66) comes before "a" (97).
    const struct {
        Ids in;
        Ids out;
    } cases[] = {
        {{" A ", "A", "", "B"}, {"A", "B"}},
        {{"b", "B", "a", "A"}, {"A", "B", "a", "b"}},  // case-sensitive, capitals first
        {{"  ", "\t"}, {}},
        {{"z", "y", "z "}, {"y", "z"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalizePartyIds(c.in), c.out);
    }
}

TEST(PartyDeletionWorkflowTest, TwoVerifiedPartiesGoWithOneAuditEntryEach) {
    const auto reviewed = store();
    const auto now = test::day(5, 11, 30);
    // " A" and "A" are one party after normalising, so three ids delete two parties. The same
    // snapshot serves as current and reviewed, meaning nothing changed in between.
    const auto next = applyVerifiedPartyDeletion(reviewed, {"B", " A", "A"}, reviewed, now);

    ASSERT_EQ(next.parties.size(), 1u);
    EXPECT_EQ(next.parties[0]->id, "C");
    EXPECT_TRUE(next.partyDeletionRequests.empty());
    ASSERT_EQ(next.productLogs.size(), 3u);
    // Both entries carry the same time, so the position in the sorted ids keeps their log ids
    // apart: A gets -0 and B gets -1, although B's request is stored first.
    const std::string stamp = std::to_string(now.micros());
    EXPECT_EQ(next.productLogs[0]->id, "party-delete-" + stamp + "-0");
    EXPECT_EQ(next.productLogs[0]->productId, "A");
    EXPECT_EQ(next.productLogs[0]->productName, "Apex Traders");
    EXPECT_EQ(next.productLogs[0]->action, "party_deleted");
    EXPECT_EQ(next.productLogs[0]->details,
              "Owner email OTP verified. Requested by Ravi. Reason: Duplicate");
    EXPECT_EQ(next.productLogs[1]->id, "party-delete-" + stamp + "-1");
    EXPECT_EQ(next.productLogs[1]->productId, "B");
    EXPECT_EQ(next.productLogs[0]->time, now);
    EXPECT_EQ(next.productLogs[1]->time, now);
    // New entries go in front of the existing log.
    EXPECT_EQ(next.productLogs[2]->id, "old");
    // Saved transactions keep naming the deleted parties.
    EXPECT_EQ(next.bills, reviewed.bills);
    EXPECT_EQ(next.collections, reviewed.collections);
}

TEST(PartyDeletionWorkflowTest, RefusesCountsAndAnythingChangedSinceTheReview) {
    const auto reviewed = store();
    const auto now = test::day(5);
    // An empty string means the deletion was accepted. Exceptions of other types are not caught,
    // so they fail the test instead of passing for a refusal.
    const auto refusal = [&](const BillingStoreSnapshot& current, const Ids& ids) -> std::string {
        try {
            applyVerifiedPartyDeletion(current, ids, reviewed, now);
        } catch (const OwnerApprovalError& e) {
            return e.what();
        }
        return "";
    };
    // Two blanks normalise to no ids at all, which is below the lower bound of 1.
    EXPECT_EQ(refusal(reviewed, {" ", ""}), "Select 1 to 100 parties.");
    Ids many;
    for (int i = 0; i < 101; ++i) {
        many.push_back("id" + std::to_string(i));
    }
    // None of these ids exists in the store, yet the text is about the count, so the count is
    // checked before the parties are looked up.
    EXPECT_EQ(refusal(reviewed, many), "Select 1 to 100 parties.");

    const std::string changed = "The party or request changed. Close and review again.";
    EXPECT_EQ(refusal(reviewed, {"C"}), changed);  // no request

    auto renamed = reviewed;
    // Only the name differs from the reviewed party; the id still matches.
    renamed.parties[0] = std::make_shared<const BillingParty>(party("A", "Apex Traders Ltd"));
    EXPECT_EQ(refusal(renamed, {"A"}), changed);

    auto refiled = reviewed;
    auto again = requestFor(party("A", "Apex Traders"));
    again.requestedAt = test::day(5);
    refiled.partyDeletionRequests[1] = std::make_shared<const BillingPartyDeletionRequest>(again);
    // Only A's request has a new time, but B, which is unchanged, is refused along with it: one
    // mismatch stops the whole batch.
    EXPECT_EQ(refusal(refiled, {"B", "A"}), changed);

    auto doubled = reviewed;
    // The second request for B is identical to the first, and the repeat alone is enough to
    // refuse.
    doubled.partyDeletionRequests.push_back(reviewed.partyDeletionRequests[0]);
    EXPECT_EQ(refusal(doubled, {"B"}), changed);

    auto gone = reviewed;
    // Removes party A while its request stays, so a request without its party is refused.
    gone.parties.erase(gone.parties.begin());
    EXPECT_EQ(refusal(gone, {"A"}), changed);
    // Untouched parties still pass.
    EXPECT_EQ(refusal(renamed, {"B"}), "");
}

}  // namespace
}  // namespace lumbrisk
