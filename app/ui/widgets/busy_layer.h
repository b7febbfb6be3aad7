#pragma once

#include <QWidget>

class QLabel;

namespace lumbrisk {

// A scrim over the whole of its parent with a card holding a running
// progress bar and a line of text ("busyText"). Hidden until a screen turns
// busy; it follows the parent's size by itself.
class BusyLayer : public QWidget {
    Q_OBJECT
public:
    BusyLayer(const QString& text, QWidget* parent);

    QString text() const;
    void setText(const QString& text);
    // Shown over everything else of the parent while busy, hidden otherwise.
    // It reaches the window's pixels before this returns.
    void setBusy(bool busy);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* _text;
};

}  // namespace lumbrisk
