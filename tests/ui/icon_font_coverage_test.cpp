#include <gtest/gtest.h>

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QGlyphRun>
#include <QTextLayout>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace lumbrisk {
namespace {

// The non-ASCII code points written in the string and character literals of
// a C++ source, raw or as \u / \U escapes. Comments are skipped.
std::set<char32_t> literalCodePoints(const QString& source) {
    std::set<char32_t> found;
    const std::u32string text = source.toStdU32String();
    const std::size_t n = text.size();
    const auto hexValue = [&](std::size_t from, int digits) -> std::optional<char32_t> {
        if (from + static_cast<std::size_t>(digits) > n) {
            return std::nullopt;
        }
        char32_t value = 0;
        for (int k = 0; k < digits; ++k) {
            const char32_t c = text[from + static_cast<std::size_t>(k)];
            const int digit = c >= U'0' && c <= U'9'   ? static_cast<int>(c - U'0')
                              : c >= U'a' && c <= U'f' ? static_cast<int>(c - U'a' + 10)
                              : c >= U'A' && c <= U'F' ? static_cast<int>(c - U'A' + 10)
                                                       : -1;
            if (digit < 0) {
                return std::nullopt;
            }
            value = value * 16 + static_cast<char32_t>(digit);
        }
        return value;
    };
    std::size_t i = 0;
    while (i < n) {
        const char32_t c = text[i];
        if (c == U'/' && i + 1 < n && text[i + 1] == U'/') {
            while (i < n && text[i] != U'\n') {
                ++i;
            }
        } else if (c == U'/' && i + 1 < n && text[i + 1] == U'*') {
            const std::size_t end = text.find(U"*/", i + 2);
            i = end == std::u32string::npos ? n : end + 2;
        } else if (c == U'R' && i + 1 < n && text[i + 1] == U'"') {
            const std::size_t open = text.find(U'(', i + 2);
            if (open == std::u32string::npos) {
                break;
            }
            const std::u32string close = U")" + text.substr(i + 2, open - (i + 2)) + U"\"";
            const std::size_t end = text.find(close, open + 1);
            const std::size_t stop = end == std::u32string::npos ? n : end;
            for (std::size_t k = open + 1; k < stop; ++k) {
                if (text[k] >= 0x80) {
                    found.insert(text[k]);
                }
            }
            i = stop == n ? n : stop + close.size();
        } else if (c == U'"' || c == U'\'') {
            const char32_t quote = c;
            ++i;
            while (i < n && text[i] != quote && text[i] != U'\n') {
                if (text[i] == U'\\' && i + 1 < n) {
                    const char32_t kind = text[i + 1];
                    const int digits = kind == U'u' ? 4 : kind == U'U' ? 8 : 0;
                    if (digits > 0) {
                        if (const auto value = hexValue(i + 2, digits); value && *value >= 0x80) {
                            found.insert(*value);
                        }
                        i += 2 + static_cast<std::size_t>(digits);
                        continue;
                    }
                    i += 2;
                    continue;
                }
                if (text[i] >= 0x80) {
                    found.insert(text[i]);
                }
                ++i;
            }
            ++i;
        } else {
            ++i;
        }
    }
    return found;
}

QString codePointName(char32_t cp) {
    return QStringLiteral("U+%1 %2")
        .arg(static_cast<uint>(cp), 4, 16, QLatin1Char('0'))
        .toUpper()
        .arg(QString::fromUcs4(&cp, 1));
}

// How the program draws `cp`: the glyphs of the runs Qt lays out with the
// application font and its fallbacks. Glyph 0 is the empty box.
bool drawnWithARealGlyph(char32_t cp) {
    QTextLayout layout(QString::fromUcs4(&cp, 1), QApplication::font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.isEmpty()) {
        return false;
    }
    for (const QGlyphRun& run : runs) {
        for (const quint32 glyph : run.glyphIndexes()) {
            if (glyph == 0) {
                return false;
            }
        }
    }
    return true;
}

TEST(IconFontCoverage, TheLiteralScanFindsEscapesAndRawTextButNotComments) {
    const QString source = QString::fromUtf8(
        "// ✗ a comment\n"
        "auto a = QStringLiteral(\"\\u25A6 \\U0001F5D3 Rs\");\n"
        "auto b = \"\\u201Cquoted\\u201D\"; /* ☺ */\n"
        "auto c = R\"x(⌂ \")x\"; auto d = '•';\n");
    EXPECT_EQ(literalCodePoints(source),
              (std::set<char32_t>{0x25A6, 0x1F5D3, 0x201C, 0x201D, 0x2302, 0x2022}));
}

// Every icon and sign the screens write (arrows, marks, symbols, emoji) is
// drawn from a font installed with the program's packages, never as an
// empty box.
TEST(IconFontCoverage, EveryCodePointInTheProgramsTextsHasAGlyph) {
    std::map<char32_t, QString> uses;
    QDirIterator files(QStringLiteral(LUMBRISK_SOURCE_DIR "/app"),
                       {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        for (const char32_t cp : literalCodePoints(QString::fromUtf8(file.readAll()))) {
            uses.emplace(cp, path.mid(path.indexOf(QStringLiteral("/app/")) + 1));
        }
    }
    ASSERT_GT(uses.size(), 20u);  // the scan really read the sources
    for (const auto& [cp, where] : uses) {
        // Printer bytes and invisible marks are no drawn text.
        if (cp < 0xA0 || (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0x200B || cp == 0xFEFF) {
            continue;
        }
        EXPECT_TRUE(drawnWithARealGlyph(cp))
            << codePointName(cp).toStdString() << " in " << where.toStdString()
            << " has no glyph in any installed font";
    }
}

}  // namespace
}  // namespace lumbrisk
