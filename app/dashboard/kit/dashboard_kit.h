#pragma once

#include <QColor>
#include <QDate>
#include <QFrame>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "dashboard/core/dashboard_sections.h"

class QLabel;
class QPushButton;

namespace lumbrisk {

// The shared screen kit of Billing Mode: the overlay message, the guide
// sheet, the delete confirmation, the date filter picker, small screen parts
// and the desktop colour set. Every page of Billing Mode talks to the user
// through these, so the whole mode looks and behaves alike.

// ---- Overlay message

// How long one overlay message stays, unless a newer one replaces it.
inline constexpr int kOverlayMessageMs = 2600;

// Shows `text` (trimmed) as the one overlay message of the application: a
// dark banner across the top of `context`'s window (of the modal dialog
// over it, when one is open) that lets every click through. A newer message replaces the shown one
// at once and gets its own full time. An empty text shows nothing and leaves a shown message alone.
void showOverlayMessage(QWidget* context, const QString& text);
// The banner on screen, if any (for tests and for the shell's layout).
QWidget* currentOverlayMessage();

// ---- Guide sheet

// Shows `info` in a sheet at the bottom of `context`'s window: the title and
// purpose, one row per point and "Got it". Completes when it closes.
QCoro::Task<void> showGuideInfoSheet(QWidget* context, GuideInfo info);

// ---- Confirmations and pickers

// "Cancel" / red "Delete"; a click outside does not close it; true only for
// "Delete".
QCoro::Task<bool> confirmDeleteAction(QWidget* context, QString message, QString title);

// A titled question with "Cancel" and a confirming button styled by
// `confirmRole` ("primary" fills it); true only for the confirming button.
// The dialog is named `name`, its parts "dialogTitle", "dialogText",
// "cancelButton" and "confirmButton". With `refusal`, the confirming button
// asks it first: a text it answers shows over the question, which stays.
// `onConfirmed` runs as the confirming answer is taken, before anything
// typed after it reaches the window.
QCoro::Task<bool> askConfirmation(QWidget* context, QString name, QString title, QString text,
                                  QString confirmLabel, const char* confirmRole,
                                  std::function<QString()> refusal = {},
                                  std::function<void()> onConfirmed = {});

// The range a date picker of Billing Mode offers: 1 January of the year two
// before today's, up to today; `initial` is moved into it.
struct DatePickerRange {
    QDate first;
    QDate last;
    QDate initial;
};
DatePickerRange billingDatePickerRange(const QDate& today, const QDate& initial);

// A calendar dialog over `first`..`last` opened on `initial` with `helpText`
// as its heading; the chosen date, or nothing when dismissed.
QCoro::Task<std::optional<QDate>> pickDate(QWidget* context, QString helpText, QDate first,
                                           QDate last, QDate initial);
// The date filter picker of the Stock, Logs and Reports pages.
QCoro::Task<std::optional<QDate>> showBillingDateFilterPicker(QWidget* context, QString helpText,
                                                              QDate initial);

// ---- Screen parts

// A card with an icon, a bold title and a muted message, for an empty list.
QFrame* makeInlineEmptyState(const QString& icon, const QString& title, const QString& message);
// A dark amber warning card: icon, bold title, message.
QFrame* makeInlineNoticeCard(const QString& icon, const QString& title, const QString& message);
// A small rounded pill for dark backgrounds.
QLabel* makeBoardBadge(const QString& text);
// A card with an icon, a title over a message, and an outlined action button.
QFrame* makeBillingInfoPanel(const QString& icon, const QString& title, const QString& message,
                             const QString& actionLabel, std::function<void()> action);

// The strip shown above a section page while guide mode is on: "Guide Mode
// ON - tap buttons to learn, not execute." (cut with an ellipsis when
// narrow); a click runs `onTap`.
QFrame* makeGuideModeBanner(std::function<void()> onTap);

// ---- Desktop colour set

struct DesktopColors {
    QColor canvas;
    QColor surface;
    QColor surfaceAlt;
    QColor header;
    QColor pageHeader;
    QColor pageHeaderForeground;
    QColor text;
    QColor mutedText;
    QColor accent;
    QColor accentStrong;
    QColor sectionBorder;
    QColor softBorder;
    QColor slotBorder;
    QColor focus;
    QColor hover;
    QColor borrowerText;
    QColor borrowerAccent;
    QColor borrowerPanel;
    QColor supplierText;
    QColor supplierAccent;
    QColor supplierPanel;
    QColor darkPanelText;
    QColor darkPanelMutedText;
    QColor darkPanelWarningText;
    QColor darkPanelDangerText;
    // Shadows: black at these alphas (0..1).
    double rowShadowAlpha = 0;
    double panelShadowAlpha = 0;
};

DesktopColors desktopColors(bool light);

// The style sheet of Billing Mode's screens in the desktop colours, set on
// the dashboard's root widget. Pages pick their look through object names
// and the "role" property, as everywhere else.
QString dashboardStyleSheet(bool light);

}  // namespace lumbrisk
