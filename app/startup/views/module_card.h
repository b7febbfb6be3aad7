#pragma once

#include <QFrame>
#include <QString>
#include <functional>
#include <optional>

class QKeyEvent;
class QMouseEvent;

namespace lumbrisk {

// One large mode card; without an action it is disabled. `accent` names the
// theme's accent ("token" or "billing"). The card takes the keyboard focus
// (shown by the theme) and opens with a click, Enter or Space; the arrow
// keys move to the card before or after it.
class ModuleCard : public QFrame {
    Q_OBJECT
public:
    ModuleCard(const QString& icon, const QString& title, const QString& description,
               const std::optional<QString>& badge, const QString& accent,
               std::function<void()> action, QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _trigger();
    ModuleCard* _neighbour(bool forward) const;

    std::function<void()> _action;
};

}  // namespace lumbrisk
