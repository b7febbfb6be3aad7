#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>

class QEvent;
class QWidget;

namespace lumbrisk {

// The nearest control of `page` that takes the keys, measured from `place`
// (a rectangle in the window) where a control stood: a field's keys go to
// the nearest field. `gone` itself is never the answer. Nothing when the
// page has no control in sight.
QWidget* nearestControlThatStays(QWidget* page, const QRect& place, bool field,
                                 const QWidget* gone = nullptr);

// Keeps the keys on a page after a dialog gave them back to `control`: the
// dialog's work (a commit, and every redraw of the page it brings, one
// after another) may still hide or replace the control. Each time the one
// holding the keys goes, they go to the nearest control that stays, which
// is watched in its turn. The watch ends once the user moves the keys on
// from a control that stays, once the page is not the screen's page any
// more, or when the keeper is deleted (the next dialog).
class FocusKeeper final : public QObject {
public:
    // `currentPage` answers the page the screen shows now; `lost` gives the
    // keys somewhere on the page when no control of it is in sight.
    FocusKeeper(QObject* parent, QWidget* page, QWidget* control,
                std::function<QWidget*()> currentPage, std::function<void()> lost);

    QWidget* control() const { return _control; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _watch(QWidget* control);
    void _checkAfterFrame();

    QPointer<QWidget> _page;
    QPointer<QWidget> _control;
    QRect _place;  // where the control stood, in the window
    bool _field = false;
    QMetaObject::Connection _destroyed;
    std::function<QWidget*()> _currentPage;
    std::function<void()> _lost;
};

}  // namespace lumbrisk
