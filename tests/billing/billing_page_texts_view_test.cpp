// The Billing page's texts show whole from a small counter PC to a full HD
// monitor, in both themes, and a message never covers the bill's actions.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "billing/page/views/billing_page.h"
#include "billing/views/checkout_bar.h"
#include "billing/views/slot_boards.h"
#include "billing_page_keys_support.h"
#include "dashboard_controller_support.h"
#include "dashboard_screen_support.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/theme.h"

namespace lumbrisk::testing {
namespace {

// Whether `label` shows all of its text: on one line within its width, or,
// where it wraps, within its height.
bool wholeText(const QLabel* label) {
    const QRect room = label->contentsRect();
    if (label->wordWrap()) {
        return label->heightForWidth(room.width()) <= room.height();
    }
    return QFontMetrics(label->font()).horizontalAdvance(label->text()) <= room.width();
}

// The part of `widget` its window shows: its rectangle cut by each widget
// it lies in.
QRect seenPart(const QWidget* widget) {
    const QWidget* window = widget->window();
    QRect shown(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
        shown &= QRect(up->mapTo(window, QPoint(0, 0)), up->size());
    }
    return shown & window->rect();
}

// Shown whole: in view within every widget around it, its text not cut.
bool seenWhole(const QWidget* widget) {
    if (!widget || !widget->isVisible() || seenPart(widget).size() != widget->size()) {
        return false;
    }
    // A label measured at its own width (padding and all): a snack bar has
    // padding of its own.
    const auto* label = qobject_cast<const QLabel*>(widget);
    if (!label || label->text().isEmpty()) {
        return true;
    }
    if (label->wordWrap()) {
        return label->heightForWidth(label->width()) <= label->height();
    }
    return QFontMetrics(label->font()).horizontalAdvance(label->text()) <=
           label->contentsRect().width();
}

QRect inWindow(const QWidget* widget) {
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

std::string namesOf(const std::vector<const QLabel*>& labels) {
    QString out;
    for (const QLabel* label : labels) {
        out += label->objectName() + QStringLiteral(" \"") + label->text() + QStringLiteral("\" ");
    }
    return out.toStdString();
}

class BillingPageTextsTest : public DashboardScreenTest {
protected:
    BillingDashboardScreen& openInWindow(BillingStoreSnapshot snapshot, QSize size) {
        seed(std::move(snapshot));
        BillingDashboardScreen& screen = open(size.width());
        // As in the program's window, whose layout grows it to what the page
        // asks.
        auto* hostLayout = new QVBoxLayout(_host.get());
        hostLayout->setContentsMargins(0, 0, 0, 0);
        hostLayout->addWidget(_navigator);
        _host->resize(size);
        spinEventLoop();
        return screen;
    }

    // The shown labels of `root` among `names` that cut their text.
    static std::vector<const QLabel*> cutLabels(const QWidget* root,
                                                std::initializer_list<const char*> names) {
        std::vector<const QLabel*> cut;
        for (const char* name : names) {
            for (const QLabel* label : root->findChildren<QLabel*>(QString::fromLatin1(name))) {
                if (label->isVisible() && !label->text().isEmpty() && !wholeText(label)) {
                    cut.push_back(label);
                }
            }
        }
        return cut;
    }
};

// A bill of 1250 pieces worth Rs 28500.00 and a manual item typed by hand:
// the bill's item count, the line's amount, the figures of the checkout bar
// and the entry's status line show whole at every size, in both themes; a
// snack bar stands clear of the bill's actions.
TEST_F(BillingPageTextsTest, EveryScreenShowsItsTextsWholeAndMessagesClearOfTheActions) {
    BillingStoreSnapshot snapshot = BillingStoreSnapshot::empty();
    snapshot.products = {stockProduct("p1", "Milk", 30, "8901")};
    snapshot.drafts = {storedDraft(1, {billLine("Ghee", 1250, 22.8), billLine("Tea", 2)})};
    BillingDashboardScreen& screen = openInWindow(std::move(snapshot), QSize(1024, 578));
    const QSize windows[] = {{1024, 578}, {1100, 652}, {1180, 652}, {1280, 652},
                             {1366, 700}, {1600, 860}, {1920, 1012}};
    for (const bool light : {true, false}) {
        applyTheme(*qApp, light);
        for (const QSize& window : windows) {
            SCOPED_TRACE(::testing::Message() << window.width() << "x" << window.height()
                                              << (light ? " light" : " dark"));
            _host->resize(window);
            spinEventLoop();
            auto* page = findVisible<BillingPage>(&screen, "billingPage");
            ASSERT_NE(page, nullptr);
            auto* bar = findVisible<CheckoutBar>(page, "checkoutBar");
            ASSERT_NE(bar, nullptr);
            EXPECT_TRUE(cutLabels(bar, {"pillLabel", "pillCount", "itemCount", "figureValue",
                                        "figureLabel"})
                            .empty())
                << namesOf(cutLabels(
                       bar, {"pillLabel", "pillCount", "itemCount", "figureValue", "figureLabel"}));
            EXPECT_TRUE(cutLabels(page, {"lineAmount", "lineName", "lineDetail"}).empty())
                << namesOf(cutLabels(page, {"lineAmount", "lineName", "lineDetail"}));

            QLineEdit* field = page->productField();
            field->setFocus();
            field->setText(QString());
            QTest::keyClick(field, Qt::Key_F);
            QTest::keyClick(field, Qt::Key_R);
            spinEventLoop();
            auto* status = findVisible<QLabel>(page, "statusText");
            ASSERT_NE(status, nullptr);
            EXPECT_TRUE(status->text().startsWith(QStringLiteral("Manual item.")));
            EXPECT_TRUE(wholeText(status)) << status->text().toStdString();
            QTest::keyClick(field, Qt::Key_Escape);

            showSnackBar(page, QStringLiteral("No new token-enabled items."));
            auto* message = _host->findChild<QLabel*>(QStringLiteral("snackBar"));
            ASSERT_NE(message, nullptr);
            const QRect shown(message->mapTo(_host.get(), QPoint(0, 0)), message->size());
            for (const QWidget* button : bar->findChildren<QWidget*>()) {
                if (button->isVisible() && button->inherits("QAbstractButton")) {
                    EXPECT_FALSE(shown.intersects(
                        QRect(button->mapTo(_host.get(), QPoint(0, 0)), button->size())))
                        << button->objectName().toStdString();
                }
            }
            EXPECT_TRUE(_host->rect().contains(shown));
            delete message;
        }
    }
    qApp->setStyleSheet(QString());
    qApp->setPalette(QPalette());
}

// On a small counter PC the compact strip gives each tile the width its
// name and amount ask: the transfer slot's "Stock Transfer", a slot named
// at its longest and an open bill's amount read whole, in both themes.
TEST_F(BillingPageTextsTest, TheCompactSlotStripShowsEveryNameWhole) {
    seedSettings(R"({"billingSlotNames":"{\"2\":\"Parcel Counter 9\"}"})");
    BillingStoreSnapshot snapshot = BillingStoreSnapshot::empty();
    snapshot.drafts = {storedDraft(1, {billLine("Ghee", 1250, 22.8)})};
    BillingDashboardScreen& screen = openInWindow(std::move(snapshot), QSize(1024, 578));
    for (const bool light : {true, false}) {
        applyTheme(*qApp, light);
        spinEventLoop();
        auto* board = findVisible<QWidget>(&screen, "compactSlotBoard");
        ASSERT_NE(board, nullptr);
        std::vector<QString> labels;
        for (const SlotTileView* tile : board->findChildren<SlotTileView*>("slotTile")) {
            if (!tile->isVisible()) {
                continue;
            }
            labels.push_back(tile->label());
            EXPECT_EQ(tile->shownLabel(), tile->label()) << (light ? "light" : "dark");
            EXPECT_EQ(tile->shownAmount(), tile->amount()) << tile->label().toStdString();
        }
        EXPECT_NE(std::find(labels.begin(), labels.end(), QStringLiteral("Stock Transfer")),
                  labels.end());
        EXPECT_NE(std::find(labels.begin(), labels.end(), QStringLiteral("Parcel Counter 9")),
                  labels.end());
    }
    qApp->setStyleSheet(QString());
    qApp->setPalette(QPalette());
}

// The three screen sizes the counter PCs have (what the title bar and the
// taskbar leave of them), in both themes.
struct ShownSize {
    QSize window;
    bool light;
};
std::vector<ShownSize> everySizeAndTheme() {
    std::vector<ShownSize> sizes;
    for (const bool light : {true, false}) {
        for (const QSize window : {QSize(1024, 578), QSize(1366, 700), QSize(1920, 1012)}) {
            sizes.push_back({window, light});
        }
    }
    return sizes;
}

std::string nameOf(const ShownSize& shown) {
    return std::to_string(shown.window.width()) + "x" + std::to_string(shown.window.height()) +
           (shown.light ? " light" : " dark");
}

// A store with no bills: the Bills page's empty message, both its lines,
// and the card under it show whole.
TEST_F(BillingPageTextsTest, TheEmptyBillsPageShowsItsMessageWholeAtEverySize) {
    BillingStoreSnapshot snapshot = BillingStoreSnapshot::empty();
    snapshot.drafts = {storedDraft(1, {billLine("Tea", 2)})};
    BillingDashboardScreen& screen = openInWindow(std::move(snapshot), QSize(1024, 578));
    QTest::keyClick(&screen, Qt::Key_2, Qt::ControlModifier);
    spinEventLoop();
    for (const ShownSize& shown : everySizeAndTheme()) {
        SCOPED_TRACE(nameOf(shown));
        applyTheme(*qApp, shown.light);
        _host->resize(shown.window);
        spinEventLoop();
        QWidget* empty = findVisible<QWidget>(&screen, "billsEmptyState");
        ASSERT_NE(empty, nullptr);
        auto* message = findVisible<QLabel>(empty, "inlineEmptyStateMessage");
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->text().endsWith(QStringLiteral("until the bill is saved.")));
        for (const QLabel* label : empty->findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().isEmpty()) {
                EXPECT_TRUE(seenWhole(label)) << label->objectName().toStdString() << " \""
                                              << label->text().toStdString() << "\"";
            }
        }
    }
    qApp->setStyleSheet(QString());
    qApp->setPalette(QPalette());
}

// A message that comes while "Close billing mode?" is up ("Milk added to
// Bill 1." from a scan): the question's texts and both its buttons stay
// whole and clear of the message, which shows whole too.
TEST_F(BillingPageTextsTest, AMessageOverTheCloseQuestionLeavesTheQuestionWhole) {
    BillingDashboardScreen& screen = openInWindow(BillingStoreSnapshot::empty(), QSize(1024, 578));
    for (const int section : {3, 7}) {
        QTest::keyClick(&screen, static_cast<Qt::Key>(Qt::Key_1 + section), Qt::ControlModifier);
        spinEventLoop();
        for (const ShownSize& shown : everySizeAndTheme()) {
            SCOPED_TRACE(::testing::Message() << "section " << section << " " << nameOf(shown));
            applyTheme(*qApp, shown.light);
            _host->resize(shown.window);
            spinEventLoop();
            findVisible<QAbstractButton>(&screen, "dashboardBack")->click();
            auto* question = waitForDialog<QDialog>(QStringLiteral("confirmDialog"));
            ASSERT_NE(question, nullptr);
            showSnackBar(&screen, QStringLiteral("Milk added to Bill 1."));
            spinEventLoop();
            auto* message = question->findChild<QLabel*>(QStringLiteral("snackBar"));
            ASSERT_NE(message, nullptr);
            EXPECT_TRUE(seenWhole(message));
            for (const char* part :
                 {"dialogTitle", "dialogText", "cancelButton", "confirmButton"}) {
                auto* widget = question->findChild<QWidget*>(QString::fromLatin1(part));
                ASSERT_NE(widget, nullptr) << part;
                EXPECT_TRUE(seenWhole(widget)) << part;
                EXPECT_FALSE(inWindow(widget).intersects(inWindow(message)))
                    << part << " under the message";
            }
            question->reject();
            spinEventLoop();
            delete _host->findChild<QLabel*>(QStringLiteral("snackBar"));
        }
    }
    qApp->setStyleSheet(QString());
    qApp->setPalette(QPalette());
}

// With the business day closed, the slot board's strip carries the
// "Closed" date beside its figures: the transfer and purchase tiles still
// show whole inside the board on a full HD screen.
TEST_F(BillingPageTextsTest, OnAClosedDayThePurchaseTileShowsWholeOnAFullHdScreen) {
    BillingStoreSnapshot snapshot = BillingStoreSnapshot::empty();
    snapshot.dayCloses = {dayClose("c1", Timestamp::local(2026, 3, 10, 0, 0, 0))};
    BillingDashboardScreen& screen = openInWindow(std::move(snapshot), QSize(1920, 1012));
    for (const bool light : {true, false}) {
        SCOPED_TRACE(light ? "light" : "dark");
        applyTheme(*qApp, light);
        spinEventLoop();
        auto* board = findVisible<QFrame>(&screen, "desktopSlotBoard");
        ASSERT_NE(board, nullptr);
        auto* strip = findVisible<QWidget>(board, "desktopBoardStrip");
        ASSERT_NE(strip, nullptr);
        const QRect inside =
            QRect(board->contentsRect().topLeft() + board->mapTo(board->window(), QPoint(0, 0)),
                  board->contentsRect().size());
        int tiles = 0;
        for (auto* tile : strip->findChildren<SlotTileView*>()) {
            if (!tile->isVisible()) {
                continue;
            }
            ++tiles;
            EXPECT_TRUE(seenWhole(tile)) << "slot " << tile->slot();
            EXPECT_TRUE(inside.contains(seenPart(tile))) << "slot " << tile->slot();
        }
        EXPECT_EQ(tiles, 2);
    }
    qApp->setStyleSheet(QString());
    qApp->setPalette(QPalette());
}

// A code typed at a scanner's pace and not ended yet (the first frame of
// an opening may hold half of it) is no manual item: the status line says
// nothing of it until the run ends, by its Enter or, from a scanner that
// sends none, by the pause after it. A person's typing shows it at once.
TEST_F(BillingPageKeysTest, AScanStillBeingTypedIsNoManualItemYet) {
    BillingPage& page = openPage();
    page.productField()->setFocus();
    pause();
    const auto status = [&] {
        auto* line = findVisible<QLabel>(&page, "statusText");
        return line ? line->text().toStdString() : std::string();
    };
    typeKeys("7012345");  // a scanner's pace: no step of the clock
    spinEventLoop();
    ASSERT_EQ(page.productField()->text(), "7012345");
    EXPECT_EQ(status().find("Manual item"), std::string::npos) << status();
    // The scanner sent no Enter: once the run has ended, the code is one.
    ASSERT_TRUE(fireTimer(&page.entryTyping().idleTimer()));
    spinEventLoop();
    EXPECT_EQ(status().rfind("Manual item.", 0), 0u) << status();

    page.productField()->clear();
    for (const char key : std::string("fri")) {
        pause();
        typeKeys(std::string(1, key));
    }
    spinEventLoop();
    EXPECT_EQ(status().rfind("Manual item.", 0), 0u) << status();
}

}  // namespace
}  // namespace lumbrisk::testing
