#include "startup/store_setup_screen.h"

#include <QVBoxLayout>

#include "startup/production_setup_actions.h"
#include "startup/store_setup_view.h"

namespace lumbrisk {

StoreSetupScreen::StoreSetupScreen(std::function<void()> onComplete, int initialTab,
                                   std::optional<std::string> linkedStoreId, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("storeSetupScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _view = new StoreSetupView(std::move(onComplete), initialTab, std::move(linkedStoreId),
                               productionSetupActions());
    layout->addWidget(_view);
}

}  // namespace lumbrisk
