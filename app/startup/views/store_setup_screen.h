#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "startup/controllers/store_setup_actions.h"

namespace lumbrisk {

class StoreSetupView;

// The first screen on a PC without a store: the store setup view under the
// router's name, with the program's actions (productionSetupActions).
class StoreSetupScreen : public QWidget {
    Q_OBJECT
public:
    StoreSetupScreen(std::shared_ptr<StoreSetupActions> actions, std::function<void()> onComplete,
                     int initialTab = 0, std::optional<std::string> linkedStoreId = std::nullopt,
                     QWidget* parent = nullptr);

    StoreSetupView* view() const { return _view; }

private:
    StoreSetupView* _view;
};

}  // namespace lumbrisk
