#pragma once

class QDialog;
class QWidget;

namespace lumbrisk {

// The one way a dialog is shown over a window: without Qt blocking that
// window for it. The window system hands the keys to a new dialog only a
// moment after it shows, and a key it sends to the window meanwhile (a scan
// already running as F9 is pressed, or keys typed after a click on the
// window gave the keys back) would be thrown away by Qt's modal block before
// anything sees it. The road's question stage hands such a key to the
// dialog as typed there instead, so it goes where any key typed there goes.
// The rest of a modal dialog holds: taps, the wheel and the pointer on the
// window under it do nothing while it shows, messages go over it and a
// dialog it opens is its child (dialogAnsweringOver), the keys go back to
// its opener as it closes (the screen's own watch). A dialog without a
// parent is shown over the active window, as its child; only with no
// window at all is it application-modal. A file dialog is Qt's own, not the
// platform's (which would block the window).
void showKeepingKeys(QDialog* dialog);

// The dialog answering over `window` now, if any: the top one of a chain of
// dialogs shown keeping its keys, or a modal one. What a modal dialog would
// be asked about: a message goes over it, a dialog opened now is its child,
// the focus of the window under it is not touched.
QWidget* dialogAnsweringOver(const QWidget* window);

}  // namespace lumbrisk
