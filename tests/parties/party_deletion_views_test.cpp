/*
 * Drives the request dialog, the owner's verification dialog and the pending notice as real
 * widgets, finding their parts by object name, so renaming a widget breaks these tests. The
 * verification dialog reaches the outside through callbacks, which the tests replace with
 * recorders. Its path runs from ticked rows through generateOtp to a challenge that locks the
 * rows, then through the typed code to verifyAndDelete; changeSelection leads back. The coroutines
 * are driven by run, so their effects can be checked on the next line.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "parties/core/party_deletion_workflow.h"
#include "parties/views/party_deletion_dialogs.h"
#include "support/colour_contrast.h"
#include "support/control_texts.h"
#include "support/tab_walk.h"
#include "support/task_runner.h"
#include "ui/widgets/error_line.h"
#include "ui/widgets/focus_kit.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

using testing::run;

// Looks up by type and object name together. A missing child is reported with its name before the
// null reaches the caller.
template <typename T>
T* child(QWidget& parent, const char* name) {
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Type, requester and reason are fixed because the subtitle check further down spells them out.
BillingPartyDeletionRequest request(std::string id, std::string name) {
    BillingPartyDeletionRequest r;
    r.partyId = std::move(id);
    r.partyName = std::move(name);
    r.partyType = "supplier";
    r.requestedBy = "Ravi";
    r.reason = "Duplicate";
    return r;
}

TEST(PartyDeletionViewsTest, RequestDialogNeedsBothFieldsAndTrimsThem) {
    BillingParty party;
    party.id = "S1";
    party.name = "Apex Traders";
    party.type = "supplier";
    PartyDeletionRequestDialog dialog(party);
    EXPECT_EQ(
        child<QLabel>(dialog, "requestIntro")->text(),
        QStringLiteral("Apex Traders will be sent to Owner Verification. Nothing is deleted now."));
    // Spaces alone count as an empty field, so this is refused although the reason is filled in.
    child<QLineEdit>(dialog, "managerField")->setText(QStringLiteral("   "));
    child<QLineEdit>(dialog, "reasonField")->setText(QStringLiteral("Duplicate entry"));
    child<QPushButton>(dialog, "sendButton")->click();
    EXPECT_EQ(child<ErrorLine>(dialog, "requestError")->text(),
              QStringLiteral("Enter manager name and deletion reason."));
    EXPECT_FALSE(dialog.request());

    child<QLineEdit>(dialog, "managerField")->setText(QStringLiteral("  Ravi  "));
    // The counter measures the raw text, 2 + 4 + 2 = 8 characters, while the stored request gets
    // the trimmed "Ravi".
    EXPECT_EQ(child<QLabel>(dialog, "managerFieldCounter")->text(), QStringLiteral("8/100"));
    child<QPushButton>(dialog, "sendButton")->click();
    ASSERT_TRUE(dialog.request());
    EXPECT_EQ(dialog.request()->partyId, "S1");
    EXPECT_EQ(dialog.request()->partyType, "supplier");
    EXPECT_EQ(dialog.request()->requestedBy, "Ravi");
    EXPECT_EQ(dialog.request()->reason, "Duplicate entry");
}

TEST(PartyDeletionViewsTest, ChallengeTextRoundsMinutesUp) {
    // 600 seconds are exactly 10 minutes, 601 start an eleventh, and 1 second still shows as 1.
    // The wording stays "minutes" for one as well.
    for (const auto& [seconds, minutes] : {std::pair{600, "10"}, {601, "11"}, {1, "1"}}) {
        EXPECT_EQ(OwnerPartyVerificationDialog::challengeText({"c", "o***@shop.in", seconds}, 2),
                  std::string("A six-digit OTP was sent to o***@shop.in. Valid for ") + minutes +
                      " minutes for these 2 selected parties only.");
    }
}

TEST(PartyDeletionViewsTest, OwnerDialogWithoutRequests) {
    OwnerPartyVerificationDialog dialog({});
    // isVisible is true only when the parents are shown too, so the dialog has to be shown before
    // the label is checked.
    dialog.show();
    EXPECT_TRUE(child<QLabel>(dialog, "ownerEmpty")->isVisible());
    QPushButton* generate = child<QPushButton>(dialog, "generateOtp");
    EXPECT_EQ(generate->text(), QStringLiteral("Generate OTP (0/100)"));
    EXPECT_FALSE(generate->isEnabled());
}

TEST(PartyDeletionViewsTest, OwnerDialogSelectsKeepsRequestsACodeAndDeletes) {
    // The callbacks capture these records by reference, so they are declared before the dialog and
    // outlive it.
    std::vector<std::string> kept;
    std::vector<std::vector<std::string>> codeRequests;
    std::vector<std::string> deleted;
    // Cleared by the first deletion attempt, so the first attempt fails and the second goes
    // through.
    bool failDelete = true;
    OwnerPartyVerificationRequest ports;
    // Deliberately not in id order: the rows keep this order, while the ids sent for a code are
    // sorted.
    ports.requests = {request("S2", "Bolt"), request("S1", "Apex"), request("S3", "Kiran")};
    ports.balanceLabel = [](const std::string&) { return std::string("Payable Rs 12.00"); };
    ports.keep = [&kept](std::string id) -> QCoro::Task<void> {
        kept.push_back(id);
        co_return;
    };
    ports.requestCode =
        [&codeRequests](std::vector<std::string> ids) -> QCoro::Task<PartyDeletionOtpChallenge> {
        codeRequests.push_back(ids);
        co_return PartyDeletionOtpChallenge{"ch-1", "o***@shop.in", 600};
    };
    // Challenge and code are appended after the ids, so one comparison covers all three arguments.
    ports.deleteParties = [&](std::string challenge, std::string code,
                              std::vector<std::string> ids) -> QCoro::Task<void> {
        if (failDelete) {
            failDelete = false;
            throw OwnerApprovalError("The party or request changed. Close and review again.");
        }
        deleted = ids;
        deleted.push_back(challenge + "/" + code);
        co_return;
    };
    OwnerPartyVerificationDialog dialog(ports);
    dialog.show();
    auto ticks = dialog.findChildren<QCheckBox*>(QStringLiteral("ownerRequestTick"));
    ASSERT_EQ(ticks.size(), 3);
    auto subtitles = dialog.findChildren<QLabel*>(QStringLiteral("ownerRequestSubtitle"));
    EXPECT_EQ(subtitles[0]->text(),
              QString::fromUtf8("supplier \u2022 Payable Rs 12.00\nRequested by Ravi\nDuplicate"));

    // Keep drops the row and its tick; nothing else.
    ticks[2]->setChecked(true);
    // S3 is the third row, ticked just above, so an empty selection afterwards shows that its tick
    // went with it.
    run(dialog.keep("S3"));
    EXPECT_EQ(kept, std::vector<std::string>{"S3"});
    EXPECT_TRUE(dialog.selection().empty());
    // The list has to be fetched again: the kept row is gone, and the old pointer to its checkbox
    // must not be used.
    ticks = dialog.findChildren<QCheckBox*>(QStringLiteral("ownerRequestTick"));
    ASSERT_EQ(ticks.size(), 2);

    ticks[0]->setChecked(true);
    ticks[1]->setChecked(true);
    EXPECT_EQ(child<QPushButton>(dialog, "generateOtp")->text(),
              QStringLiteral("Generate OTP (2/100)"));
    run(dialog.generateOtp());
    // Ticked in shown order, S2 then S1, but the callback receives S1 before S2.
    EXPECT_EQ(codeRequests, (std::vector<std::vector<std::string>>{{"S1", "S2"}}));
    ASSERT_TRUE(dialog.challenge());
    EXPECT_EQ(child<QLabel>(dialog, "otpSentText")->text(),
              QStringLiteral("A six-digit OTP was sent to o***@shop.in. Valid for 10 minutes for "
                             "these 2 selected parties only."));
    // Rows are locked while a code is out.
    EXPECT_FALSE(ticks[0]->isEnabled());
    EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("ownerKeep"))->isEnabled());

    QLineEdit* code = child<QLineEdit>(dialog, "otpField");
    QPushButton* verify = child<QPushButton>(dialog, "verifyDelete");
    code->setFocus();
    // The letter and the space are dropped as typed, leaving five digits, which is one short of
    // enabling the button.
    QTest::keyClicks(code, QStringLiteral("12a34 5"));
    EXPECT_EQ(code->text(), QStringLiteral("12345"));
    EXPECT_FALSE(verify->isEnabled());
    // The 6 completes the code and the 7 is cut off, so the field holds at most six digits.
    QTest::keyClicks(code, QStringLiteral("67"));
    EXPECT_EQ(code->text(), QStringLiteral("123456"));
    EXPECT_TRUE(verify->isEnabled());
    // Its "&" shows, as on every button of the dialog.
    EXPECT_EQ(verify->text().replace(QStringLiteral("&&"), QStringLiteral("&")),
              QStringLiteral("Verify & permanently delete"));
    // In a Qt button text a single "&" marks the shortcut letter and is not drawn, so a visible
    // one has to be written "&&". The helper checks the whole dialog for texts that would lose
    // theirs.
    EXPECT_EQ(testing::textsLosingAnAmpersand(&dialog), std::vector<std::string>());

    // A failed deletion keeps the challenge and shows the text.
    run(dialog.verifyAndDelete());
    EXPECT_EQ(child<ErrorLine>(dialog, "ownerError")->text(),
              QStringLiteral("The party or request changed. Close and review again."));
    EXPECT_TRUE(dialog.challenge());
    EXPECT_TRUE(dialog.isVisible());

    // Nothing is ticked or typed again: the challenge, selection and code from the failed attempt
    // are enough for the retry to succeed and close the dialog as accepted.
    run(dialog.verifyAndDelete());
    EXPECT_EQ(deleted, (std::vector<std::string>{"S1", "S2", "ch-1/123456"}));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(PartyDeletionViewsTest, ChangeSelectionUnlocksTheRowsAndLimitIsAHundred) {
    // Only the requests and requestCode are filled in, so the dialog has to build and tick its
    // rows without the other callbacks.
    OwnerPartyVerificationRequest ports;
    for (int i = 0; i < 101; ++i) {
        ports.requests.push_back(request("P" + std::to_string(i), "Party"));
    }
    ports.requestCode = [](std::vector<std::string>) -> QCoro::Task<PartyDeletionOtpChallenge> {
        co_return PartyDeletionOtpChallenge{"ch", "m", 60};
    };
    OwnerPartyVerificationDialog dialog(ports);
    // Ticking past the limit is allowed. The limit acts on the button, which shows 101/100 and
    // stays disabled until one tick is removed.
    for (int i = 0; i < 101; ++i) {
        dialog.setTicked("P" + std::to_string(i), true);
    }
    QPushButton* generate = child<QPushButton>(dialog, "generateOtp");
    EXPECT_EQ(generate->text(), QStringLiteral("Generate OTP (101/100)"));
    EXPECT_FALSE(generate->isEnabled());
    dialog.setTicked("P0", false);
    EXPECT_TRUE(generate->isEnabled());
    run(dialog.generateOtp());
    ASSERT_TRUE(dialog.challenge());
    dialog.setTicked("P0", true);  // locked
    // P0 was unticked before the code was requested, and ticking it while the rows are locked
    // changed nothing, so the count is still 100.
    EXPECT_EQ(dialog.selection().size(), 100u);
    // Drops the challenge but keeps the ticks: the 100 from before plus P0 make 101 again.
    dialog.changeSelection();
    EXPECT_FALSE(dialog.challenge());
    dialog.setTicked("P0", true);
    EXPECT_EQ(dialog.selection().size(), 101u);
}

// The review opens on its first row's tick (Space ticks it, never closes
// the dialog), Tab takes the rows before the dialog's buttons, and a kept
// row hands the keys to the first row left; with no rows, Close has them.
TEST(PartyDeletionViewsTest, OwnerDialogOpensOnItsFirstRowAndTabsInShownOrder) {
    OwnerPartyVerificationRequest ports;
    ports.requests = {request("S2", "Bolt"), request("S1", "Apex")};
    ports.keep = [](std::string) -> QCoro::Task<void> { co_return; };
    // As in the program: Tab passes through a scroll area to what it holds.
    installScrollAreaTabPassThrough();
    OwnerPartyVerificationDialog dialog(ports);
    dialog.show();
    // Keyboard focus is reported only for the active window, so the checks below mean nothing
    // until the dialog is active; hence the ASSERT on the wait.
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto ticks = dialog.findChildren<QCheckBox*>(QStringLiteral("ownerRequestTick"));
    ASSERT_EQ(ticks.size(), 2);
    ASSERT_EQ(QApplication::focusWidget(), ticks[0]);
    QTest::keyClick(ticks[0], Qt::Key_Space);
    EXPECT_TRUE(dialog.isVisible());
    // S2 comes first because it was given first, not because of its id.
    EXPECT_EQ(dialog.selection(), std::vector<std::string>{"S2"});
    // The walk starts from this tick, so the list begins with the same row's keep button. Tab
    // skips disabled widgets, so generateOtp can appear at the end only because S2 is still
    // ticked.
    ticks[0]->setFocus();
    EXPECT_EQ(testing::tabWalk(dialog),
              (std::vector<std::string>{"ownerKeep", "ownerRequestTick", "ownerKeep", "closeButton",
                                        "generateOtp"}));

    // Removes the row that comes first, so the focus has to move on to S1's tick.
    run(dialog.keep("S2"));
    ticks = dialog.findChildren<QCheckBox*>(QStringLiteral("ownerRequestTick"));
    ASSERT_EQ(ticks.size(), 1);
    EXPECT_EQ(QApplication::focusWidget(), ticks[0]);

    OwnerPartyVerificationDialog empty({});
    empty.show();
    QApplication::setActiveWindow(&empty);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&empty));
    EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>(empty, "closeButton"));
}

// The notice's fills are light in both themes: its texts and its button
// take a dark ink, never the dark theme's light text colour.
TEST(PartyDeletionViewsTest, TheNoticeReadsOnItsFillInTheDarkTheme) {
    // The theme is set on the application object that the other tests share, so it is reset at the
    // end.
    applyTheme(*qApp, false);
    // Zero and a positive count give the notice its two different fills.
    for (const std::int64_t pending : {0, 2}) {
        SCOPED_TRACE(pending);
        OwnerVerificationNotice notice(
            pending, [] {}, true);
        notice.resize(640, notice.sizeHint().height());
        notice.show();
        // Lets the pending events run so that the style has reached the labels and the button
        // before their palettes are read.
        QCoreApplication::processEvents();
        // The fills are repeated here and not read from the widget, so a change to the notice's
        // colours has to be made here too.
        const QColor fill(pending ? QStringLiteral("#FFF3D6") : QStringLiteral("#E8F4F1"));
        std::vector<QWidget*> texts;
        for (QLabel* label : notice.findChildren<QLabel*>()) {
            texts.push_back(label);
        }
        texts.push_back(notice.findChild<QPushButton*>(QStringLiteral("openOwnerVerification")));
        for (QWidget* text : texts) {
            // foregroundRole names the palette entry the widget draws its text with, which differs
            // between labels and buttons. A ratio of 4.5 is the WCAG AA minimum for normal text.
            EXPECT_GE(contrast(text->palette().color(text->foregroundRole()), fill), 4.5)
                << text->objectName().toStdString();
        }
    }
    qApp->setStyleSheet(QString());
    qApp->setPalette(QPalette());
}

TEST(PartyDeletionViewsTest, NoticeStates) {
    // With nothing pending the title carries no count, and the button is disabled, so the empty
    // callback cannot be reached by a click.
    OwnerVerificationNotice none(0, {}, false);
    auto* title = none.findChild<QLabel*>(QStringLiteral("dialogTitle"));
    EXPECT_EQ(title->text(), QStringLiteral("Owner Verification"));
    EXPECT_FALSE(none.property("pending").toBool());
    EXPECT_FALSE(
        none.findChild<QPushButton*>(QStringLiteral("openOwnerVerification"))->isEnabled());
    EXPECT_EQ(none.findChild<QLabel*>(QStringLiteral("noticeSaveHint")), nullptr);

    int opened = 0;
    OwnerVerificationNotice three(
        3, [&opened] { ++opened; }, true);
    EXPECT_EQ(three.findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(),
              QString::fromUtf8("Owner Verification \u2014 3 pending"));
    EXPECT_TRUE(three.property("pending").toBool());
    EXPECT_NE(three.findChild<QLabel*>(QStringLiteral("noticeSaveHint")), nullptr);
    // click() does nothing on a disabled button, so the count of 1 also proves that the button is
    // enabled here.
    three.findChild<QPushButton*>(QStringLiteral("openOwnerVerification"))->click();
    EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace lumbrisk
