#pragma once

#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "ui/widgets/key_road.h"

namespace lumbrisk {

struct ShellContext;
class BillingPageController;
class EntryTyping;
class ScanGuard;
struct BillingPagePort;

// The counter's entries for the whole of Billing Mode. The Billing page is
// made anew each time its section is entered; what the cashier entered is
// not the page's: the page controller (the entry, the queue of entries
// waiting for their turn, their questions) and the typing watch live here,
// beside the Billing Mode screen, so an entry still waiting when the
// cashier changes section lands in the slot it was typed for, and its
// question shows over whatever the screen shows then.
class BillingCounter final : public QObject {
    Q_OBJECT

public:
    // The counter of the screen in `context`, made on first use (as the
    // child of `fallbackParent` where there is no screen).
    static BillingCounter& of(ShellContext& context, QObject* fallbackParent);
    ~BillingCounter() override;

    BillingPageController& controller() const { return *_controller; }
    EntryTyping& typing() const { return *_typing; }
    // The page now on screen takes the entry's keys and shows its state.
    void attach(QWidget* page) { _page = page; }
    // Where a question of an entry shows: over the page while it is shown,
    // else over the Billing Mode screen.
    QWidget* dialogParent() const;
    // A scan typed while a dialog shows over the page, or into a field of the
    // page, is the next entry, never an answer.
    ScanGuard& scanGuard() const { return *_scanGuard; }
    // While the screen holds this property true (Billing Mode's own close
    // question), or a dialog does (a question of the counter's entries),
    // scans are guarded on any section: such a scan is an entry of the
    // selected bill.
    static constexpr const char* kGuardsScans = "guardsScans";

private:
    BillingCounter(ShellContext& context, QObject* parent);
    static BillingPagePort _portFor(ShellContext& context, QPointer<BillingCounter> self);
    bool _pageShown() const;
    // Where `widget` is, as the destination table reads places.
    KeyPlace _placeOf(const QWidget* widget) const;
    void _handOn(const std::shared_ptr<const KeyRun>& run, QWidget* typedInto);

    ShellContext& _context;
    EntryTyping* _typing;
    BillingPageController* _controller;
    QPointer<QWidget> _page;
    std::unique_ptr<ScanGuard> _scanGuard;
};

}  // namespace lumbrisk
