/*
 * Drives two ways of sharing as a user would: a text shown in a dialog to copy, and a file saved
 * as a copy through a chooser. Dialogs are found among the shown layers, then clicked, and the
 * outcome is read from the clipboard or the disk. The saving test holds the unfinished task while
 * it answers each dialog, then runs it to its end before reading the target. Its two rounds share
 * one target: the first must leave the old bytes there for the second to replace.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <memory>

#include "support/event_loop.h"
#include "support/scoped_home.h"
#include "support/shown_layers.h"
#include "support/task_runner.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/key_road.h"
#include "ui/widgets/share_sheet.h"

namespace lumbrisk {
namespace {

TEST(ShareSheet, ShowsTheTextCopiesItAndCloses) {
    auto parent = std::make_unique<QWidget>();
    shareText(parent.get(), QStringLiteral("LUMBRISK Bill #4\nTotal: Rs 10"),
              QStringLiteral("Bill #4"));
    auto* dialog = testing::dialogFrom(parent.get(), QStringLiteral("shareTextDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialogAnsweringOver(parent.get()), dialog);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), "Bill #4");
    auto* body = dialog->findChild<QPlainTextEdit*>(QStringLiteral("shareTextBody"));
    EXPECT_EQ(body->toPlainText(), "LUMBRISK Bill #4\nTotal: Rs 10");
    EXPECT_TRUE(body->isReadOnly());

    dialog->findChild<QPushButton*>(QStringLiteral("shareTextCopy"))->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "LUMBRISK Bill #4\nTotal: Rs 10");
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("shareTextCopied"))->text(), "Copied");

    // QPointer turns null when its object is destroyed, so the test can ask about the dialog after
    // the click without touching a dangling pointer.
    QPointer<QDialog> guard(dialog);
    dialog->findChild<QPushButton*>(QStringLiteral("shareTextClose"))->click();
    // A deletion posted with deleteLater waits for an event loop; delivering the DeferredDelete
    // events here lets it happen before the check.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

// Returns the first visible layer of type T in the order shownLayers gives, or null. An empty name
// matches by type alone; the name matters for QDialog, since a file chooser or a message box is a
// QDialog too.
template <typename T>
T* shownWindow(const QString& name = QString()) {
    for (QWidget* top : lumbrisk::testing::shownLayers()) {
        auto* widget = qobject_cast<T*>(top);
        if (widget && widget->isVisible() && (name.isEmpty() || widget->objectName() == name)) {
            return widget;
        }
    }
    return nullptr;
}

// An empty result means either an empty file or one that could not be opened.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT leaves only this helper, so the calling test goes on. The QFile destructor
// closes the file, which flushes the bytes before they are read back.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A save over an existing file asks "Replace file?" drawn in the window,
// which takes the window's keys; Cancel chooses again, Replace writes the
// whole copy.
TEST(ShareFileBySaving, AsksBeforeReplacingInTheWindowWhichGivesItTheKeys) {
    using namespace std::chrono_literals;
    QTemporaryDir dir;
    testing::ScopedHome home(std::filesystem::path(dir.path().toStdString()));
    const QString source = dir.filePath(QStringLiteral("products.json"));
    const QByteArray shared(300000, 'p');
    writeFile(source, shared);
    QDir(dir.path()).mkdir(QStringLiteral("out"));
    const QString target = dir.filePath(QStringLiteral("out/products.json"));
    writeFile(target, "old");

    QWidget window;
    window.resize(600, 400);
    window.show();
    window.activateWindow();
    int keysOnRoad = 0;
    QObject probe;
    KeyRoad::add(
        KeyStage::openingHold, "probe", &window,
        [&keysOnRoad](KeyVisit& visit) {
            keysOnRoad += visit.isPress() && visit.event->key() == Qt::Key_X ? 1 : 0;
            return false;
        },
        KeyReach::window, &probe);
    // Qt's own replace box runs its own loop: answered "No" and noted.
    QStringList ownBoxes;
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [&ownBoxes] {
        if (auto* box = shownWindow<QMessageBox>()) {
            ownBoxes << box->text();
            box->button(QMessageBox::No) ? box->button(QMessageBox::No)->click() : box->reject();
        }
    });
    // A zero interval fires on the passes of whichever event loop runs, a message box's nested one
    // included, so such a box cannot block the test.
    boxes.start(0);
    const auto choose = [](const QString& file) {
        auto* chooser = shownWindow<QFileDialog>();
        if (chooser) {
            chooser->selectFile(file);
            // accept is protected in QFileDialog but public in QDialog; the call is virtual, so
            // the chooser's own accept still runs.
            static_cast<QDialog*>(chooser)->accept();
        }
        return chooser != nullptr;
    };
    const auto question = [] {
        QDialog* asked = nullptr;
        // The predicate assigns as it polls, so a timeout after 5 seconds leaves asked null for
        // the caller to check.
        testing::spinUntil([&] { return (asked = shownWindow<QDialog>("confirmDialog")); }, 5s);
        return asked;
    };
    const std::filesystem::path file(source.toStdString());
    const QString text = QStringLiteral("LUMBRISK billing products backup");

    auto sharing = shareFileBySaving(&window, file, text);
    // choose looks once without spinning the loop, so the chooser must already be up when
    // shareFileBySaving returns.
    ASSERT_TRUE(choose(target));
    QDialog* asked = question();
    EXPECT_TRUE(ownBoxes.isEmpty()) << ownBoxes.join('|').toStdString();
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->windowTitle(), "Replace file?");
    EXPECT_EQ(asked->findChild<QLabel*>("dialogText")->text(),
              target + " already exists. Do you want to replace it?");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(dialogAnsweringOver(&window), asked);
    EXPECT_FALSE(asked->isWindow());
    // A key the window system hands the window goes to the question drawn in
    // it, not to what lies under it.
    QTest::keyClick(window.windowHandle(), Qt::Key_X);
    EXPECT_EQ(keysOnRoad, 0);
    EXPECT_TRUE(asked->isAncestorOf(QApplication::focusWidget()));

    // Cancel: the chooser again, at that file; cancelling it writes nothing.
    asked->findChild<QPushButton*>("cancelButton")->click();
    QFileDialog* again = nullptr;
    ASSERT_TRUE(testing::spinUntil([&] { return (again = shownWindow<QFileDialog>()); }, 5s));
    EXPECT_EQ(again->selectedFiles().value(0), target);
    again->reject();
    // The target is read only after the task has ended, when no write of this round can still be
    // pending.
    testing::run(std::move(sharing));
    EXPECT_EQ(contentOf(target), "old");

    auto replacing = shareFileBySaving(&window, file, text);
    ASSERT_TRUE(choose(target));
    asked = question();
    ASSERT_NE(asked, nullptr);
    asked->findChild<QPushButton*>("confirmButton")->click();
    testing::run(std::move(replacing));
    EXPECT_EQ(contentOf(target), shared);
    EXPECT_TRUE(ownBoxes.isEmpty());
}

}  // namespace
}  // namespace lumbrisk
