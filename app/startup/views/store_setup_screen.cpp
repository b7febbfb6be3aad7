/*
 * Wraps a StoreSetupView in a layout without margins so that it fills a screen of its own, handing
 * on the callback, tab, linked store id and actions.
 */
#include "startup/views/store_setup_screen.h"

#include <QVBoxLayout>

#include "startup/views/store_setup_view.h"

namespace lumbrisk {

StoreSetupScreen::StoreSetupScreen(std::shared_ptr<StoreSetupActions> actions,
                                   std::function<void()> onComplete, int initialTab,
                                   std::optional<std::string> linkedStoreId, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("storeSetupScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Created without a parent; addWidget below makes this screen its owner.
    _view = new StoreSetupView(std::move(onComplete), initialTab, std::move(linkedStoreId),
                               std::move(actions));
    layout->addWidget(_view);
}

}  // namespace lumbrisk
