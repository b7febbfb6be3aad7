#include "ui/widgets/key_road.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <vector>

namespace lumbrisk {

namespace {

struct RoadEntry {
    KeyStage stage;
    // The owner; for a window's handler also its scope.
    QPointer<QObject> owner;
    // None for the handlers of every window.
    QPointer<QWidget> scope;
    bool everywhere;
    KeyReach reach;
    KeyHandler handler;
};
using RoadEntries = std::vector<std::shared_ptr<RoadEntry>>;

// Whether `window` shows over `below` (a dialog's or menu's opener, or its
// opener's, ...).
bool showsOver(const QWidget* window, const QWidget* below) {
    for (const QWidget* under = window->parentWidget(); under; under = under->parentWidget()) {
        under = under->window();
        if (under == below) {
            return true;
        }
    }
    return false;
}

// Installed once per application: hands each key to the road of the window
// it was typed into. The only application-wide watch of keys.
class KeyRoadEntrance final : public QObject {
public:
    static KeyRoadEntrance& instance() {
        static QPointer<KeyRoadEntrance> entrance;
        if (!entrance) {
            entrance = new KeyRoadEntrance(qApp);
            entrance->setObjectName(QStringLiteral("keyRoadEntrance"));
            qApp->installEventFilter(entrance);
        }
        return *entrance;
    }

    void add(std::shared_ptr<RoadEntry> entry) {
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [](const auto& each) { return !each->owner; }),
                      entries.end());
        // After every handler of the same stage or an earlier one.
        const auto at = std::upper_bound(
            entries.begin(), entries.end(), entry->stage,
            [](KeyStage stage, const auto& other) { return stage < other->stage; });
        entries.insert(at, std::move(entry));
        ++generation;
    }

    RoadEntries entries;
    std::uint64_t generation = 0;
    std::function<std::int64_t()> clock;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
            type != QEvent::ShortcutOverride) {
            return false;
        }
        auto* receiver = qobject_cast<QWidget*>(watched);
        if (!receiver) {
            return false;
        }
        KeyVisit visit{receiver, receiver->window(), static_cast<QKeyEvent*>(event)};
        // A copy: a handler may add or end handlers, or close the window. A
        // screen made on the key's way (a key that finishes drawing one) is
        // asked for it too.
        RoadEntries road = entries;
        std::uint64_t seen = generation;
        std::vector<const RoadEntry*> asked;
        for (std::size_t i = 0; i < road.size(); ++i) {
            const std::shared_ptr<RoadEntry> entry = road[i];
            if (!entry->owner || !_onRoadOf(*entry, visit.window) ||
                std::find(asked.begin(), asked.end(), entry.get()) != asked.end()) {
                continue;
            }
            asked.push_back(entry.get());
            if (entry->handler(visit)) {
                event->accept();
                return true;
            }
            if (generation != seen) {
                seen = generation;
                road = entries;
                i = static_cast<std::size_t>(-1);
            }
        }
        return false;
    }

private:
    using QObject::QObject;

    static bool _onRoadOf(const RoadEntry& entry, const QWidget* window) {
        if (entry.everywhere) {
            return true;
        }
        if (!entry.scope) {
            return false;
        }
        const QWidget* own = entry.scope->window();
        return own == window || (entry.reach == KeyReach::windowAndAbove && showsOver(window, own));
    }
};

}  // namespace

QEvent::Type KeyVisit::type() const {
    return event->type();
}

bool KeyVisit::typedHere() const {
    return receiver->hasFocus() || (receiver->isWindow() && !QApplication::focusWidget());
}

void KeyRoad::add(KeyStage stage, QWidget* scope, KeyHandler handler, KeyReach reach,
                  QObject* owner) {
    KeyRoadEntrance::instance().add(std::make_shared<RoadEntry>(
        RoadEntry{stage, owner ? owner : scope, scope, false, reach, std::move(handler)}));
}

void KeyRoad::addEverywhere(KeyStage stage, QObject* owner, KeyHandler handler) {
    KeyRoadEntrance::instance().add(std::make_shared<RoadEntry>(
        RoadEntry{stage, owner, nullptr, true, KeyReach::window, std::move(handler)}));
}

std::int64_t KeyRoad::nowMs() {
    const KeyRoadEntrance& entrance = KeyRoadEntrance::instance();
    if (entrance.clock) {
        return entrance.clock();
    }
    static const QElapsedTimer steady = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return steady.elapsed();
}

std::int64_t KeyRoad::stampOf(const QKeyEvent& event) {
    // Keys of the window system carry its time; those a program or a test
    // sends carry none.
    return event.timestamp() != 0 ? static_cast<std::int64_t>(event.timestamp()) : nowMs();
}

void KeyRoad::setClockForTesting(std::function<std::int64_t()> clock) {
    KeyRoadEntrance::instance().clock = std::move(clock);
}

}  // namespace lumbrisk
