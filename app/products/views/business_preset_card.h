#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QFrame>

class QLabel;
class QPushButton;

namespace lumbrisk {

// The Business Profile card at the top of the Products page: the current
// preset's icon and description over one chip per preset, the current one
// checked. A chip only reports the choice; whether it shows a guide entry
// or changes the preset is the page controller's to decide.
class BusinessPresetCard : public QFrame {
    Q_OBJECT

public:
    BusinessPresetCard(std::string preset, std::function<void(std::string_view preset)> choose,
                       QWidget* parent = nullptr);

    void setPreset(std::string preset);

protected:
    // A focused chip takes Enter as well as Space.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _refresh();

    std::string _preset;
    std::function<void(std::string_view preset)> _choose;
    QLabel* _icon = nullptr;
    QLabel* _description = nullptr;
    std::vector<QPushButton*> _chips;
};

}  // namespace lumbrisk
