#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <filesystem>

#include "support/scoped_home.h"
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

}  // namespace
}  // namespace lumbrisk
