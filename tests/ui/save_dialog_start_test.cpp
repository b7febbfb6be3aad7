#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <filesystem>

#include "support/file_dialogs.h"
#include "support/scoped_home.h"
#include "support/task_runner.h"
#include "ui/widgets/dialogs.h"

namespace lumbrisk {
namespace {

// A fresh home has no documents folder: a save dialog started there would
// offer a name in a folder that does not exist, and saving it would fail.
TEST(SaveDialogStartPath, DocumentsFolderWhenThereIsOneElseHome) {
    QTemporaryDir dir;
    const std::filesystem::path home(dir.path().toStdString());
    testing::ScopedHome scoped(home);
    const QString homePath = QDir(dir.path()).absolutePath();

    EXPECT_EQ(saveDialogStartPath(QStringLiteral("payment_mix.csv")),
              homePath + QStringLiteral("/payment_mix.csv"));

    std::filesystem::create_directories(home / "Documents");
    EXPECT_EQ(saveDialogStartPath(QStringLiteral("payment_mix.csv")),
              homePath + QStringLiteral("/Documents/payment_mix.csv"));
}

// Every file dialog opens in Documents, never in the program's folder, and
// then where the user last chose a file, while that folder is there.
TEST(FileDialogFolder, OpensInDocumentsThenWhereTheUserLastChose) {
    QTemporaryDir dir;
    const std::filesystem::path home(dir.path().toStdString());
    testing::ScopedHome scoped(home);
    std::filesystem::create_directories(home / "Documents");
    std::filesystem::create_directories(home / "exports");
    const QString documents = QDir(dir.path()).absoluteFilePath(QStringLiteral("Documents"));
    const QString exports = QDir(dir.path()).absoluteFilePath(QStringLiteral("exports"));
    const QString catalogue = exports + QStringLiteral("/catalogue.json");
    QFile(catalogue).open(QIODevice::WriteOnly);

    QString openedIn;
    testing::whenFileDialogShown([&](QFileDialog* dialog) {
        openedIn = dialog->directory().absolutePath();
        dialog->reject();
    });
    EXPECT_TRUE(testing::run(askOpenFileName(nullptr, QStringLiteral("Import Products"),
                                             QStringLiteral("JSON (*.json)")))
                    .isEmpty());
    EXPECT_EQ(openedIn, documents);
    EXPECT_NE(openedIn, QDir::currentPath());
    // A cancelled dialog leaves the folder as it was.
    EXPECT_EQ(fileDialogFolder(), documents);

    testing::whenFileDialogShown([&](QFileDialog* dialog) {
        dialog->selectFile(catalogue);
        static_cast<QDialog*>(dialog)->accept();  // public there
    });
    EXPECT_EQ(testing::run(askOpenFileName(nullptr, QStringLiteral("Import Products"),
                                           QStringLiteral("JSON (*.json)"))),
              catalogue);
    EXPECT_EQ(fileDialogFolder(), exports);
    EXPECT_EQ(saveDialogStartPath(QStringLiteral("stock.csv")),
              exports + QStringLiteral("/stock.csv"));

    // A dialog of our own starts there too, and its choice is remembered.
    QFileDialog own;
    startInFileDialogFolder(&own);
    EXPECT_EQ(own.directory().absolutePath(), exports);
    emit own.filesSelected({documents + QStringLiteral("/logo.png")});
    EXPECT_EQ(fileDialogFolder(), documents);

    // A remembered folder that went away: Documents again.
    rememberFileDialogChoice(catalogue);
    std::filesystem::remove_all(home / "exports");
    EXPECT_EQ(fileDialogFolder(), documents);
}

}  // namespace
}  // namespace lumbrisk
