#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ui/widgets/keyed_rows.h"

namespace lumbrisk {
namespace {

using Rows = KeyedRows<std::string>;

// A field, the rows (each a button showing its text) and a field after
// them, in a shown window.
struct RowWindow {
    QWidget window;
    QLineEdit* before = new QLineEdit;
    int made = 0;
    Rows* rows = new Rows([this](const std::string& text) {
        ++made;
        auto* button = new QPushButton(QString::fromStdString(text));
        button->setObjectName(QStringLiteral("row"));
        button->setFocusPolicy(Qt::StrongFocus);
        return button;
    });
    QLineEdit* after = new QLineEdit;

    RowWindow() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(rows);
        layout->addWidget(after);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void show(const std::vector<std::pair<std::string, std::string>>& items) {
        std::vector<Rows::Item> list;
        for (const auto& [key, text] : items) {
            list.push_back({key, text});
        }
        rows->setItems(std::move(list));
        QCoreApplication::processEvents();
    }

    std::vector<QWidget*> widgets() const {
        std::vector<QWidget*> out;
        for (int i = 0; i < rows->count(); ++i) {
            out.push_back(rows->rowAt(i));
        }
        return out;
    }

    QString text(int row) const { return static_cast<QPushButton*>(rows->rowAt(row))->text(); }

    // The widgets Tab reaches from `from`, `steps` times.
    std::vector<QWidget*> tabWalk(QWidget* from, int steps) {
        from->setFocus(Qt::OtherFocusReason);
        std::vector<QWidget*> out;
        for (int i = 0; i < steps; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            out.push_back(QApplication::focusWidget());
        }
        return out;
    }
};

TEST(KeyedRows, OnlyNewAndChangedItemsMakeRows) {
    RowWindow w;
    w.show({{"a", "A"}, {"b", "B"}, {"c", "C"}});
    ASSERT_EQ(w.made, 3);
    const std::vector<QWidget*> first = w.widgets();

    // The same list again: nothing made, nothing moved.
    w.show({{"a", "A"}, {"b", "B"}, {"c", "C"}});
    EXPECT_EQ(w.made, 3);
    EXPECT_EQ(w.widgets(), first);

    // One item changed: one new row in its place, the others kept.
    w.show({{"a", "A"}, {"b", "B2"}, {"c", "C"}});
    EXPECT_EQ(w.made, 4);
    const std::vector<QWidget*> second = w.widgets();
    EXPECT_EQ(second[0], first[0]);
    EXPECT_NE(second[1], first[1]);
    EXPECT_EQ(second[2], first[2]);
    EXPECT_EQ(w.text(1), QStringLiteral("B2"));

    // One removed, one added on top, one moved to the end: no row made but
    // the new one, and the rows show in the new order.
    QPointer<QWidget> gone = second[1];
    w.show({{"d", "D"}, {"c", "C"}, {"a", "A"}});
    EXPECT_EQ(w.made, 5);
    EXPECT_EQ(w.rows->rowAt(1), first[2]);
    EXPECT_EQ(w.rows->rowAt(2), first[0]);
    for (int i = 1; i < 3; ++i) {
        EXPECT_GT(w.rows->rowAt(i)->y(), w.rows->rowAt(i - 1)->y()) << i;
    }
    EXPECT_EQ(w.rows->count(), 3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());

    // Equal keys match in order: removing the first of two equal items keeps
    // the second one's row.
    w.show({{"x", "X"}, {"x", "X"}, {"y", "Y"}});
    const std::vector<QWidget*> twins = w.widgets();
    w.show({{"x", "X"}, {"y", "Y"}});
    EXPECT_EQ(w.widgets(), (std::vector<QWidget*>{twins[0], twins[2]}));
}

TEST(KeyedRows, ANewRowTakesItsPlaceInTheTabOrderAndTheFocus) {
    RowWindow w;
    w.show({{"a", "A"}, {"b", "B"}, {"c", "C"}});
    w.rows->rowAt(1)->setFocus(Qt::OtherFocusReason);

    // The focused row changes: its replacement has the focus, and Tab walks
    // the rows in their order, from the field before to the field after.
    std::vector<Rows::Item> changed{{"a", "A"}, {"b", "B2"}, {"c", "C"}};
    w.rows->setItems(std::move(changed));
    EXPECT_EQ(QApplication::focusWidget(), w.rows->rowAt(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), w.rows->rowAt(1));
    EXPECT_EQ(w.tabWalk(w.before, 4), (std::vector<QWidget*>{w.rows->rowAt(0), w.rows->rowAt(1),
                                                             w.rows->rowAt(2), w.after}));

    // A new first row, and a row removed while it has the focus: the row
    // that moves up into its place takes it.
    w.rows->rowAt(1)->setFocus(Qt::OtherFocusReason);
    w.show({{"z", "Z"}, {"a", "A"}, {"c", "C"}});
    EXPECT_EQ(QApplication::focusWidget(), w.rows->rowAt(1));
    EXPECT_EQ(w.tabWalk(w.before, 4), (std::vector<QWidget*>{w.rows->rowAt(0), w.rows->rowAt(1),
                                                             w.rows->rowAt(2), w.after}));

    // The row's own button opened a dialog that changed the list: when the
    // dialog goes, the window gives the focus to the row's replacement.
    w.rows->rowAt(1)->setFocus(Qt::OtherFocusReason);
    QWidget dialog;
    auto* field = new QLineEdit(&dialog);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    field->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), field);
    std::vector<Rows::Item> again{{"z", "Z"}, {"a", "A2"}, {"c", "C"}};
    w.rows->setItems(std::move(again));
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(w.window.focusWidget(), w.rows->rowAt(1));
}

// ---- Rows changed in place, over a table of changes

// A row: a title (one line per "|" in its text, so a text can make it
// taller) and two buttons, changed in place.
class TextRow : public QWidget {
public:
    explicit TextRow(const std::string& text) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(4, 4, 4, 4);
        title = new QLabel;
        open = new QPushButton(QStringLiteral("Open"));
        remove = new QPushButton(QStringLiteral("Remove"));
        layout->addWidget(title);
        layout->addWidget(open);
        layout->addWidget(remove);
        setText(text);
    }
    void setText(const std::string& text) {
        shown = text;
        title->setText(QString::fromStdString(text).replace(QLatin1Char('|'), QLatin1Char('\n')));
    }
    std::string shown;
    QLabel* title;
    QPushButton* open;
    QPushButton* remove;
};

// Counts the moves and resizes each row gets.
class GeometryCounter : public QObject {
public:
    std::map<const QObject*, int> moves;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            ++moves[watched];
        }
        return false;
    }
};

struct ChangingColumn {
    QWidget window;
    QLineEdit* before = new QLineEdit;
    KeyedRows<std::string>* rows = nullptr;
    QLineEdit* after = new QLineEdit;
    int made = 0;
    GeometryCounter counter;

    ChangingColumn() {
        rows = new KeyedRows<std::string>(
            [this](const std::string& text) {
                ++made;
                auto* row = new TextRow(text);
                row->installEventFilter(&counter);
                return row;
            },
            [](QWidget* row, const std::string& text) {
                static_cast<TextRow*>(row)->setText(text);
                return true;
            });
        rows->setSpacing(3);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(rows);
        layout->addWidget(after);
        layout->addStretch(1);
        window.resize(300, 900);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void show(const std::vector<std::string>& keys, std::optional<std::size_t> pinned = {}) {
        std::vector<KeyedRows<std::string>::Item> items;
        for (const std::string& key : keys) {
            items.push_back({key.substr(0, 1), key});
        }
        rows->setItems(std::move(items), pinned);
    }

    TextRow* row(int i) const { return static_cast<TextRow*>(rows->rowAt(i)); }

    // Every control Tab meets from the field before the rows to the field
    // after them.
    std::vector<QWidget*> tabbed() {
        std::vector<QWidget*> met;
        before->setFocus(Qt::OtherFocusReason);
        for (int guard = 0; guard < 100; ++guard) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            if (now == after || now == before) {
                break;
            }
            met.push_back(now);
        }
        return met;
    }

    // The controls of the rows as they show, top down.
    std::vector<QWidget*> shownControls() const {
        std::vector<QWidget*> controls;
        for (QWidget* shown : rows->shownRows()) {
            auto* row = static_cast<TextRow*>(shown);
            controls.push_back(row->open);
            controls.push_back(row->remove);
        }
        return controls;
    }

    // Rows show one under the other, each at its own height, without gaps
    // but the spacing, in the order of their items.
    ::testing::AssertionResult stacked() const {
        int y = 0;
        for (QWidget* row : rows->shownRows()) {
            const int at = row->mapTo(rows, QPoint(0, 0)).y();
            if (at != y || row->height() != row->sizeHint().height() ||
                row->width() != rows->width()) {
                return ::testing::AssertionFailure()
                       << static_cast<TextRow*>(row)->shown << " at " << at << " height "
                       << row->height() << ", wanted " << y << " height "
                       << row->sizeHint().height();
            }
            y += row->height() + 3;
        }
        return ::testing::AssertionSuccess();
    }
};

// Each change of the table from the list a..e: the rows of the items that
// stayed alike are the same widgets, the rows show in the items' order, Tab
// walks their controls in that order, and the change is placed in one pass:
// placed when the call returns, every row set where it goes at most once,
// the rows above the change not at all.
TEST(KeyedRows, EveryKindOfChangeKeepsRowsOrderTabOrderAndOnePass) {
    const std::vector<std::string> start{"a", "b", "c", "d", "e"};
    const struct {
        const char* change;
        std::vector<std::string> next;
        std::size_t untouchedAbove;  // rows above the change
    } cases[] = {
        {"insert first", {"z", "a", "b", "c", "d", "e"}, 0},
        {"insert in the middle", {"a", "b", "z", "c", "d", "e"}, 2},
        {"insert last", {"a", "b", "c", "d", "e", "z"}, 5},
        {"remove", {"a", "b", "d", "e"}, 2},
        {"reorder", {"a", "d", "b", "c", "e"}, 1},
        {"reverse", {"e", "d", "c", "b", "a"}, 0},
        {"all new", {"v", "w", "x", "y", "z"}, 0},
        {"height change", {"a", "b", "c|taller|still", "d", "e"}, 2},
        {"text change", {"a", "b", "c2", "d", "e"}, 5},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.change);
        ChangingColumn c;
        c.show(start);
        QCoreApplication::processEvents();
        std::map<std::string, QPointer<QWidget>> before;
        for (int i = 0; i < c.rows->count(); ++i) {
            before[c.row(i)->shown.substr(0, 1)] = c.rows->rowAt(i);
        }
        const std::vector<QWidget*> first(c.rows->shownRows());
        c.counter.moves.clear();
        c.made = 0;

        c.show(one.next);
        // Placed at once, not in passes after the event.
        EXPECT_TRUE(c.stacked());
        std::map<QWidget*, QRect> placed;
        for (QWidget* row : c.rows->shownRows()) {
            placed[row] = row->geometry();
        }
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(c.stacked());
        int fresh = 0;
        for (int i = 0; i < c.rows->count(); ++i) {
            QWidget* row = c.rows->rowAt(i);
            EXPECT_EQ(row->geometry(), placed[row]) << "moved after the call: " << i;
            const std::string key = c.row(i)->shown.substr(0, 1);
            if (before.count(key)) {
                EXPECT_EQ(row, before[key].data()) << "row of " << key << " made again";
            } else {
                ++fresh;
            }
            // A move and a resize at most, whether the row is new or moved.
            EXPECT_LE(c.counter.moves[row], 2) << "row " << i << " set more than once";
        }
        EXPECT_EQ(c.made, fresh);
        for (std::size_t i = 0; i < one.untouchedAbove; ++i) {
            EXPECT_EQ(c.counter.moves[first[i]], 0) << "row " << i << " above the change moved";
        }
        EXPECT_EQ(c.tabbed(), c.shownControls());
    }
}

// The pinned copy: an item shown first in a copy of its row while its own
// row stands aside. Pinning the last of many rows moves none of the others;
// Tab starts at the copy; the focus goes with the item between the copy and
// its own row.
TEST(KeyedRows, APinnedItemShowsFirstInACopyAndTheFocusFollowsIt) {
    ChangingColumn c;
    const std::vector<std::string> start{"a", "b", "c", "d"};
    c.show(start);
    QCoreApplication::processEvents();
    const std::vector<QWidget*> rows(c.rows->shownRows());

    // A new line, pinned: its own row stands aside at the end.
    c.counter.moves.clear();
    c.show({"a", "b", "c", "d", "e"}, 4);
    QCoreApplication::processEvents();
    auto* copy = static_cast<TextRow*>(c.rows->pinnedCopy());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->shown, "e");
    EXPECT_TRUE(c.rows->rowAt(4)->isHidden());
    EXPECT_EQ(c.rows->shownRows().front(), copy);
    EXPECT_TRUE(c.stacked());
    EXPECT_EQ(c.tabbed(), c.shownControls());

    // The focus on the copy's second control; the item changes (still
    // pinned): it stays there. Unpinned: it goes to the same control of the
    // item's own row.
    copy->remove->setFocus(Qt::OtherFocusReason);
    c.show({"a", "b", "c", "d", "e2"}, 4);
    EXPECT_EQ(copy->shown, "e2");
    EXPECT_EQ(QApplication::focusWidget(), copy->remove);
    c.show({"a", "b", "c", "d", "e2"});
    QCoreApplication::processEvents();
    EXPECT_TRUE(copy->isHidden());
    EXPECT_EQ(QApplication::focusWidget(), c.row(4)->remove);
    EXPECT_EQ(c.row(4)->shown, "e2");
    EXPECT_TRUE(c.stacked());

    // A row with the focus pinned (an add merged into its line): the focus
    // goes to the copy, and back to the row when another item is pinned.
    c.row(1)->open->setFocus(Qt::OtherFocusReason);
    c.show({"a", "b2", "c", "d", "e2"}, 1);
    EXPECT_EQ(QApplication::focusWidget(), copy->open);
    EXPECT_EQ(copy->shown, "b2");
    c.show({"a", "b2", "c3", "d", "e2"}, 2);
    EXPECT_EQ(copy->shown, "c3");
    EXPECT_EQ(QApplication::focusWidget(), c.row(1)->open);
    QCoreApplication::processEvents();
    EXPECT_TRUE(c.stacked());
    EXPECT_EQ(c.tabbed(), c.shownControls());
    // The rows were never made again.
    EXPECT_EQ(c.rows->rowAt(0), rows[0]);
    EXPECT_EQ(c.rows->rowAt(3), rows[3]);
}

// A row that grows on its own (a panel opened inside it) moves only the
// rows below it, once the event that changed it is over.
TEST(KeyedRows, ARowThatGrowsByItselfMovesOnlyTheRowsBelow) {
    ChangingColumn c;
    c.show({"a", "b", "c", "d"});
    QCoreApplication::processEvents();
    c.counter.moves.clear();
    c.row(1)->title->setText(QStringLiteral("b\nopened\npanel"));
    // The row lays itself out, then asks the column for room.
    for (int round = 0; round < 2; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(c.stacked());
    EXPECT_EQ(c.counter.moves[c.row(0)], 0);
    EXPECT_EQ(c.counter.moves[c.row(2)], 1);
    EXPECT_EQ(c.counter.moves[c.row(3)], 1);
}

// Rows side by side, and lines of cells with whole-line rows between them.
TEST(KeyedRows, RowsSideBySideAndInLinesOfCells) {
    QWidget window;
    auto* across = new KeyedRows<std::string>([](const std::string& text) {
        auto* button = new QPushButton(QString::fromStdString(text));
        button->setFixedSize(text.size() > 1 ? 80 : 50, 40);
        return button;
    });
    auto* lines = new KeyedRows<std::string>([](const std::string& text) {
        auto* button = new QPushButton(QString::fromStdString(text));
        button->setFixedHeight(40);
        return button;
    });
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(across);
    layout->addWidget(lines);
    layout->addStretch(1);
    across->setFlow({Qt::Horizontal, 5});
    across->setItems({{"a", "a"}, {"b", "bb"}, {"c", "c"}});
    // Lines of three cells sharing the width, whole-line rows between.
    lines->setFlow({Qt::Vertical, 10, 3, false, 6});
    lines->setItems({{"h1", "Ground", true},
                     {"1", "1"},
                     {"2", "2"},
                     {"3", "3"},
                     {"4", "4"},
                     {"h2", "Roof", true},
                     {"5", "5"}});
    window.resize(400, 400);
    window.show();
    QCoreApplication::processEvents();

    const auto x = [&](int i) { return across->rowAt(i)->x(); };
    EXPECT_EQ((std::vector<int>{x(0), x(1), x(2)}), (std::vector<int>{0, 55, 140}));
    EXPECT_EQ(across->sizeHint().width(), 190);

    const auto at = [&](int i) { return lines->rowAt(i)->geometry(); };
    const int w = lines->width();
    EXPECT_EQ(at(0), QRect(0, 0, w, 40));
    EXPECT_EQ(at(1).topLeft(), QPoint(0, 50));
    EXPECT_EQ(at(2).x(), (w - 20) / 3 + 10);
    EXPECT_EQ(at(3).right(), w - 1);
    // A short line's cells share its whole width.
    EXPECT_EQ(at(4), QRect(0, 100, w, 40));
    EXPECT_EQ(at(5).y(), 150 + 6);
    EXPECT_EQ(at(6).topLeft(), QPoint(0, 206));
    EXPECT_EQ(lines->sizeHint().height(), 246);
}

// In a scroll area, a list whose every item is new makes the rows down to
// a screenful below the view at once and the others after the event, a
// few at a time; a view that reaches rows still to be made makes them at
// once. Made late, the rows still come out in order, in the tab order.
TEST(KeyedRows, RowsBelowTheViewAreMadeAfterTheEvent) {
    QWidget window;
    auto* before = new QLineEdit;
    auto* after = new QLineEdit;
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    // (The program passes Tab through a scroll area; here it takes none.)
    area->setFocusPolicy(Qt::NoFocus);
    int made = 0;
    auto* rows = new KeyedRows<std::string>([&made](const std::string& text) {
        ++made;
        auto* row = new QPushButton(QString::fromStdString(text));
        row->setFixedHeight(30);
        return row;
    });
    rows->setSpacing(2);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->addWidget(rows);
    column->addStretch(1);
    area->setWidget(content);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(before);
    layout->addWidget(area);
    layout->addWidget(after);
    window.resize(300, 340);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto list = [](const char* prefix) {
        std::vector<KeyedRows<std::string>::Item> items;
        for (int i = 0; i < 200; ++i) {
            const std::string text = prefix + std::to_string(i);
            items.push_back({text, text});
        }
        return items;
    };
    rows->setItems(list("a"));
    for (int round = 0; round < 100 && rows->filling(); ++round) {
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(rows->filling());

    made = 0;
    rows->setItems(list("b"));
    const int view = area->viewport()->height();
    EXPECT_GE(made * 32, 2 * view);
    EXPECT_LT(made, 60);
    EXPECT_TRUE(rows->filling());
    // The view goes down a few screens: the rows it reaches are made at
    // once, where they go (in the room kept for each till then).
    const int madeFirst = made;
    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(3 * view);
    EXPECT_TRUE(rows->filling());
    EXPECT_GT(made, madeFirst);
    const QWidget* inView = rows->childAt(rows->mapFrom(area->viewport(), QPoint(10, view - 20)));
    ASSERT_NE(inView, nullptr);
    EXPECT_EQ(inView->y() % 32, 0);
    for (int round = 0; round < 100 && rows->filling(); ++round) {
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(rows->filling());
    EXPECT_EQ(made, 200);
    for (int i = 0; i < rows->count(); ++i) {
        ASSERT_EQ(rows->rowAt(i)->geometry(), QRect(0, 32 * i, rows->width(), 30)) << i;
    }
    before->setFocus(Qt::OtherFocusReason);
    for (int i = 0; i < rows->count(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), rows->rowAt(i)) << i;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
}

}  // namespace
}  // namespace lumbrisk
