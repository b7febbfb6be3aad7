// Shows the receipt designer on the current display, for a look at the real
// window: designer_show [bill|estimate|return|kot|gtc|token|summary|stock] [58mm|80mm]
// [element type to add and select] [window width]
#include <QApplication>
#include <QString>
#include <cstdlib>

#include "designer/core/designer_launch_plan.h"
#include "designer/views/print_template_designer_screen.h"
#include "ui/widgets/theme.h"

// Arguments are read by position, so a window width can be given only after a kind, a paper and an
// element type.
int main(int argc, char** argv) {
    using namespace lumbrisk;
    // Has to exist before the theme is applied and before a widget is made. It is also declared
    // before the screen, so it is destroyed after it.
    QApplication app(argc, argv);
    applyTheme(app, true);
    const QString kindName = argc > 1 ? QString::fromUtf8(argv[1]) : QStringLiteral("bill");
    const std::string paper = argc > 2 ? argv[2] : "58mm";
    const std::pair<const char*, DesignTemplateKind> kinds[] = {
        {"bill", DesignTemplateKind::Bill},
        {"estimate", DesignTemplateKind::Estimate},
        {"return", DesignTemplateKind::SalesReturn},
        {"kot", DesignTemplateKind::Kot},
        {"gtc", DesignTemplateKind::Gtc},
        {"token", DesignTemplateKind::TokenReceipt},
        {"summary", DesignTemplateKind::TokenSummary},
        {"stock", DesignTemplateKind::StockReport},
    };
    // Also the result for an unknown name, since the loop then changes nothing.
    DesignTemplateKind kind = DesignTemplateKind::Bill;
    for (const auto& [name, value] : kinds) {
        if (kindName == QString::fromUtf8(name)) {
            kind = value;
        }
    }
    PrintTemplateDesignerScreen screen(
        DesignerLaunchPlan::optionsFor(kind, BillingPrinterSettings::defaults(), paper));
    if (argc > 3) {
        const std::string type = argv[3];
        screen.apply([&type](PrintTemplateDesignerState& state) { state._addElement(type); });
    }
    // Only the width can be chosen, which is enough to see the toolbar wrap in a narrow window;
    // the height stays at 800.
    screen.resize(argc > 4 ? std::atoi(argv[4]) : 1280, 800);
    screen.move(0, 0);
    screen.show();
    return QApplication::exec();
}
