#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

namespace lumbrisk {

class StoreSetupView;

// The first screen on a PC without a store: the store setup view with the
// production actions.
class StoreSetupScreen : public QWidget {
    Q_OBJECT
public:
    explicit StoreSetupScreen(std::function<void()> onComplete, int initialTab = 0,
                              std::optional<std::string> linkedStoreId = std::nullopt,
                              QWidget* parent = nullptr);

    StoreSetupView* view() const { return _view; }

private:
    StoreSetupView* _view;
};

}  // namespace lumbrisk
