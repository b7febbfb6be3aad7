#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/widgets/key_hold.h"
#include "ui/widgets/key_kit.h"
#include "ui/widgets/key_road.h"

namespace lumbrisk {
namespace {

void showActive(QWidget& window) {
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

TEST(EnterClicksFocusedButton, EnterAndKeypadEnterClickEveryKindOfButtonOnce) {
    installEnterClicksFocusedButton();
    struct Case {
        const char* what;
        std::function<QAbstractButton*()> make;
    };
    const std::vector<Case> buttons = {
        {"push button outside a dialog", [] { return new QPushButton(QStringLiteral("Add")); }},
        {"tool button",
         [] {
             auto* tool = new QToolButton;
             tool->setText(QStringLiteral("Supplier"));
             return tool;
         }},
        {"checkable chip",
         [] {
             auto* chip = new QPushButton(QStringLiteral("Today"));
             chip->setCheckable(true);
             return chip;
         }},
    };
    const std::pair<const char*, Qt::KeyboardModifiers> keys[] = {
        {"Enter", Qt::NoModifier}, {"keypad Enter", Qt::KeypadModifier}};
    for (const Case& c : buttons) {
        for (const auto& [keyName, modifiers] : keys) {
            SCOPED_TRACE(std::string(c.what) + ", " + keyName);
            QWidget window;
            auto* layout = new QHBoxLayout(&window);
            auto* field = new QLineEdit;
            QAbstractButton* button = c.make();
            layout->addWidget(field);
            layout->addWidget(button);
            int clicks = 0;
            QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
            showActive(window);
            button->setFocus(Qt::TabFocusReason);
            const int key = modifiers == Qt::KeypadModifier ? Qt::Key_Enter : Qt::Key_Return;
            QTest::keyClick(button, static_cast<Qt::Key>(key), modifiers);
            EXPECT_EQ(clicks, 1);
            EXPECT_EQ(button->isChecked(), button->isCheckable());
            // A held key repeats without clicking again.
            QKeyEvent repeat(QEvent::KeyPress, key, modifiers, QString(), true);
            QApplication::sendEvent(button, &repeat);
            EXPECT_EQ(clicks, 1);
            // Enter with another modifier held, or typed in a field, clicks nothing.
            QTest::keyClick(button, Qt::Key_Return, Qt::ShiftModifier);
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Return);
            EXPECT_EQ(clicks, 1);
        }
    }
}

// A chip in a dialog with a default button: Enter toggles the chip once and
// the default button does not fire as well (Qt alone would press it).
TEST(EnterClicksFocusedButton, InADialogOnlyTheFocusedButtonFires) {
    installEnterClicksFocusedButton();
    QDialog dialog;
    auto* layout = new QHBoxLayout(&dialog);
    auto* chip = new QToolButton;
    chip->setText(QStringLiteral("Supplier"));
    chip->setCheckable(true);
    auto* save = new QPushButton(QStringLiteral("Save"));
    save->setDefault(true);
    layout->addWidget(chip);
    layout->addWidget(save);
    int chipClicks = 0;
    int saveClicks = 0;
    QObject::connect(chip, &QToolButton::clicked, [&chipClicks] { ++chipClicks; });
    QObject::connect(save, &QPushButton::clicked, [&saveClicks] { ++saveClicks; });
    showActive(dialog);
    chip->setFocus(Qt::TabFocusReason);
    QTest::keyClick(chip, Qt::Key_Return);
    EXPECT_EQ(chipClicks, 1);
    EXPECT_TRUE(chip->isChecked());
    EXPECT_EQ(saveClicks, 0);
    EXPECT_TRUE(dialog.isVisible());
}

// A row answers Enter, keypad Enter and Space as a tap, Delete as its
// delete button; in a dialog the default button stays still.
TEST(AnswerRowKeys, EnterAndSpaceChooseTheCurrentRowAndDeleteRemovesIt) {
    QDialog dialog;
    auto* layout = new QHBoxLayout(&dialog);
    auto* list = new QListWidget;
    list->addItems({QStringLiteral("Asha"), QStringLiteral("Ravi"), QStringLiteral("Meena")});
    auto* save = new QPushButton(QStringLiteral("Save"));
    save->setDefault(true);
    layout->addWidget(list);
    layout->addWidget(save);
    std::vector<std::string> log;
    int saves = 0;
    QObject::connect(save, &QPushButton::clicked, [&saves] { ++saves; });
    answerRowKeys(
        list,
        [&log](const QModelIndex& row) {
            log.push_back("choose " + row.data().toString().toStdString());
        },
        [&log](const QModelIndex& row) {
            log.push_back("remove " + row.data().toString().toStdString());
        });
    showActive(dialog);
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentRow(1);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* expected;  // nullptr: the key does nothing to the row
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, "choose Ravi"},
        {Qt::Key_Enter, Qt::KeypadModifier, "choose Ravi"},
        {Qt::Key_Space, Qt::NoModifier, "choose Ravi"},
        {Qt::Key_Delete, Qt::NoModifier, "remove Ravi"},
        {Qt::Key_Return, Qt::ControlModifier, nullptr},
        {Qt::Key_Space, Qt::AltModifier, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
        log.clear();
        QTest::keyClick(list, c.key, c.modifiers);
        EXPECT_EQ(log,
                  c.expected ? std::vector<std::string>{c.expected} : std::vector<std::string>{});
    }
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(dialog.isVisible());

    // A held key acts once; the arrows still move the row.
    log.clear();
    QTest::keyClick(list, Qt::Key_Down);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(list, &repeat);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(log, std::vector<std::string>{"choose Meena"});

    // Without a delete action Delete is left to the view.
    auto* other = new QListWidget(&dialog);
    other->addItem(QStringLiteral("Only"));
    answerRowKeys(other, [&log](const QModelIndex&) { log.push_back("choose"); });
    other->setCurrentRow(0);
    other->setFocus();
    log.clear();
    QTest::keyClick(other, Qt::Key_Delete);
    EXPECT_TRUE(log.empty());
}

TEST(MenuFirstItemActive, AMenuOpensWithItsFirstEnabledItemActive) {
    installMenuFirstItemActive();
    QWidget window;
    window.resize(200, 100);
    showActive(window);
    QMenu menu(&window);
    QAction* off = menu.addAction(QStringLiteral("Off"));
    off->setEnabled(false);
    menu.addSeparator();
    QAction* first = menu.addAction(QStringLiteral("First"));
    menu.addAction(QStringLiteral("Second"));
    bool triggered = false;
    QObject::connect(first, &QAction::triggered, [&triggered] { triggered = true; });
    menu.popup(window.mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_EQ(menu.activeAction(), first);
    QTest::keyClick(&menu, Qt::Key_Return);
    EXPECT_TRUE(triggered);
}

}  // namespace
}  // namespace lumbrisk

namespace lumbrisk {
namespace {

// A scan typed while the next screen is still being put up: the keys wait and
// reach the field that has the keys once it is there, in the order typed;
// nothing of them reaches the button that had the focus meanwhile.
// The run an Enter ends is read once, at the road's entrance: a scanner held
// up in mid-code (two runs) or at its end (its Enter late) still ends one
// run, where the whole names a product's code, and so does a PIN field's run
// as long as a barcode. A person's keys, a held key, a run naming no code and
// a PIN keep the Enter a person's.
TEST(KeyRoad, AnEnterEndsTheWholeCodeItFollowsAfterOnlyAPause) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* field = new QLineEdit;
    auto* pin = new QLineEdit;
    pin->setEchoMode(QLineEdit::Password);
    layout->addWidget(field);
    layout->addWidget(pin);
    showActive(window);
    std::int64_t now = 1'000'000;
    KeyRoad::setClockForTesting([&] { return now; });
    const std::shared_ptr<void> clockBack(nullptr, [](void*) { KeyRoad::setClockForTesting({}); });
    QObject shop;
    KeyRoad::setCodeNames([](const QString& text) { return text == "8900000000002"; }, &shop);
    std::optional<KeyReading> enter;
    QObject probe;
    KeyRoad::add(
        KeyStage::openingHold, "enterProbe", &window,
        [&](KeyVisit& visit) {
            if (visit.isPress() && visit.firstStop && isPlainEnter(*visit.event)) {
                enter = visit.reading;
            }
            return false;
        },
        KeyReach::window, &probe);

    struct Part {
        std::string keys;
        QLineEdit* into;
        // Before its first key.
        std::int64_t pause;
    };
    const struct {
        const char* name;
        std::vector<Part> parts;
        std::int64_t keyGap;
        // A key auto-repeated (held down), or -1.
        int heldAt;
        std::int64_t enterAfter;
        // The run the Enter ends as a scan; empty: a person's Enter.
        QString scan;
        // The held key after the key before it: a held key repeats first
        // after the keyboard's delay.
        std::int64_t heldAfter = 2 * kFirstRepeatDelayMs;
    } cases[] = {
        {"a code, Enter at pace", {{"8900000000002", field, 0}}, 2, -1, 2, "8900000000002"},
        {"a code, Enter 60 ms late", {{"8900000000002", field, 0}}, 2, -1, 60, "8900000000002"},
        {"a code, Enter 1 s late", {{"8900000000002", field, 0}}, 2, -1, 1000, "8900000000002"},
        {"a code split by a pause",
         {{"89000", field, 0}, {"00000002", field, 300}},
         2,
         -1,
         2,
         "8900000000002"},
        {"a code split by a pause, Enter late",
         {{"89000", field, 0}, {"00000002", field, 300}},
         2,
         -1,
         200,
         "8900000000002"},
        {"a person's code, Enter at a person's pace",
         {{"8900000000002", field, 0}},
         kScannerKeyGapMs + 1,
         -1,
         kScannerKeyGapMs + 1,
         ""},
        {"a person's code, Enter late", {{"8900000000002", field, 0}}, 90, -1, 1000, ""},
        {"a code with a key held, Enter late", {{"8900000000002", field, 0}}, 2, 5, 200, ""},
        // The window system reads a digit typed twice in one millisecond as
        // a repeat, however long the first was down (a busy machine).
        {"a code's doubled digit read as a repeat, 2 ms after",
         {{"8900000000002", field, 0}},
         2,
         5,
         2,
         "8900000000002",
         2},
        {"a code's doubled digit read as a repeat, 40 ms after, Enter late",
         {{"8900000000002", field, 0}},
         2,
         5,
         200,
         "8900000000002",
         40},
        {"a run naming no code, Enter late", {{"8900000000099", field, 0}}, 2, -1, 200, ""},
        // A secret field's run keeps no character: its shape alone (as many
        // keys at scanner pace as a barcode has) makes it a scan.
        {"a code into a PIN field, Enter late",
         {{"8900000000002", pin, 0}},
         2,
         -1,
         200,
         "8900000000002"},
        {"a code's end into a PIN field, Enter late",
         {{"89000", field, 0}, {"00000002", pin, 300}},
         2,
         -1,
         200,
         "00000002"},
        {"a PIN typed fast, Enter late", {{"2468", pin, 0}}, 2, -1, 200, ""},
        {"a code into a PIN field with a key held, Enter late",
         {{"8900000000002", pin, 0}},
         2,
         5,
         200,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        field->clear();
        pin->clear();
        now += 1000;
        int index = 0;
        QLineEdit* last = field;
        for (const Part& part : c.parts) {
            now += part.pause;
            part.into->setFocus();
            last = part.into;
            for (std::size_t i = 0; i < part.keys.size(); ++i, ++index) {
                const char key = part.keys[i];
                now += i == 0 ? 0 : (index == c.heldAt ? c.heldAfter : c.keyGap);
                if (index == c.heldAt) {
                    QKeyEvent held(QEvent::KeyPress, Qt::Key_0 + (key - '0'), Qt::NoModifier,
                                   QString(QChar(key)), true);
                    QCoreApplication::sendEvent(part.into, &held);
                } else {
                    QTest::keyClick(part.into, key);
                }
            }
        }
        now += c.enterAfter;
        enter.reset();
        QTest::keyClick(last, Qt::Key_Return);
        ASSERT_TRUE(enter.has_value());
        EXPECT_EQ(enter->endsScan(), !c.scan.isEmpty());
        if (!c.scan.isEmpty()) {
            ASSERT_NE(enter->runSoFar, nullptr);
            EXPECT_EQ(enter->runSoFar->secret(), last == pin);
            EXPECT_EQ(enter->runSoFar->text(), last == pin ? QString() : c.scan);
            EXPECT_EQ(enter->run, static_cast<int>(c.scan.size()));
        }
    }
}

// What a run typed at scanner pace is decided by what it holds and how
// fast it came: a run shorter than a barcode is a scan only at a scanner's
// own pace, its Enter too, and a run of more digits than an amount field's
// value has before its point is no amount.
TEST(KeyRoad, AShortRunIsAScanOnlyAtAScannersOwnPaceAndNoAmountHasACodesDigits) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* amount = new QLineEdit;
    markAmountField(amount);
    auto* quantity = new QLineEdit;
    markAmountField(quantity, 7, 6);
    auto* name = new QLineEdit;
    auto* button = new QPushButton(QStringLiteral("Go"));
    for (QWidget* each : {static_cast<QWidget*>(amount), static_cast<QWidget*>(quantity),
                          static_cast<QWidget*>(name), static_cast<QWidget*>(button)}) {
        layout->addWidget(each);
    }
    showActive(window);
    std::int64_t now = 3'000'000;
    KeyRoad::setClockForTesting([&] { return now; });
    const std::shared_ptr<void> clockBack(nullptr, [](void*) { KeyRoad::setClockForTesting({}); });
    QObject shop;
    KeyRoad::setCodeNames([](const QString& text) { return text == "120" || text == "1200"; },
                          &shop);
    std::optional<KeyReading> enter;
    QObject probe;
    KeyRoad::add(
        KeyStage::openingHold, "enterProbe", &window,
        [&](KeyVisit& visit) {
            if (visit.isPress() && visit.firstStop && isPlainEnter(*visit.event)) {
                enter = visit.reading;
            }
            // Nothing reaches the widgets: each case starts from the same.
            return true;
        },
        KeyReach::window, &probe);
    constexpr auto entry = KeyDestination::nextEntry;
    constexpr auto there = KeyDestination::typedThere;
    const struct {
        QWidget* into;
        const char* keys;
        std::int64_t gap;
        std::int64_t enterAfter;
        KeyDestination want;
        // One gap, before the key at this place, stretched (a busy window
        // system stamping a scanner's keys late) or rolled (a person's).
        std::size_t oddAt = 0;
        std::int64_t oddMs = 0;
    } cases[] = {
        // 999999999.99: eight digits fit, ten, twelve and thirteen do not.
        {amount, "96385074", 2, 2, there},
        {amount, "1234567890", 2, 2, entry},
        {amount, "036000291452", 2, 2, entry},
        {amount, "036000291452", 40, 40, entry},
        {amount, "8900000000002", 2, 2, entry},
        {amount, "12345.67", 2, 2, there},
        {amount, "120", 2, 2, there},
        // QTY: six digits at most.
        {quantity, "999999", 2, 2, there},
        {quantity, "1234567", 2, 2, entry},
        {quantity, "1234567", 40, 40, there},
        {quantity, "96385074", 40, 40, entry},
        // A name keeps a person's "120" at any pace; a scanner's is a code.
        {name, "120", 2, 2, entry},
        {name, "120", 15, 15, entry},
        {name, "120", 20, 20, there},
        {name, "1200", 30, 30, there},
        {name, "1200", 40, 40, there},
        {name, "9990000000009", 2, 2, there},
        // One gap in four of a scanner's run stretched (its Enter's too,
        // one at least) keeps it a scanner's while each stays within a
        // run's gap; a person's rolled pair, or their Enter rolled onto the
        // last digit, keeps theirs.
        {name, "120", 2, 2, entry, 1, 20},
        {name, "120", 2, 25, entry},
        {name, "120", 2, 30, entry},
        {name, "120", 2, 2, entry, 1, 30},
        {name, "120", 2, 2, there, 1, 60},
        {name, "120", 2, 20, there, 1, 30},
        {name, "120", 2, 60, there},
        {name, "1200", 40, 40, there, 2, 5},
        {name, "120", 30, 5, there},
        // A button: a short run at a scanner's own pace, known or not.
        {button, "120", 2, 2, entry},
        {button, "1234567", 2, 2, entry},
        {button, "1234567", 30, 30, there},
        {button, "120", 40, 40, there},
        {button, "12345678", 40, 40, entry},
        {button, "1234567", 2, 2, entry, 3, 48},
        {button, "12345", 2, 20, entry, 2, 16},
        {button, "1234567", 2, 17, entry, 3, 24},
        {button, "12345", 20, 2, there, 2, 2},
        {button, "120", 2, 20, there, 1, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.into->metaObject()->className() + std::string(" ") + c.keys + " at " +
                     std::to_string(c.gap) + ", Enter after " + std::to_string(c.enterAfter) +
                     ", gap " + std::to_string(c.oddAt) + " at " + std::to_string(c.oddMs));
        now += 1000;
        c.into->setFocus();
        const std::string keys = c.keys;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            now += i == 0 ? 0 : (c.oddAt > 0 && i == c.oddAt ? c.oddMs : c.gap);
            QTest::keyClick(c.into, keys[i]);
        }
        now += c.enterAfter;
        enter.reset();
        QTest::keyClick(c.into, Qt::Key_Return);
        ASSERT_TRUE(enter.has_value());
        KeyWhere where{KeyPlace::overPage};
        where.namesCode = KeyRoad::namesCode(QString::fromLatin1(c.keys));
        EXPECT_EQ(destinationOf(*enter, where), c.want);
    }
}

// A run whose keys went on to another window (a dialog came up in the
// middle of a scan) is judged where its first key went, not on the part the
// new window's field took: an unknown code begun in the page's field for
// codes is the counter's entry even where its tail fits a name.
TEST(KeyRoad, ARunThatWentOnToAnotherWindowIsJudgedWhereItsFirstKeyWent) {
    QWidget page;
    auto* codes = new QLineEdit;
    codes->setProperty(kTakesScans, true);
    (new QHBoxLayout(&page))->addWidget(codes);
    QWidget dialog;
    auto* name = new QLineEdit;
    (new QHBoxLayout(&dialog))->addWidget(name);
    showActive(page);
    dialog.show();
    std::int64_t now = 2'000'000;
    KeyRoad::setClockForTesting([&] { return now; });
    const std::shared_ptr<void> clockBack(nullptr, [](void*) { KeyRoad::setClockForTesting({}); });
    std::optional<KeyReading> enter;
    QObject probe;
    KeyRoad::add(
        KeyStage::openingHold, "enterProbe", &dialog,
        [&](KeyVisit& visit) {
            if (visit.isPress() && visit.firstStop && isPlainEnter(*visit.event)) {
                enter = visit.reading;
            }
            return false;
        },
        KeyReach::window, &probe);
    const auto whereOf = [&](QWidget* widget) {
        return KeyWhere{widget && widget->window() == &page ? KeyPlace::page : KeyPlace::overPage};
    };
    const struct {
        const char* name;
        // Keys of the code typed into the page's field before the dialog's.
        int onPage;
        KeyDestination want;
    } cases[] = {
        {"begun in the page's field", 5, KeyDestination::nextEntry},
        {"its first key in the page's field", 1, KeyDestination::nextEntry},
        // A name keeps a word typed fast, an unknown code too.
        {"all of it in the dialog's name", 0, KeyDestination::typedThere},
    };
    const std::string code = "9990000000009";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        codes->clear();
        name->clear();
        now += 1000;
        for (int i = 0; i < static_cast<int>(code.size()); ++i) {
            now += 2;
            QTest::keyClick(i < c.onPage ? codes : name, code[static_cast<std::size_t>(i)]);
        }
        now += 2;
        enter.reset();
        QTest::keyClick(name, Qt::Key_Return);
        ASSERT_TRUE(enter.has_value());
        ASSERT_TRUE(enter->endsScan());
        EXPECT_EQ(destinationOfRun(*enter, whereOf), c.want);
    }
}

// A prompt that comes up as a scanner types (a discount asking the admin
// PIN at its first key) takes the rest of the code into its PIN field,
// which refuses it: the digit the field under it took goes with it. A
// person's PIN after their own digit leaves the digit where they typed it.
TEST(KeyRoad, AScanRefusedInAPinFieldTakesBackItsHeadTypedElsewhere) {
    installEnterClicksFocusedButton();
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* discount = new QLineEdit;
    markAmountField(discount);
    auto* pin = new QLineEdit;
    pin->setEchoMode(QLineEdit::Password);
    pin->setInputMethodHints(Qt::ImhDigitsOnly);
    layout->addWidget(discount);
    layout->addWidget(pin);
    showActive(window);
    std::int64_t now = 4'000'000;
    KeyRoad::setClockForTesting([&] { return now; });
    const std::shared_ptr<void> clockBack(nullptr, [](void*) { KeyRoad::setClockForTesting({}); });
    const struct {
        const char* name;
        std::string head;
        std::string pinKeys;
        std::int64_t pinGap;
        std::int64_t enterGap;
        QString discountAfter;
    } cases[] = {
        {"a scanner's code", "9", "900000000002", 2, 2, "1"},
        {"a person's PIN", "9", "2468", 40, 40, "19"},
        // The prompt took fewer keys than a barcode has: the code is the
        // head and the tail, and its late Enter is still the scanner's.
        {"a scanner's code split 6 and 7, its Enter late", "890000", "0000002", 2, 250, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        discount->setText(QStringLiteral("1"));
        discount->setFocus();
        discount->end(false);
        now += 1000;
        for (std::size_t i = 0; i < c.head.size(); ++i) {
            now += i == 0 ? 0 : 2;
            QTest::keyClick(discount, c.head[i]);
        }
        pin->setFocus();
        for (const char key : c.pinKeys) {
            now += c.pinGap;
            QTest::keyClick(pin, key);
        }
        now += c.enterGap;
        QTest::keyClick(pin, Qt::Key_Return);
        EXPECT_EQ(discount->text(), c.discountAfter);
        pin->clear();
    }
}

TEST(KeyHold, HandsTheHeldKeysOnInOrderAndPressesNothing) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("Next"));
    auto* field = new QLineEdit;
    layout->addWidget(button);
    layout->addWidget(field);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    showActive(window);
    button->setFocus();

    int firstKeys = 0;
    QObject modeScreen;
    QObject billingScreen;
    KeyHold* hold = &KeyHold::begin(&window, HoldReason::opening, &modeScreen);
    hold->setOnFirstKey([&] { ++firstKeys; });
    QTest::keyClicks(button, QStringLiteral("89"));
    // The next screen takes the same hold over: one hold for the whole
    // opening, so the keys come out as typed, whichever screen typed them.
    EXPECT_EQ(&KeyHold::begin(&window, HoldReason::opening, &billingScreen), hold);
    EXPECT_EQ(hold->owner(HoldReason::opening), &billingScreen);
    QTest::keyClicks(button, QStringLiteral("01"));
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClicks(button, QStringLiteral("77"));
    EXPECT_EQ(firstKeys, 1);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(field->text(), QString());

    // Enter ends a line of the field: what follows it is seen after it.
    QStringList lines{QString()};
    QObject::connect(field, &QLineEdit::returnPressed, [&] {
        lines.back() = field->text();
        field->clear();
        lines.push_back(QString());
    });
    field->setFocus();
    // Only the owner that answers for the reason ends it.
    hold->end(HoldReason::opening, &modeScreen);
    EXPECT_EQ(KeyHold::of(&window), hold);
    hold->end(HoldReason::opening, &billingScreen);
    EXPECT_EQ(KeyHold::of(&window), nullptr);
    EXPECT_EQ(lines.front(), QStringLiteral("8901"));
    EXPECT_EQ(field->text(), QStringLiteral("77"));
    EXPECT_EQ(clicks, 0);

    // Released, it holds nothing more; a discarded hold hands nothing on.
    QTest::keyClick(field, Qt::Key_5);
    EXPECT_EQ(field->text(), QStringLiteral("775"));
    KeyHold& dropped = KeyHold::begin(&window, HoldReason::opening, &modeScreen);
    QTest::keyClick(field, Qt::Key_6);
    dropped.discard();
    EXPECT_EQ(field->text(), QStringLiteral("775"));
}

// A window with a field that has the keys and a slot button beside it that
// takes none.
struct FieldAndSlot {
    QWidget window;
    QLineEdit* field = new QLineEdit;
    QPushButton* button = new QPushButton(QStringLiteral("Slot 2"));
    FieldAndSlot() {
        auto* layout = new QHBoxLayout(&window);
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(field);
        layout->addWidget(button);
        showActive(window);
        field->setFocus();
    }
};

// Reasons overlap: the keys go on once the last one ends. A tap waits with
// the keys, so it never overtakes those typed before it; a key handed on
// that begins a reason again stops the hand-over, and the rest wait for it.
TEST(KeyHold, TapsWaitBehindHeldKeysAndReasonsEndInPairs) {
    FieldAndSlot shown;
    QWidget& window = shown.window;
    QLineEdit* field = shown.field;
    QPushButton* button = shown.button;
    QStringList seen;
    QObject::connect(field, &QLineEdit::textChanged, [&](const QString& text) { seen << text; });
    QObject::connect(button, &QPushButton::clicked, [&] { seen << QStringLiteral("tap"); });

    QObject opening;
    QObject lookups;
    KeyHold& hold = KeyHold::begin(&window, HoldReason::opening, &opening);
    KeyHold::begin(&window, HoldReason::lookups, &lookups);
    QTest::keyClicks(field, QStringLiteral("12"));
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      button->mapTo(&window, button->rect().center()));
    QTest::keyClick(field, Qt::Key_3);
    EXPECT_TRUE(seen.isEmpty());
    hold.end(HoldReason::lookups, &lookups);
    EXPECT_TRUE(seen.isEmpty()) << "the opening still holds them";
    EXPECT_TRUE(hold.holds(HoldReason::opening));

    // The second key begins a reason again as it is handed on.
    int handed = 0;
    QObject again;
    QObject::connect(field, &QLineEdit::textChanged, [&] {
        if (++handed == 2) {
            KeyHold::begin(&window, HoldReason::lookups, &again);
        }
    });
    hold.end(HoldReason::opening, &opening);
    EXPECT_EQ(seen, (QStringList{"1", "12"}));
    ASSERT_EQ(KeyHold::of(&window), &hold);
    hold.end(HoldReason::lookups, &again);
    EXPECT_EQ(seen, (QStringList{"1", "12", "tap", "123"}));
    EXPECT_EQ(KeyHold::of(&window), nullptr);
}

// A tap held behind keys lands on what was under it as it is handed on: a
// layer that makes taps wait (shown while a write is in), raised again by a
// key handed on before the tap, holds it and every key after it until the
// layer goes; then the tap reaches the button under it.
TEST(KeyHold, AHeldTapWaitsBehindALayerAKeyBeforeItRaised) {
    FieldAndSlot shown;
    QWidget& window = shown.window;
    QLineEdit* field = shown.field;
    QPushButton* button = shown.button;
    auto* layer = new QWidget(&window);
    layer->setProperty(KeyHold::kTapsWaitBehind, true);
    layer->setGeometry(window.rect());
    layer->show();
    layer->raise();
    QStringList seen;
    QObject::connect(field, &QLineEdit::textChanged, [&](const QString& text) {
        seen << text;
        if (text == QStringLiteral("1")) {
            layer->show();  // the key's write begins
        }
    });
    QObject::connect(button, &QPushButton::clicked, [&] { seen << QStringLiteral("tap"); });

    QObject write;
    KeyHold& hold = KeyHold::begin(&window, HoldReason::lineWrite, &write);
    QTest::keyClick(field, Qt::Key_1);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      button->mapTo(&window, button->rect().center()));
    QTest::keyClick(field, Qt::Key_2);
    layer->hide();
    hold.end(HoldReason::lineWrite, &write);
    EXPECT_EQ(seen, (QStringList{"1"}));
    ASSERT_EQ(KeyHold::of(&window), &hold);
    QTest::keyClick(field, Qt::Key_3);
    EXPECT_EQ(seen, (QStringList{"1"}));
    layer->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, (QStringList{"1", "tap", "12", "123"}));
    EXPECT_EQ(KeyHold::of(&window), nullptr);
}

}  // namespace
}  // namespace lumbrisk
