/*
 * Supplies the dashboard's shared messages, dialogs, small cards and colours. Overlay messages use
 * one banner and one timer for the whole application, so a new message replaces the one on show.
 * The dialogs are coroutines that build a self-deleting QDialog, show it and await its end, so
 * anything needed afterwards is copied out before the dialog goes. Confirmations share
 * askWithButton, and the billing date filter goes through pickDate. dashboardStyleSheet fills the
 * colours of desktopColors into a template whose selectors rely on the object names set on the
 * widgets.
 */
#include "dashboard/kit/dashboard_kit.h"

#include <QCalendarWidget>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/timestamp.h"
#include "ui/widgets/control_text.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/ringed_calendar.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

namespace {

// The banner of the overlay message: pinned across the top of its window,
// following the window's width, transparent to the mouse.
class OverlayBanner final : public QFrame {
public:
    // The banner is in no layout of its window, so it places itself. Filtering the window's events
    // is how it learns of a new width.
    OverlayBanner(QWidget* window, const QString& text) : QFrame(window) {
        setObjectName(QStringLiteral("overlayMessage"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_StyledBackground);
        // The same dark card in both appearances, over whatever screen.
        setStyleSheet(QStringLiteral(
            "QFrame#overlayMessage { background: #1F2933; border-radius: 10px; margin: 8px; }"
            "QFrame#overlayMessage QLabel { color: #FFFFFF; background: transparent; }"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        auto* icon = new QLabel(QStringLiteral("\u24D8"));
        icon->setObjectName(QStringLiteral("overlayMessageIcon"));
        auto* label = new QLabel(text);
        label->setObjectName(QStringLiteral("overlayMessageText"));
        label->setWordWrap(true);
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addWidget(label, 1);
        window->installEventFilter(this);
        _place();
    }

    // Lays itself out again over its parent, after a move to another window.
    void rehome() {
        // The filter has to go onto the new parent, or the banner would stop following the width.
        // Events still arriving from the former window fail the parent test in eventFilter.
        parentWidget()->installEventFilter(this);
        move(0, 0);
        _place();
    }

    // Fades in while sliding down 10 pixels into place.
    void enter() {
        // The opacity is set to 0 on the effect itself because the fade has no start value:
        // QPropertyAnimation then begins at the property's current value. The slide relies on the
        // same rule through the move below.
        auto* effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(0);
        setGraphicsEffect(effect);
        // Read before the move, so the slide ends where _place put the banner: with a target of y
        // 0 it starts at -10 and comes down to 0.
        const QPoint target = pos();
        move(target.x(), target.y() - 10);
        auto* group = new QParallelAnimationGroup(this);
        auto* fade = new QPropertyAnimation(effect, "opacity", group);
        fade->setDuration(160);
        fade->setEndValue(1.0);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        auto* slide = new QPropertyAnimation(this, "pos", group);
        slide->setDuration(160);
        slide->setEndValue(target);
        slide->setEasingCurve(QEasingCurve::OutCubic);
        // Both animations are children of the group, so deleting the group when it stops removes
        // them too. The effect belongs to the banner and stays.
        group->start(QAbstractAnimation::DeleteWhenStopped);
    }

protected:
    // Reacts only to a resize of the current parent, then passes the event to the base class, so
    // the window still handles it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) {
            _place();
        }
        return QFrame::eventFilter(watched, event);
    }

private:
    void _place() {
        const int width = parentWidget()->width();
        // The width is fixed before adjustSize, so the height is worked out for the message
        // wrapped at this very width.
        setFixedWidth(width);
        adjustSize();
        // A negative y means the banner is still sliding in, and it is kept so that a resize does
        // not make the banner jump: -6 stays -6, while 4 goes back to 0.
        move(0, y() > 0 ? 0 : y());
    }
};

// One message at a time for the whole application.
QPointer<OverlayBanner>& currentBanner() {
    // The banner can be deleted along with its window. QPointer then turns null by itself, so
    // callers test for null and do not meet a dangling pointer.
    static QPointer<OverlayBanner> banner;
    return banner;
}

// A one-line strip that acts as a button and shortens its sentence to the width it gets. A QFrame
// has no click signal, so the tap is recognised in mouseReleaseEvent.
class GuideModeBanner final : public QFrame {
public:
    explicit GuideModeBanner(std::function<void()> onTap) : _onTap(std::move(onTap)) {
        setObjectName(QStringLiteral("guideModeBanner"));
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 6, 12, 6);
        auto* icon = new QLabel(QStringLiteral("?"));
        icon->setObjectName(QStringLiteral("guideModeBannerIcon"));
        _text = new QLabel;
        _text->setObjectName(QStringLiteral("guideModeBannerText"));
        _text->setMinimumWidth(0);
        // Ignoring the width hint lets the banner become narrower than its sentence. It also keeps
        // the texts set in resizeEvent, each with a different hint, from influencing the width
        // again.
        _text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(icon);
        row->addWidget(_text, 1);
        _text->setText(kText);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QFrame::mouseReleaseEvent(event);
        // A tap counts only if the cursor is still over the banner on release, so pressing and
        // then dragging away cancels it. The callback may be empty.
        if (_onTap && rect().contains(mapFromGlobal(QCursor::pos()))) {
            _onTap();
        }
    }
    void resizeEvent(QResizeEvent* event) override {
        QFrame::resizeEvent(event);
        // Shortens from the full sentence and not from the text on show, so the words come back
        // when the banner widens.
        _text->setText(_text->fontMetrics().elidedText(kText, Qt::ElideRight, _text->width()));
    }

private:
    static inline const QString kText =
        QStringLiteral("Guide Mode ON - tap buttons to learn, not execute.");
    std::function<void()> _onTap;
    QLabel* _text = nullptr;
};

// The timer is a child of its banner and dies with it; the QPointer then reads as null.
QPointer<QTimer>& currentTimer() {
    static QPointer<QTimer> timer;
    return timer;
}

// The hex form carries no alpha, so a translucent colour needs the rgba form. Qt style sheets
// accept alpha there as 0..255, which is what alpha() returns.
QString colourText(const QColor& colour) {
    if (colour.alpha() == 255) {
        return colour.name(QColor::HexRgb);
    }
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

}  // namespace

// Takes away the message on show, if there is one, and then puts up the new one with its own
// timer. Blank text or a null context returns before that, so the current message stays.
void showOverlayMessage(QWidget* context, const QString& text) {
    const QString message = text.trimmed();
    if (message.isEmpty() || !context) {
        return;
    }
    // Stopped at once because deleteLater waits for the event loop, and the old timer should not
    // fire in the meantime.
    if (QTimer* timer = currentTimer()) {
        timer->stop();
        timer->deleteLater();
    }
    if (OverlayBanner* shown = currentBanner()) {
        // Hidden right away for the same reason: until the deferred deletion runs, the old banner
        // would still be drawn together with the new one.
        shown->hide();
        shown->deleteLater();
        currentBanner() = nullptr;
    }
    QWidget* window = messageWindowFor(context);
    auto* banner = new OverlayBanner(window, message);
    banner->show();
    // The banner overlaps the window's other children, so it has to be on top of them to be seen.
    banner->raise();
    banner->enter();
    keepMessageWhenDialogCloses(banner, layerOf(context), [banner] { banner->rehome(); });
    currentBanner() = banner;
    // As a child of the banner the timer cannot outlive it, so the raw banner pointer in the
    // timeout handler is valid whenever the handler runs.
    auto* timer = new QTimer(banner);
    timer->setObjectName(QStringLiteral("overlayMessageTimer"));
    timer->setSingleShot(true);
    // A coarse timer may fire up to 5% early; a message gets its full time.
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, banner, [banner] {
        banner->hide();
        banner->deleteLater();
        // Clears the shared pointer only while it still refers to this banner, so that a message
        // which has taken its place is not forgotten.
        if (currentBanner() == banner) {
            currentBanner() = nullptr;
        }
    });
    timer->start(kOverlayMessageMs);
    currentTimer() = timer;
}

// Null when no message was shown, and also when the banner exists but is not visible, for instance
// while its window is hidden.
QWidget* currentOverlayMessage() {
    OverlayBanner* banner = currentBanner();
    return banner && banner->isVisible() ? banner : nullptr;
}

// Builds the sheet, sets it against the bottom edge of the window and resumes when it is closed.
// info is taken by value, so the coroutine owns its texts. A null context ends it at once.
QCoro::Task<void> showGuideInfoSheet(QWidget* context, GuideInfo info) {
    if (!context) {
        co_return;
    }
    QWidget* window = context->window();
    // Parented to the context, so the dashboard's style reaches it.
    auto* sheet = new QDialog(context);
    sheet->setObjectName(QStringLiteral("guideSheet"));
    // The sheet frees itself on closing, so nothing after the final await may touch it or its
    // children.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(QString::fromStdString(info.title));
    auto* outer = new QVBoxLayout(sheet);
    auto* handle = new QFrame;
    handle->setObjectName(QStringLiteral("guideSheetHandle"));
    handle->setFixedSize(40, 4);
    outer->addWidget(handle, 0, Qt::AlignHCenter);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* heading = new QHBoxLayout;
    auto* icon = new QLabel(QStringLiteral("?"));
    icon->setObjectName(QStringLiteral("guideSheetIcon"));
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(QString::fromStdString(info.title));
    title->setObjectName(QStringLiteral("guideSheetTitle"));
    title->setWordWrap(true);
    auto* purpose = new QLabel(QString::fromStdString(info.purpose));
    purpose->setObjectName(QStringLiteral("guideSheetPurpose"));
    purpose->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(purpose);
    heading->addWidget(icon, 0, Qt::AlignTop);
    heading->addLayout(texts, 1);
    column->addLayout(heading);
    for (const std::string& point : info.points) {
        auto* row = new QHBoxLayout;
        auto* check = new QLabel(QStringLiteral("\u2714"));
        check->setObjectName(QStringLiteral("guideSheetCheck"));
        auto* text = new QLabel(QString::fromStdString(point));
        text->setObjectName(QStringLiteral("guideSheetPoint"));
        text->setWordWrap(true);
        row->addWidget(check, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        column->addLayout(row);
    }
    column->addStretch();
    scroll->setWidget(content);
    // Only the scroll area stretches. A long guide scrolls inside it while the handle and the
    // button stay in view.
    outer->addWidget(scroll, 1);
    auto* gotIt = new QPushButton(QStringLiteral("Got it"));
    gotIt->setObjectName(QStringLiteral("guideSheetGotIt"));
    setRole(gotIt, "primary");
    outer->addWidget(gotIt, 0, Qt::AlignRight);
    QObject::connect(gotIt, &QPushButton::clicked, sheet, &QDialog::accept);
    // Content height, at most 86 percent of the window, across its width.
    const int width = std::max(320, window->width());
    // Whole-number arithmetic: a window 800 high allows 800 * 86 / 100 = 688, so a hint of 400 is
    // kept and one of 900 becomes 688.
    sheet->resize(width, std::min(sheet->sizeHint().height(), window->height() * 86 / 100));
    // The limit has a floor of 120, so that a very low window still leaves the sheet some height.
    sheet->setMaximumHeight(std::max(120, window->height() * 86 / 100));
    // A dialog is a window of its own and is moved in screen coordinates, hence the mapping. Going
    // up by the sheet's height lines up the bottom edges: an edge at 900 and a height of 400 put
    // the top at 500.
    const QPoint bottomLeft = window->mapToGlobal(QPoint(0, window->height()));
    sheet->move(bottomLeft.x(), bottomLeft.y() - sheet->height());
    showInWindow(sheet);
    // With the focus on the button the sheet can be closed from the keyboard straight away.
    gotIt->setFocus();
    auto finished = dialogFinished(sheet);
    co_await finished;
}

namespace {

// A modal dialog over `context`, parented to it so the dashboard's style
// reaches it; Escape rejects it.
QDialog* makeDialog(QWidget* context, const QString& name, const QString& title) {
    auto* dialog = new QDialog(context);
    dialog->setObjectName(name);
    // The dialog deletes itself once closed, so callers must take what they need from it before
    // their await resumes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    return dialog;
}

// "Cancel" (rejects) and the confirming button (accepts), at the right.
QPushButton* addDialogButtons(QDialog* dialog, QVBoxLayout* layout, const QString& confirmName,
                              const QString& confirmLabel, const char* confirmRole) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* confirm = new QPushButton(controlText(confirmLabel));
    confirm->setObjectName(confirmName);
    setRole(confirm, confirmRole);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    // Returned so that the caller can change what a click does; askWithButton uses this to put a
    // check before accepting.
    return confirm;
}

// An icon beside a bold title over a message, the row of the cards below;
// the parts are named `name` + "Icon", "Title" and "Message".
QHBoxLayout* iconTitleMessageRow(const QString& name, const QString& icon, const QString& title,
                                 const QString& message) {
    auto* row = new QHBoxLayout;
    auto* iconLabel = new QLabel(icon);
    // The style sheet selects the parts by these joined names, inlineNoticeCardTitle for one. A
    // card passing another prefix than its own object name would lose the styling of its parts.
    iconLabel->setObjectName(name + QStringLiteral("Icon"));
    auto* texts = new QVBoxLayout;
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(name + QStringLiteral("Title"));
    auto* text = new QLabel(message);
    text->setObjectName(name + QStringLiteral("Message"));
    text->setWordWrap(true);
    texts->addWidget(titleLabel);
    texts->addWidget(text);
    row->addWidget(iconLabel, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    return row;
}

}  // namespace

namespace {

// Asks one question and gives true only if the dialog was accepted. refusal, if set, is asked on
// each confirming click and can hold the dialog open; onConfirmed, if set, runs at the moment of
// acceptance, before the awaiting caller continues.
QCoro::Task<bool> askWithButton(QWidget* context, QString name, QString title, QString text,
                                QString confirmName, QString confirmLabel, const char* confirmRole,
                                std::function<QString()> refusal = {},
                                std::function<void()> onConfirmed = {}) {
    QDialog* dialog = makeDialog(context, name, title);
    auto* layout = new QVBoxLayout(dialog);
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    auto* textLabel = new QLabel(text);
    textLabel->setObjectName(QStringLiteral("dialogText"));
    textLabel->setWordWrap(true);
    layout->addWidget(titleLabel);
    layout->addWidget(textLabel);
    QPushButton* confirm = addDialogButtons(dialog, layout, confirmName, confirmLabel, confirmRole);
    if (refusal) {
        // A refused answer keeps the question and says why over it.
        QObject::disconnect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
        // addDialogButtons had connected the click straight to accept. That connection has to be
        // removed first, or the dialog would close whatever refusal says.
        QObject::connect(confirm, &QPushButton::clicked, dialog,
                         [dialog, refusal = std::move(refusal)] {
                             // Asked afresh at every click, so the user can put the cause right
                             // and confirm again in the same dialog. An empty text means there is
                             // no objection.
                             const QString why = refusal();
                             if (why.isEmpty()) {
                                 dialog->accept();
                             } else {
                                 showSnackBar(dialog, why);
                             }
                         });
    }
    // Tied to accepted and not to the click, so it does not run for an answer that refusal turned
    // down.
    if (onConfirmed) {
        // In the answer's own key or click: the awaiting side resumes a turn
        // later, after keys the window system already has.
        QObject::connect(dialog, &QDialog::accepted, dialog, std::move(onConfirmed));
    }
    showInWindow(dialog);
    auto finished = dialogFinished(dialog);
    const std::optional<int> result = co_await finished;
    // An empty optional is unequal to Accepted, so a dialog that ended without a result counts as
    // not confirmed.
    co_return result == QDialog::Accepted;
}

}  // namespace

// Takes the message before the title, while askWithButton expects the title first. Both are
// QString, so the compiler would not notice them being swapped.
QCoro::Task<bool> confirmDeleteAction(QWidget* context, QString message, QString title) {
    auto asking = askWithButton(context, QStringLiteral("deleteConfirmDialog"), std::move(title),
                                std::move(message), QStringLiteral("deleteButton"),
                                QStringLiteral("Delete"), "danger");
    const bool confirmed = co_await asking;
    co_return confirmed;
}

// The general form of the question, with the confirming button under the fixed name confirmButton.
// Empty refusal and onConfirmed functions are simply left out of the dialog's wiring.
QCoro::Task<bool> askConfirmation(QWidget* context, QString name, QString title, QString text,
                                  QString confirmLabel, const char* confirmRole,
                                  std::function<QString()> refusal,
                                  std::function<void()> onConfirmed) {
    auto asking = askWithButton(context, std::move(name), std::move(title), std::move(text),
                                QStringLiteral("confirmButton"), std::move(confirmLabel),
                                confirmRole, std::move(refusal), std::move(onConfirmed));
    const bool confirmed = co_await asking;
    co_return confirmed;
}

// Allows the days from 1 January two years back up to today, and pulls the starting day into that
// span. With today in 2024 the first day is the start of 2022: an earlier or invalid initial day
// starts there, and one after today starts at today.
DatePickerRange billingDatePickerRange(const QDate& today, const QDate& initial) {
    const QDate first(today.year() - 2, 1, 1);
    QDate start = initial;
    if (!start.isValid() || start < first) {
        start = first;
    } else if (start > today) {
        start = today;
    }
    return {first, today, start};
}

// Gives the chosen day, or nothing if the dialog was cancelled, closed or left without a valid
// date. first and last are both selectable.
QCoro::Task<std::optional<QDate>> pickDate(QWidget* context, QString helpText, QDate first,
                                           QDate last, QDate initial) {
    QDialog* dialog = makeDialog(context, QStringLiteral("datePickerDialog"), helpText);
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(helpText);
    heading->setObjectName(QStringLiteral("datePickerTitle"));
    auto* calendar = new RingedCalendar;
    calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    calendar->setGridVisible(false);
    // QCalendarWidget keeps its selection inside this range, so the result needs no range check
    // afterwards.
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(initial);
    // Digits typed on the calendar pick no date: a scan begun as the picker
    // came up would move the day.
    calendar->setDateEditEnabled(false);
    layout->addWidget(heading);
    layout->addWidget(calendar);
    addDialogButtons(dialog, layout, QStringLiteral("confirmButton"), QStringLiteral("OK"),
                     "primary");
    // activated comes from a double click or the Enter key on a day, so a day can be taken without
    // going to the OK button.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    // Shared between the dialog's handler and this coroutine. The day is copied out on acceptance
    // because the calendar is a child of the self-deleting dialog and may be gone when the wait
    // ends.
    auto chosen = std::make_shared<QDate>();
    QObject::connect(dialog, &QDialog::accepted, dialog,
                     [calendar, chosen] { *chosen = calendar->selectedDate(); });
    showInWindow(dialog);
    calendar->setFocus();
    auto finished = dialogFinished(dialog);
    const std::optional<int> result = co_await finished;
    // A default QDate is invalid, so this also covers the case where no day was copied out.
    if (result != QDialog::Accepted || !chosen->isValid()) {
        co_return std::nullopt;
    }
    std::optional<QDate> picked = *chosen;
    co_return picked;
}

// Lets the user pick a day within billingDatePickerRange. The upper limit is today according to
// Timestamp::now(), not the dashboard's active billing date.
QCoro::Task<std::optional<QDate>> showBillingDateFilterPicker(QWidget* context, QString helpText,
                                                              QDate initial) {
    const DateTimeFields now = Timestamp::now().fields();
    const DatePickerRange range =
        billingDatePickerRange(QDate(now.year, now.month, now.day), initial);
    auto picking = pickDate(context, std::move(helpText), range.first, range.last, range.initial);
    std::optional<QDate> picked = co_await picking;
    co_return picked;
}

QFrame* makeGuideModeBanner(std::function<void()> onTap) {
    // Made without a parent, like the cards and the badge below: the caller has to put it into a
    // layout or give it a parent, which then owns it.
    return new GuideModeBanner(std::move(onTap));
}

QFrame* makeInlineEmptyState(const QString& icon, const QString& title, const QString& message) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("inlineEmptyState"));
    // The labels take the card's whole width and centre their text: a
    // wrapped message held to its own preferred width would be measured at
    // one width and drawn at another, and its last line cut.
    auto* column = new QVBoxLayout(card);
    auto* iconLabel = new QLabel(icon);
    iconLabel->setObjectName(QStringLiteral("inlineEmptyStateIcon"));
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("inlineEmptyStateTitle"));
    auto* text = new QLabel(message);
    text->setObjectName(QStringLiteral("inlineEmptyStateMessage"));
    text->setWordWrap(true);
    // Equal stretches above and below keep the three labels together in the middle when the card
    // is taller than they need.
    column->addStretch(1);
    for (QLabel* label : {iconLabel, titleLabel, text}) {
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
    }
    column->addStretch(1);
    return card;
}

QFrame* makeInlineNoticeCard(const QString& icon, const QString& title, const QString& message) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("inlineNoticeCard"));
    auto* outer = new QVBoxLayout(card);
    // Passes the card's own object name as the prefix, so the names of the parts match the
    // selectors in the style sheet.
    outer->addLayout(iconTitleMessageRow(card->objectName(), icon, title, message));
    return card;
}

QLabel* makeBoardBadge(const QString& text) {
    auto* badge = new QLabel(text);
    badge->setObjectName(QStringLiteral("boardBadge"));
    return badge;
}

QFrame* makeBillingInfoPanel(const QString& icon, const QString& title, const QString& message,
                             const QString& actionLabel, std::function<void()> action) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("billingInfoPanel"));
    auto* outer = new QVBoxLayout(card);
    QHBoxLayout* row = iconTitleMessageRow(card->objectName(), icon, title, message);
    outer->addLayout(row);
    auto* button = new QPushButton(controlText(actionLabel));
    button->setObjectName(QStringLiteral("billingInfoPanelAction"));
    // The action is tested on the click, so an empty one leaves a button that does nothing, where
    // calling it would throw. The card as context object ends the connection along with the card.
    QObject::connect(button, &QPushButton::clicked, card, [action = std::move(action)] {
        if (action) {
            action();
        }
    });
    // Added after the texts, whose stretch takes up the free width, so the button ends up at the
    // right edge of the card.
    row->addWidget(button, 0, Qt::AlignVCenter);
    return card;
}

// The palette of one appearance. Both branches set the same fields; a colour added to only one of
// them would be left at its default in the other. The colours for dark panels follow after the
// branches because they do not depend on the appearance.
DesktopColors desktopColors(bool light) {
    DesktopColors c;
    if (light) {
        // QColor takes such a number as red, green and blue and ignores any alpha in it, so these
        // colours are opaque. withAlpha makes the translucent ones.
        c.canvas = QColor(0xF4F7F8);
        c.surface = QColor(0xFFFFFF);
        c.surfaceAlt = QColor(0xEFF4F6);
        c.header = QColor(0xFFFFFF);
        c.text = QColor(0x101820);
        // Copies of header and text, so those two must be set above. The dark palette gives the
        // page header colours of its own.
        c.pageHeader = c.header;
        c.pageHeaderForeground = c.text;
        c.mutedText = QColor(0x485865);
        c.accent = QColor(0x0F766E);
        c.accentStrong = QColor(0x0F766E);
        c.sectionBorder = QColor(0xB8C3CE);
        c.softBorder = QColor(0xD5DDE5);
        c.slotBorder = QColor(0x8493A1);
        // Focus and hover are the accent at low opacity, which means the accent has to be assigned
        // before them.
        c.focus = withAlpha(c.accent, 0.12);
        c.hover = withAlpha(c.accent, 0.08);
        c.borrowerText = QColor(0x0C4A6E);
        c.borrowerAccent = QColor(0x0369A1);
        c.borrowerPanel = QColor(0xEAF6FF);
        c.supplierText = QColor(0x78350F);
        c.supplierAccent = QColor(0xB45309);
        c.supplierPanel = QColor(0xFFF4DF);
        c.rowShadowAlpha = 0.035;
        c.panelShadowAlpha = 0.06;
    } else {
        c.canvas = QColor(0x070B10);
        c.surface = QColor(0x111820);
        c.surfaceAlt = QColor(0x17212B);
        c.header = QColor(0x05080D);
        c.pageHeader = QColor(0x063B35);
        c.pageHeaderForeground = QColor(Qt::white);
        c.text = QColor(0xEAF2F0);
        c.mutedText = QColor(0x9AA8A4);
        c.accent = QColor(0x2DD4BF);
        c.accentStrong = QColor(0x14B8A6);
        c.sectionBorder = QColor(0x34414D);
        // The section border at 72 percent. Being translucent, it reaches the style sheet in the
        // rgba form of colourText, while the light palette's soft border is written as hex.
        c.softBorder = withAlpha(c.sectionBorder, 0.72);
        c.slotBorder = QColor(0x40505D);
        c.focus = withAlpha(c.accent, 0.2);
        c.hover = withAlpha(c.accent, 0.14);
        c.borrowerText = QColor(0xBDEBFF);
        c.borrowerAccent = QColor(0x38BDF8);
        c.borrowerPanel = QColor(0x082033);
        c.supplierText = QColor(0xFFD27A);
        c.supplierAccent = QColor(0xE5A443);
        c.supplierPanel = QColor(0x241B0A);
        c.rowShadowAlpha = 0.18;
        c.panelShadowAlpha = 0.3;
    }
    c.darkPanelText = QColor(0xF8FAFC);
    c.darkPanelMutedText = QColor(0xDDE7EE);
    c.darkPanelWarningText = QColor(0xFFD27A);
    c.darkPanelDangerText = QColor(0xFFA3A3);
    return c;
}

// Gives the complete style sheet for one appearance by replacing the names in braces with colours.
// The selectors depend on object names and on the properties role, compact and closed, so renaming
// one on a widget silently drops its styling. A name used in the template also needs an entry in
// values, or it stays in the sheet as text and spoils its rule.
QString dashboardStyleSheet(bool light) {
    const DesktopColors c = desktopColors(light);
    // Fixed in both appearances: the notice card, the
    // compact app bar and the closed-day marks.
    const QString noticeFill = QStringLiteral("#3B2A07");
    const QString noticeBorder = QStringLiteral("#8A5A00");
    const QString noticeTitle = QStringLiteral("#FFD27A");
    const QString compactBar = QStringLiteral("#0B4F4A");
    const QString closedFill = QStringLiteral("#7F1D1D");
    // Used beyond the closed-day marks: danger buttons and the recovery icon take this colour too,
    // so a change here shows there as well.
    const QString closedText = light ? QStringLiteral("#B91C1C") : QStringLiteral("#FFA3A3");
    // This pair repeats supplierPanel and supplierText of both palettes as separate literals, so a
    // change in desktopColors does not carry over to the warning.
    const QString warnFill = light ? QStringLiteral("#FFF4DF") : QStringLiteral("#241B0A");
    const QString warnText = light ? QStringLiteral("#78350F") : QStringLiteral("#FFD27A");
    const QString dot = QStringLiteral("#F97316");
    const QString guideFill = light ? QStringLiteral("#FFF1E0") : QStringLiteral("#2A1606");
    const QString guideText = light ? QStringLiteral("#9A3412") : QStringLiteral("#FDBA74");
    // A raw string, so the quotes in the attribute selectors need no escaping. Rule blocks use
    // braces as well, but a place to fill is a bare name directly between its braces.
    QString sheet = QStringLiteral(R"(
QWidget#billingModeScreen { background: {canvas}; }
QWidget#dashboardBody, QStackedWidget#dashboardPages { background: {canvas}; }
QWidget#dashboardAppBar { background: {header}; border-bottom: 1px solid {sectionBorder}; }
QWidget#dashboardAppBar[compact="true"] { background: {compactBar}; border: none; }
QWidget#dashboardAppBar[compact="true"] QLabel, QWidget#dashboardAppBar[compact="true"] QToolButton
    { color: #FFFFFF; }
QLabel#dashboardBrandText { font-size: 17px; font-weight: 900; }
QLabel#dashboardBrandIcon { color: {accent}; font-size: 18px; }
QLabel#dashboardCompactTitle { font-size: 18px; font-weight: 700; }
QLabel#desktopVersionBadge { border: 1px solid {softBorder}; border-radius: 10px; padding: 2px 8px;
    font-size: 11px; color: {muted}; }
QToolButton#dashboardBack, QToolButton[role="appBarAction"] { border: none; border-radius: 8px;
    padding: 4px 6px; font-size: 16px; color: {text}; background: transparent; }
QToolButton#dashboardBack:hover, QToolButton[role="appBarAction"]:hover { background: {hover}; }
QToolButton[role="appBarAction"]:focus, QToolButton#dashboardBack:focus { border: 1px solid {accent}; }
QPushButton#desktopDateChip { border: 1px solid {softBorder}; border-radius: 10px; background: {surfaceAlt};
    min-height: 30px; max-height: 30px; padding: 0px 10px; color: {text}; text-align: left; }
QLabel#desktopDateChipIcon { background: {accentStrong}; color: {onAccent}; border-radius: 6px;
    font-size: 11px; }
QLabel#desktopDateChipIcon[closed="true"] { background: {closedFill}; color: #FFFFFF; }
QLabel#desktopDateChipDate { font-weight: 900; }
QLabel#desktopDateChipTime { font-size: 11px; color: {muted}; }
QLabel#desktopDateChipTime[closed="true"] { color: {closedText}; font-weight: 700; }
QPushButton#desktopSectionSelector, QPushButton#desktopToolsButton { border: 1px solid {softBorder};
    border-radius: 10px; background: {surface}; min-height: 30px; max-height: 30px;
    padding: 0px 12px; color: {text}; text-align: left; font-weight: 700; }
QPushButton#desktopSectionSelector:hover, QPushButton#desktopToolsButton:hover,
QPushButton#desktopDateChip:hover { background: {hover}; }
QPushButton#desktopSectionSelector:focus, QPushButton#desktopToolsButton:focus,
QPushButton#desktopDateChip:focus { border: 1px solid {accent}; }
QMenu#desktopSectionMenu, QMenu#desktopToolsMenu { background: {surface}; color: {text};
    border: 1px solid {sectionBorder}; }
QMenu#desktopSectionMenu::item, QMenu#desktopToolsMenu::item { min-height: 48px; padding: 0px 24px 0px 12px; }
QMenu#desktopSectionMenu::item:selected, QMenu#desktopToolsMenu::item:selected { background: {hover}; }
QWidget#compactBottomBar { background: {surface}; border-top: 1px solid {sectionBorder}; }
QToolButton[role="bottomNavItem"] { border: none; background: transparent; color: {muted};
    padding: 4px 2px; font-size: 11px; }
QToolButton[role="bottomNavItem"]:checked { color: {accent}; font-weight: 800; }
QToolButton[role="bottomNavItem"]:focus { border: 1px solid {accent}; border-radius: 8px; }
QLabel[role="logDot"] { background: {dot}; border: 1px solid #FFFFFF; border-radius: 4px; }
QFrame#pastBillingDateWarning { background: {warnFill}; border-bottom: 1px solid {sectionBorder}; }
QFrame#pastBillingDateWarning QLabel { color: {warnText}; }
QLabel#pastBillingDateWarningTitle { font-weight: 800; }
QFrame#standInCard, QFrame#inlineEmptyState, QFrame#billingInfoPanel, QFrame#recoveryCard,
QFrame#warmupCard { background: {surface}; border: 1px solid {sectionBorder}; border-radius: 12px; }
QLabel#standInTitle, QLabel#recoveryTitle { font-size: 20px; font-weight: 800; }
QLabel#inlineEmptyStateTitle, QLabel#billingInfoPanelTitle { font-size: 16px; font-weight: 800; }
QLabel#inlineEmptyStateIcon, QLabel#billingInfoPanelIcon, QLabel#warmupIcon { color: {accent};
    font-size: 22px; }
QLabel#inlineEmptyStateMessage, QLabel#billingInfoPanelMessage, QLabel#standInText,
QLabel#warmupText, QLabel[role="dashboardMuted"] { color: {muted}; }
QLabel#recoveryIcon { color: {closedText}; font-size: 40px; }
QLabel[role="recoveryHeading"] { font-weight: 800; }
QFrame#inlineNoticeCard { background: {noticeFill}; border: 1px solid {noticeBorder}; border-radius: 12px; }
QFrame#inlineNoticeCard QLabel { color: #F8FAFC; }
QLabel#inlineNoticeCardTitle { color: {noticeTitle}; font-weight: 800; }
QLabel#boardBadge { border: 1px solid rgba(255, 255, 255, 90); border-radius: 9px; padding: 1px 8px;
    color: #F8FAFC; font-size: 11px; }
QFrame#auditPanel { background: {surface}; border: 1px solid {sectionBorder}; border-radius: 12px; }
QFrame#auditEntry { background: {surfaceAlt}; border: 1px solid {sectionBorder}; border-radius: 10px; }
QLineEdit[role="billingInput"] { border: 1px solid {softBorder}; border-radius: 10px; }
QLineEdit[role="billingInput"]:focus { border: 2px solid {accent}; }
QDialog#guideSheet { background: {surface}; }
QFrame#guideSheetHandle { background: {sectionBorder}; border-radius: 2px; }
QLabel#guideSheetIcon { color: {accent}; font-size: 20px; font-weight: 900; }
QLabel#guideSheetTitle { font-size: 20px; font-weight: 800; }
QLabel#guideSheetPurpose { color: {muted}; }
QLabel#guideSheetCheck { color: {accent}; }
QPushButton[role="danger"] { color: {closedText}; }
QFrame#guideModeBanner { background: {guideFill}; border: 1px solid #EA580C; border-radius: 10px; }
QFrame#guideModeBanner QLabel { color: {guideText}; font-weight: 700; }
)");
    // The keys include both braces, so {surface} does not match within {surfaceAlt} and the order
    // of the entries makes no difference. The values contain no braces, so text already filled in
    // is not replaced again.
    const std::pair<const char*, QString> values[] = {
        {"{canvas}", colourText(c.canvas)},
        {"{surfaceAlt}", colourText(c.surfaceAlt)},
        {"{surface}", colourText(c.surface)},
        {"{header}", colourText(c.header)},
        {"{text}", colourText(c.text)},
        {"{muted}", colourText(c.mutedText)},
        {"{accent}", colourText(c.accent)},
        {"{accentStrong}", colourText(c.accentStrong)},
        {"{onAccent}", colourText(themeColors(light).onPrimary)},
        {"{sectionBorder}", colourText(c.sectionBorder)},
        {"{softBorder}", colourText(c.softBorder)},
        {"{hover}", colourText(c.hover)},
        {"{noticeFill}", noticeFill},
        {"{noticeBorder}", noticeBorder},
        {"{noticeTitle}", noticeTitle},
        {"{compactBar}", compactBar},
        {"{closedFill}", closedFill},
        {"{closedText}", closedText},
        {"{warnFill}", warnFill},
        {"{warnText}", warnText},
        {"{dot}", dot},
        {"{guideFill}", guideFill},
        {"{guideText}", guideText},
    };
    for (const auto& [key, value] : values) {
        // Replaces every occurrence, so one entry serves all the rules that use the colour.
        sheet.replace(QLatin1String(key), value);
    }
    return sheet;
}

}  // namespace lumbrisk
