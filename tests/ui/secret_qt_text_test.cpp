// A typed secret crossing the Qt boundary: its UTF-16 storage is overwritten
// in place, for every QString sharing it.
#include "ui/base/secret_qt_text.h"

#include <gtest/gtest.h>

#include <QString>
#include <algorithm>

namespace lumbrisk {
namespace {

bool zeros(const ushort* data, qsizetype size) {
    return std::all_of(data, data + size, [](ushort c) { return c == 0; });
}

TEST(SecretQtTextTest, AWipeOverwritesTheStorageEveryCopyShares) {
    QString field = QString::fromLatin1("80357146");
    QString handed = field;  // shares the field's storage, as a field's text() does
    wipeSecret(handed);
    EXPECT_TRUE(handed.isEmpty());
    ASSERT_EQ(field.size(), 8);
    EXPECT_TRUE(zeros(field.utf16(), field.size()));

    // Characters cut off its front stay in the block before the text.
    QString cut = QString::fromLatin1("0123456789");
    const ushort* block = cut.utf16();
    cut.remove(0, 4);
    const QString keeps = cut;
    wipeSecret(cut);
    EXPECT_TRUE(zeros(block, 10));

    // A literal's storage is read-only: let go, never written.
    QString literal = QStringLiteral("2468");
    wipeSecret(literal);
    EXPECT_TRUE(literal.isEmpty());
    EXPECT_EQ(QStringLiteral("2468").toStdString(), "2468");

    EXPECT_EQ(secretUtf8(QString::fromUtf8("p\u00e4ss w\u00f6rd")), "p\u00e4ss w\u00f6rd");
}

}  // namespace
}  // namespace lumbrisk
