#pragma once

#include <QKeyEvent>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "ui/widgets/key_road.h"

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace lumbrisk {

struct GuideStep {
    // The object name of the control to explain, looked up in the window.
    QString targetKey;
    QString title;
    QString text;
};

// A step-by-step coach mark: darkens the whole window except one control and
// explains it in a card. A click outside the card does not close it; "Done"
// on the last step does, and so does Escape. Enter works as Next / Done.
class GuideOverlay : public QWidget {
    Q_OBJECT
public:
    // Frames between two looks for a control that is not there yet.
    static constexpr int kFrameMillis = 16;
    static constexpr int kMaxRetries = 8;

    GuideOverlay(QWidget* window, std::vector<GuideStep> steps, std::function<void()> onFinish);
    ~GuideOverlay() override;

    // Shows the overlay over `context`'s window; completes once it has closed.
    // Does nothing for an empty step list.
    static QCoro::Task<void> show(QWidget* context, std::vector<GuideStep> steps,
                                  std::function<void()> onFinish = {});

    // Moves `rect` inside `bounds` keeping its size; a rectangle larger than
    // the bounds starts at their left (top) edge.
    static QRect _clampRectToBounds(const QRect& rect, const QSize& bounds);

    // New steps keep the position where they can and look for the target again.
    void setSteps(std::vector<GuideStep> steps);

    int currentIndex() const { return _index; }
    // The explained control's box in overlay coordinates, when found.
    std::optional<QRect> targetRect() const { return _target; }
    // The target, or an 80 by 80 square in the centre when none was found.
    QRect effectiveTarget() const;
    bool cardBelowTarget() const;
    QRect arrowRect() const { return _arrow; }
    QFrame* card() const { return _card; }

    void _next();
    void _back();

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool _takeKey(KeyVisit& visit);
    void _resolveTargetWithRetry(int attempt);
    void _scheduleResolve(int attempt);
    void _showStep();
    void _placeCard();
    void _close();

    std::vector<GuideStep> _steps;
    std::function<void()> _onFinish;
    int _index = 0;
    std::optional<QRect> _target;
    QRect _arrow;
    // The next look for the target (one frame on); restarted by every new
    // look, so a pending retry of an older step stops.
    QTimer* _look = nullptr;
    int _lookAttempt = 0;
    bool _closing = false;
    // The run whose characters the mark held while it shows (the road keeps
    // them), from which of them: a scan's, if an Enter at scanner speed ends
    // them.
    std::uint64_t _heldRun = 0;
    int _heldFrom = -1;
    bool _handingScanOn = false;

    QFrame* _card;
    QLabel* _title;
    QLabel* _text;
    QLabel* _position;
    QPushButton* _backButton;
    QPushButton* _nextButton;
};

}  // namespace lumbrisk
