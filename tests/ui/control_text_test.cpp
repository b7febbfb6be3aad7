#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QKeySequence>
#include <QPushButton>
#include <QToolButton>
#include <functional>
#include <vector>

#include "support/control_texts.h"
#include "ui/widgets/control_text.h"

namespace lumbrisk {
namespace {

// Sets `text` on a fresh control of that kind through the helper and reads
// it back.
template <typename Control>
QString setAndRead(const QString& text) {
    Control control;
    setControlText(&control, text);
    return control.text();
}

// Set through the helper, a text shows every "&" it holds and marks no
// mnemonic, on every kind of control; set as it is, it would lose them.
TEST(ControlText, EveryAmpersandShowsOnEveryKindOfControl) {
    const QString texts[] = {QStringLiteral("Verify & permanently delete"),
                             QStringLiteral("Terms & Conditions"), QStringLiteral("Salt &Pepper"),
                             QStringLiteral("A && B &"), QStringLiteral("No ampersand")};
    struct Control {
        const char* what;
        std::function<QString(const QString&)> setThenRead;
    };
    const std::vector<Control> controls = {
        {"push button", setAndRead<QPushButton>},
        {"tool button", setAndRead<QToolButton>},
        {"check box", setAndRead<QCheckBox>},
        {"menu item", setAndRead<QAction>},
        {"built with the text", [](const QString& text) { return controlText(text); }},
    };
    for (const Control& control : controls) {
        for (const QString& text : texts) {
            SCOPED_TRACE(std::string(control.what) + ": " + text.toStdString());
            const QString set = control.setThenRead(text);
            EXPECT_FALSE(testing::losesAnAmpersand(set));
            EXPECT_TRUE(QKeySequence::mnemonic(set).isEmpty());
            // What the user reads is the text given.
            EXPECT_EQ(QString(set).replace(QStringLiteral("&&"), QStringLiteral("&")), text);
        }
    }
    EXPECT_TRUE(testing::losesAnAmpersand(QStringLiteral("Verify & permanently delete")));
}

}  // namespace
}  // namespace lumbrisk
