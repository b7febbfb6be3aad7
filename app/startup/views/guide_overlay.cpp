/*
 * Dims a window except for one control and walks the user through a list of steps, each explained
 * in a card. A change of step first calls _showStep, which fills the card around the last known
 * target; a single-shot timer then looks for the new control, with retries, and places the card
 * again. Hole, card side and arrow all derive from effectiveTarget(), so they move together. Keys
 * arrive through a KeyRoad handler that drives the steps and holds typed characters in case they
 * turn out to be a scan. Closing hides the overlay, queues its deletion and then runs the finish
 * action.
 */
#include "startup/views/guide_overlay.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include "ui/widgets/key_kit.h"
#include "ui/widgets/key_road.h"

#include "async/object_awaiters.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

// The hole reaches 8 pixels past the target and the card starts 12 past it, which leaves 4 pixels
// of shade between them vertically. The 10-pixel arrow spans most of that gap, its tip 2 pixels
// from the target.
constexpr int kHoleMargin = 8;
constexpr int kHoleRadius = 12;
constexpr int kCardGap = 12;
constexpr int kCardMargin = 20;
constexpr int kArrowWidth = 20;
constexpr int kArrowHeight = 10;
constexpr int kFallbackSide = 80;
// Black at 70 % opacity.
constexpr int kShadeAlpha = 179;

// Counts a widget as inside itself, and answers false when either pointer is null. The walk
// follows parentWidget(), so it also crosses from a child window into its parent.
bool isInside(const QWidget* widget, const QWidget* ancestor) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w == ancestor) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Needs a live window and at least one step, because _showStep below indexes the list unchecked;
// show() turns away an empty list before it gets here. The window becomes the parent and so owns
// the overlay.
GuideOverlay::GuideOverlay(QWidget* window, std::vector<GuideStep> steps,
                           std::function<void()> onFinish)
    : QWidget(window), _steps(std::move(steps)), _onFinish(std::move(onFinish)) {
    setObjectName(QStringLiteral("guideOverlay"));
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(window->rect());

    _card = new QFrame(this);
    _card->setObjectName(QStringLiteral("guideCard"));
    auto* shadow = new QGraphicsDropShadowEffect(_card);
    shadow->setBlurRadius(20);
    shadow->setColor(currentTheme().shadow);
    shadow->setOffset(0, 4);
    _card->setGraphicsEffect(shadow);
    auto* layout = new QVBoxLayout(_card);
    layout->setContentsMargins(16, 14, 16, 12);
    _title = new QLabel;
    _title->setObjectName(QStringLiteral("guideTitle"));
    _title->setWordWrap(true);
    _text = new QLabel;
    _text->setObjectName(QStringLiteral("guideText"));
    _text->setWordWrap(true);
    auto* footer = new QHBoxLayout;
    _position = new QLabel;
    _position->setObjectName(QStringLiteral("guidePosition"));
    _backButton = new QPushButton(QStringLiteral("Back"));
    _backButton->setObjectName(QStringLiteral("guideBack"));
    _nextButton = new QPushButton(QStringLiteral("Next"));
    _nextButton->setObjectName(QStringLiteral("guideNext"));
    footer->addWidget(_position, 1);
    footer->addWidget(_backButton);
    footer->addWidget(_nextButton);
    layout->addWidget(_title);
    layout->addWidget(_text);
    layout->addLayout(footer);

    connect(_backButton, &QPushButton::clicked, this, &GuideOverlay::_back);
    connect(_nextButton, &QPushButton::clicked, this, &GuideOverlay::_next);

    // One pending look at a time: a new look replaces the waiting one.
    _look = new QTimer(this);
    _look->setObjectName(QStringLiteral("guideLookTimer"));
    _look->setSingleShot(true);
    _look->setInterval(kFrameMillis);
    connect(_look, &QTimer::timeout, this, [this] {
        if (!_closing) {
            _resolveTargetWithRetry(_lookAttempt);
        }
    });

    window->installEventFilter(this);
    KeyRoad::add(KeyStage::guideOverlay, "guideOverlay", this,
                 [this](KeyVisit& visit) { return _takeKey(visit); });
    // The card is filled and placed before the overlay appears, at the centre fallback since no
    // target is known yet. The first real look waits for the timer, which lets the event loop run
    // before the control's geometry is read.
    _showStep();
    raise();
    QWidget::show();
    _nextButton->setFocus();
    _scheduleResolve(0);
}

GuideOverlay::~GuideOverlay() = default;

QCoro::Task<void> GuideOverlay::show(QWidget* context, std::vector<GuideStep> steps,
                                     std::function<void()> onFinish) {
    if (!context || steps.empty()) {
        co_return;
    }
    // The overlay is not deleted here: _close queues its deletion, or the parent window takes it
    // along. The finish action is called inside _close, ahead of that queued deletion, so it has
    // run by the time an ordinary close completes this task.
    QPointer<GuideOverlay> overlay(
        new GuideOverlay(context->window(), std::move(steps), std::move(onFinish)));
    co_await objectDestroyed(overlay);
}

QRect GuideOverlay::_clampRectToBounds(const QRect& rect, const QSize& bounds) {
    // The outer std::max keeps the upper limit from falling below 0, which std::clamp requires.
    // With bounds 120 wide, a 100-wide rectangle at 50 gets a limit of 20 and moves to 20; a
    // 200-wide one gets a limit of 0 and starts at 0, still 200 wide.
    const int maxLeft = std::clamp(bounds.width() - rect.width(), 0, std::max(bounds.width(), 0));
    const int maxTop = std::clamp(bounds.height() - rect.height(), 0, std::max(bounds.height(), 0));
    const int left = std::clamp(rect.left(), 0, maxLeft);
    const int top = std::clamp(rect.top(), 0, maxTop);
    return QRect(left, top, rect.width(), rect.height());
}

void GuideOverlay::setSteps(std::vector<GuideStep> steps) {
    if (steps.empty()) {
        return;
    }
    _steps = std::move(steps);
    // Keeps the index valid for a shorter list: at index 4, three new steps put it at 2.
    _index = std::min(_index, static_cast<int>(_steps.size()) - 1);
    _showStep();
    _scheduleResolve(0);
}

QRect GuideOverlay::effectiveTarget() const {
    if (_target) {
        return *_target;
    }
    return QRect((width() - kFallbackSide) / 2, (height() - kFallbackSide) / 2, kFallbackSide,
                 kFallbackSide);
}

// Decides the card's side for both _placeCard and paintEvent, so that the arrow is drawn pointing
// the way it was placed. In a 600-pixel overlay the limit is 330: a target centred at 300, as the
// fallback square is, gets its card below, one centred at 400 gets it above.
bool GuideOverlay::cardBelowTarget() const {
    const QRect target = effectiveTarget();
    const double centreY = target.top() + target.height() / 2.0;
    return centreY < 0.55 * height();
}

void GuideOverlay::_next() {
    if (_closing) {
        return;
    }
    if (_index + 1 < static_cast<int>(_steps.size())) {
        ++_index;
        _showStep();
        _scheduleResolve(0);
        return;
    }
    _close();
}

void GuideOverlay::_back() {
    if (_closing || _index == 0) {
        return;
    }
    --_index;
    _showStep();
    _scheduleResolve(0);
}

void GuideOverlay::_close() {
    // Set first, because the object lives on until the event loop deletes it: from here on _next,
    // _back, _takeKey and the look timer's slot do nothing more, so the overlay closes once.
    _closing = true;
    _look->stop();
    hide();
    emit closed();
    deleteLater();
    // The finish action runs once the overlay is off the screen.
    if (_onFinish) {
        // Moved into a local so that the function stays alive even if running it destroys the
        // overlay. Its exceptions stop here, as they must not pass through the Qt event handling
        // that led to this call.
        const std::function<void()> finish = std::move(_onFinish);
        _onFinish = nullptr;
        try {
            finish();
        } catch (...) {
        }
    }
}

void GuideOverlay::_scheduleResolve(int attempt) {
    _lookAttempt = attempt;
    _look->start();
}

// Looks for the current step's control once and either places the card on it or schedules another
// look. Attempts run from 0 to kMaxRetries, which makes nine looks 16 ms apart, roughly 144 ms,
// before the centre fallback is used. Until then _target still holds the previous step's
// rectangle.
void GuideOverlay::_resolveTargetWithRetry(int attempt) {
    QWidget* window = parentWidget();
    QWidget* target = nullptr;
    const QString& key = _steps[static_cast<std::size_t>(_index)].targetKey;
    if (window && !key.isEmpty()) {
        for (QWidget* candidate : window->findChildren<QWidget*>(key)) {
            // Several widgets may share the object name, for instance on pages that are hidden, so
            // the first visible one wins. The overlay is a child of the same window, so its own
            // widgets turn up in this search and have to be skipped.
            if (candidate->isVisible() && !isInside(candidate, this)) {
                target = candidate;
                break;
            }
        }
    }
    // A control without a size has not been laid out yet, and is retried just like a missing one.
    const bool laidOut = target && !target->size().isEmpty() && !size().isEmpty();
    if (!laidOut) {
        if (attempt < kMaxRetries) {
            _scheduleResolve(attempt + 1);
        } else {
            _target.reset();
            _placeCard();
        }
        return;
    }
    // Goes through the window's coordinates because the target and the overlay are separate
    // branches below it; neither is the other's ancestor.
    const QPoint origin = mapFrom(window, target->mapTo(window, QPoint(0, 0)));
    _target = _clampRectToBounds(QRect(origin, target->size()), size());
    _placeCard();
}

void GuideOverlay::_showStep() {
    const GuideStep& step = _steps[static_cast<std::size_t>(_index)];
    const int count = static_cast<int>(_steps.size());
    _title->setText(step.title);
    _text->setText(step.text);
    _position->setText(QStringLiteral("%1 / %2").arg(_index + 1).arg(count));
    _backButton->setEnabled(_index > 0);
    _nextButton->setText(_index + 1 < count ? QStringLiteral("Next") : QStringLiteral("Done"));
    _placeCard();
}

void GuideOverlay::_placeCard() {
    const QRect target = effectiveTarget();
    // The width is settled first, since the word-wrapped labels make the card's height depend on
    // it.
    const int cardWidth = std::max(width() - 2 * kCardMargin, 0);
    const int cardHeight = _card->layout()->hasHeightForWidth()
                               ? _card->layout()->totalHeightForWidth(cardWidth)
                               : _card->sizeHint().height();
    // The arrow follows the target's centre across the card.
    const double centreX = target.left() + target.width() / 2.0;
    // Maps the target's centre to -1 at the left edge and 1 at the right, limited to 0.9 so the
    // arrow stays off the card's rounded ends. In a 400-pixel overlay the card is 360 wide; a
    // target centred at 320 gives 0.6, so the arrow lies 0.8 * 340 = 272 into the card, at 292.
    const double alignment =
        width() > 0 ? std::clamp(centreX / width() * 2.0 - 1.0, -0.9, 0.9) : 0.0;
    const int arrowLeft =
        kCardMargin +
        static_cast<int>(std::lround((alignment + 1.0) / 2.0 * (cardWidth - kArrowWidth)));
    if (cardBelowTarget()) {
        const int cardTop = target.top() + target.height() + kCardGap;
        _card->setGeometry(kCardMargin, cardTop, cardWidth, cardHeight);
        _arrow = QRect(arrowLeft, cardTop - kArrowHeight, kArrowWidth, kArrowHeight);
    } else {
        const int cardBottom = target.top() - kCardGap;
        _card->setGeometry(kCardMargin, cardBottom - cardHeight, cardWidth, cardHeight);
        _arrow = QRect(arrowLeft, cardBottom, kArrowWidth, kArrowHeight);
    }
    update();
}

void GuideOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shade;
    // With the odd-even rule the area covered by both the full rectangle and the rounded one stays
    // unfilled, and that is the hole.
    shade.setFillRule(Qt::OddEvenFill);
    shade.addRect(rect());
    const QRect hole =
        effectiveTarget().adjusted(-kHoleMargin, -kHoleMargin, kHoleMargin, kHoleMargin);
    shade.addRoundedRect(hole, kHoleRadius, kHoleRadius);
    QColor dim = currentTheme().guideShade;
    dim.setAlpha(kShadeAlpha);
    painter.fillPath(shade, dim);

    QPainterPath arrow;
    if (cardBelowTarget()) {
        // QRect::bottom() and right() name the last pixel inside, so the + 1 takes the arrow's
        // base flush to the card's edge.
        arrow.moveTo(_arrow.left(), _arrow.bottom() + 1);
        arrow.lineTo(_arrow.center().x() + 0.5, _arrow.top());
        arrow.lineTo(_arrow.right() + 1, _arrow.bottom() + 1);
    } else {
        arrow.moveTo(_arrow.left(), _arrow.top());
        arrow.lineTo(_arrow.center().x() + 0.5, _arrow.bottom() + 1);
        arrow.lineTo(_arrow.right() + 1, _arrow.top());
    }
    arrow.closeSubpath();
    painter.fillPath(arrow, currentTheme().guideCard);
}

// Answers true to consume a key and false to let it travel on. The order of the checks matters:
// text is held first, then an Enter is tested as the end of a scan, and what remains is treated as
// a command to the overlay.
bool GuideOverlay::_takeKey(KeyVisit& visit) {
    // Modal for the keyboard too: keys meant for the screen below are dropped.
    if (_closing) {
        return false;
    }
    QWidget* widget = visit.receiver;
    // Set while a scan is being re-sent, so that its keys are not held a second time if they come
    // through here again.
    if (_handingScanOn) {
        return false;
    }
    // A scan is never the mark's: its characters are held, and with the
    // Enter that ends them they go where they were typed (the counter's
    // product field); a person's typing, and a short word typed fast, stay
    // the mark's.
    const KeyRun* run = visit.reading.runSoFar.get();
    if (visit.isPress() && visit.firstStop && visit.reading.text) {
        if (run && !run->secret() && run->id() != _heldRun) {
            // _heldFrom is this character's index in its run, which may have begun before the
            // overlay held any of it. If two characters went by earlier and this is the third, it
            // is 2, and handing on starts there without repeating the first two.
            _heldRun = run->id();
            _heldFrom = static_cast<int>(run->text().size()) - 1;
        }
        return true;
    }
    if (visit.isPress() && visit.firstStop && isPlainEnter(*visit.event) &&
        visit.reading.endsScan() && run && run->id() == _heldRun && _heldFrom >= 0) {
        // The mark is no field: a run is a scan when it is as long as a
        // barcode.
        KeyReading onMark = visit.reading;
        onMark.target = KeyTarget::other;
        if (destinationOf(onMark, KeyWhere{KeyPlace::overPage}) == KeyDestination::nextEntry) {
            // The shared pointer keeps the run alive while its keys are sent, and resetting
            // _heldFrom means the same characters cannot be handed on twice.
            const std::shared_ptr<const KeyRun> held = visit.reading.runSoFar;
            const int from = std::exchange(_heldFrom, -1);
            QPointer<GuideOverlay> self(this);
            _handingScanOn = true;
            // The focus is read anew for each key, since handling one key may move it. Any of them
            // may also destroy the overlay, which is why self is checked before the flag is
            // cleared.
            const auto send = [widget](const QKeyEvent& key, const KeyReading& reading) {
                QWidget* target =
                    QApplication::focusWidget() ? QApplication::focusWidget() : widget;
                KeyRoad::send(target, key, reading);
            };
            for (std::size_t i = static_cast<std::size_t>(from); i < held->keys().size(); ++i) {
                send(*held->keys()[i].event, held->keys()[i].reading);
            }
            send(*visit.event, visit.reading);
            if (self) {
                _handingScanOn = false;
            }
            return true;
        }
    }
    // Any other real key ends the hold. Modifiers are exempt because Shift may be pressed between
    // the characters of one run.
    if (visit.isPress() && visit.firstStop && !isModifierKey(visit.event->key())) {
        _heldFrom = -1;
        _heldRun = 0;
    }
    // Enter goes on (the last step closes), or takes the card's button that
    // has the focus; Escape closes: the mark never stands between a cashier
    // and the keyboard.
    if (visit.isPress()) {
        switch (visit.event->key()) {
            case Qt::Key_Escape:
                _close();
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (widget == _backButton && _backButton->isEnabled()) {
                    _back();
                } else {
                    _next();
                }
                return true;
            default:
                break;
        }
    }
    // Keys for the card's own widgets, such as Tab between its buttons, go on; everything else is
    // swallowed.
    return !isInside(widget, this);
}

bool GuideOverlay::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the resize before the window itself handles it, so its children may still be
    // in their old places. The card is therefore placed with the old target now and the control is
    // looked up again a frame later. Returning false leaves the event to the window.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        _placeCard();
        if (!_closing) {
            _scheduleResolve(0);
        }
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace lumbrisk
