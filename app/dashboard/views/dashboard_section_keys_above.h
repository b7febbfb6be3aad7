#pragma once

class QMouseEvent;
class QWidget;

namespace lumbrisk {

struct ShellContext;
struct KeyVisit;
class BillingDashboardController;

// Billing Mode's section keys (Ctrl+1 … Ctrl+8 and Alt+1 … Alt+8, exact
// modifiers, main-row digits) on the screens pushed over it: a party list,
// the purchase history, opening stock, the token history and summary. The
// screens above are left one by one as Escape leaves them (asking where
// Escape asks); once the shell shows again the section changes with every
// check of a section change. A screen kept by its question stops the key.
// The shell's own key watch serves the shell while it shows. Lives as long
// as `context.screen`.
void attachSectionKeysAbove(ShellContext& context);

// A section or tool key that may not act while a line of a bill is written
// waits for the write: it is held, with what is typed after it, and acts in
// its order once no line is being written.
void holdUntilLinesWritten(BillingDashboardController& controller, const KeyVisit& visit);
// A tap on the screen while a line is written waits the same way: it lands
// on what it was meant for once the write ends, and the keys typed after it
// wait behind it, so a slot tapped between two scans keeps the second's.
void holdTapUntilLinesWritten(BillingDashboardController& controller, QWidget* window,
                              QMouseEvent* tap);

}  // namespace lumbrisk
