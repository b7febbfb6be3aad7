#pragma once

#include <QDialog>
#include <QFrame>
#include <QPointer>

namespace lumbrisk {

// A modal dialog drawn over its window: the window shows dimmed behind a
// card, and a click beside the card closes it with nothing (rejected).
// The card either stands in the middle (`centred`) or rises from the
// bottom edge at 82 % of the window's height with rounded top corners
// (`bottomSheet`). Subclasses fill `card()`.
class ModalSheet : public QDialog {
    Q_OBJECT
public:
    enum class Placement { centred, bottomSheet };

    ModalSheet(Placement placement, QWidget* parent);

    QFrame* card() const { return _card; }
    // Where the card lies, in the dialog's coordinates.
    QRect cardGeometry() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void _placeCard();

    Placement _placement;
    QFrame* _card;
    QPointer<QWidget> _window;
};

}  // namespace lumbrisk
