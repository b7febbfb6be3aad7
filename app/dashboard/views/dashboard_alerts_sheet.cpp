/*
 * Shows the billing alerts in a bottom sheet, grouped by folder. Owner alerts are only counted and
 * become a single notice that leads to verification, while the others are split between two
 * folding cards filled with one tile per alert. The split works with pointers into the caller's
 * list, and the widgets copy the texts they need, so no pointer is used once the sheet is built.
 * With no alerts at all, a short placeholder takes the place of the cards. The sheet deletes
 * itself on closing, which is why the notice's callback watches it through a QPointer.
 */
#include "dashboard/views/dashboard_alerts_sheet.h"

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "billing/page/views/modal_sheet.h"
#include "parties/views/party_deletion_dialogs.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/dialog_layer.h"

namespace lumbrisk {
namespace {

// The folders' own colours, as the owner knows them from the tiles.
constexpr const char* kOwnerColour = "#946000";
constexpr const char* kCounterColour = "#E87922";
constexpr const char* kGodownColour = "#D8452F";

// The strings go into style sheets and are also parsed by QColor, so each must stay in a form both
// accept, such as "#RRGGBB". A value outside the three folders falls through the switch to the
// counter colour.
const char* colourOf(BillingAlertFolder folder) {
    switch (folder) {
        case BillingAlertFolder::owner:
            return kOwnerColour;
        case BillingAlertFolder::counter:
            return kCounterColour;
        case BillingAlertFolder::godown:
            return kGodownColour;
    }
    return kCounterColour;
}

// A value outside the three folders gives an empty string, so its tile keeps the tinted square but
// shows no symbol in it.
QString iconOf(BillingAlertFolder folder) {
    switch (folder) {
        case BillingAlertFolder::owner:
            return QStringLiteral("\u26E8");  // shield
        case BillingAlertFolder::counter:
            return QStringLiteral("\u26A0");  // warning
        case BillingAlertFolder::godown:
            return QStringLiteral("\u2302");  // warehouse
    }
    return QString();
}

// Only an "s" is appended, so `one` must end in a noun with a regular plural: 1 gives "1 active
// counter alert", 3 gives "3 active counter alerts". Zero would also take the "s".
QString plural(std::size_t count, const char* one) {
    return QString::number(count) + QStringLiteral(" ") + QString::fromUtf8(one) +
           (count == 1 ? QString() : QStringLiteral("s"));
}

// The tile is returned without a parent; adding it to a card's layout gives it one. The labels
// hold their own copies of the texts, so the alert need not outlive the call.
QWidget* alertTile(const BillingAlert& alert) {
    const QString colour = QString::fromLatin1(colourOf(alert.folder));
    auto* tile = new QFrame;
    tile->setObjectName(QStringLiteral("billingAlertTile"));
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(10, 8, 10, 8);
    auto* icon = new QLabel(iconOf(alert.folder));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(34, 34);
    // The background is the folder's colour at 13% opacity, and rgba() needs the channels as
    // separate numbers: "#E87922" becomes rgba(232, 121, 34, 0.13). Each arg() fills the lowest
    // marker left, so the order of the calls matters.
    icon->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2, %3, %4, 0.13); "
                                       "border-radius: 8px; font-size: 16px; }")
                            .arg(colour)
                            .arg(QColor(colour).red())
                            .arg(QColor(colour).green())
                            .arg(QColor(colour).blue()));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(qtext(alert.title));
    title->setObjectName(QStringLiteral("billingAlertTitle"));
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto* subtitle = new QLabel(qtext(alert.subtitle));
    subtitle->setObjectName(QStringLiteral("billingAlertSubtitle"));
    subtitle->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(colour));
    auto* hint = new QLabel(qtext(alert.hint));
    hint->setObjectName(QStringLiteral("billingAlertHint"));
    hint->setWordWrap(true);
    hint->setProperty("muted", true);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    texts->addWidget(hint);
    row->addLayout(texts, 1);
    return tile;
}

// A folder card: its header toggles the list of its alerts.
QWidget* folderCard(const QString& objectName, const QString& title, const QString& subtitle,
                    const char* colour, const std::vector<const BillingAlert*>& alerts) {
    // The header and body names are built from the card's: "billingAlertsCounter" gives
    // "billingAlertsCounterHeader" and "billingAlertsCounterBody". Renaming a card renames all
    // three.
    auto* card = new QFrame;
    card->setObjectName(objectName);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(10, 8, 10, 8);
    auto* header = new QToolButton;
    header->setObjectName(objectName + QStringLiteral("Header"));
    header->setToolButtonStyle(Qt::ToolButtonTextOnly);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The checked state is the open state. It starts unchecked, which has to agree with the hidden
    // body and the closed label set below.
    header->setCheckable(true);
    header->setStyleSheet(QStringLiteral("QToolButton { text-align: left; border: none; }"));
    auto* body = new QWidget;
    body->setObjectName(objectName + QStringLiteral("Body"));
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(0, 4, 0, 0);
    list->setSpacing(10);
    // An empty folder still gets its card, with this line as its content and [0] in the header.
    if (alerts.empty()) {
        auto* none = new QLabel(QStringLiteral("No active alerts in this folder."));
        none->setProperty("muted", true);
        list->addWidget(none);
    }
    for (const BillingAlert* alert : alerts) {
        list->addWidget(alertTile(*alert));
    }
    // An explicit hide survives the parent being shown; without it the body would appear together
    // with the card and the folder would start open.
    body->setVisible(false);
    // The count is captured by value because this runs at each toggle, long after the caller's
    // vector has gone. Closed with two alerts, the header reads "Counter   [2]" after a
    // right-pointing triangle, and "2 active counter alerts" on its second line.
    const auto label = [title, subtitle, count = alerts.size()](bool open) {
        return (open ? QStringLiteral("\u25BE  ") : QStringLiteral("\u25B8  ")) + title +
               QStringLiteral("   [") + QString::number(count) + QStringLiteral("]\n") + subtitle;
    };
    header->setText(label(false));
    header->setStyleSheet(
        QStringLiteral("QToolButton { text-align: left; border: none; color: %1; font-weight: "
                       "bold; }")
            .arg(QString::fromLatin1(colour)));
    // The connection ends when either the header, as sender, or the body, as context, is
    // destroyed, so neither raw pointer is used after its widget has gone.
    QObject::connect(header, &QToolButton::toggled, body, [header, body, label](bool open) {
        body->setVisible(open);
        header->setText(label(open));
    });
    column->addWidget(header);
    column->addWidget(body);
    return card;
}

}  // namespace

// `openOwnerVerification` may be empty, in which case the notice's action only closes the sheet.
// `alerts` must not change size while the sheet is being built, since the folder lists point at
// its elements.
void showBillingAlertsSheet(QWidget* screen, std::vector<BillingAlert> alerts,
                            std::function<void()> openOwnerVerification) {
    auto* sheet = new ModalSheet(ModalSheet::Placement::bottomSheet, screen);
    sheet->setObjectName(QStringLiteral("billingAlertsSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(sheet->card());
    layout->setContentsMargins(16, 12, 16, 12);

    auto* header = new QHBoxLayout;
    auto* bell = new QLabel(QStringLiteral("\u26A0"));
    bell->setObjectName(QStringLiteral("billingAlertsBell"));
    // The bell is coloured for an alert in any folder, not just godown; with none it keeps its
    // default colour.
    if (!alerts.empty()) {
        bell->setStyleSheet(QStringLiteral("color: %1;").arg(QString::fromLatin1(kGodownColour)));
    }
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("Alerts"));
    title->setObjectName(QStringLiteral("dialogTitle"));
    auto* count = new QLabel(qtext(alertCountText(alerts.size())));
    count->setObjectName(QStringLiteral("billingAlertsCount"));
    titles->addWidget(title);
    titles->addWidget(count);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("billingAlertsClose"));
    close->setText(QStringLiteral("\u2715"));
    close->setToolTip(QStringLiteral("Close"));
    QObject::connect(close, &QToolButton::clicked, sheet, &QDialog::reject);
    header->addWidget(bell);
    header->addLayout(titles, 1);
    header->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(header);

    if (alerts.empty()) {
        auto* empty = new QWidget;
        empty->setObjectName(QStringLiteral("billingAlertsEmpty"));
        auto* column = new QVBoxLayout(empty);
        for (const QString& text :
             {QStringLiteral("\u2714"), QStringLiteral("No alerts"),
              QStringLiteral("Low stock and future business alerts will appear here.")}) {
            auto* line = new QLabel(text);
            line->setAlignment(Qt::AlignCenter);
            line->setWordWrap(true);
            column->addWidget(line);
        }
        // Equal stretches above and below hold the placeholder in the middle of the space under
        // the header.
        layout->addStretch();
        layout->addWidget(empty);
        layout->addStretch();
    } else {
        std::vector<const BillingAlert*> counter;
        std::vector<const BillingAlert*> godown;
        std::int64_t owner = 0;
        // Whatever is neither owner nor counter lands in godown, so a folder added later would
        // appear there until it is handled. Alerts keep their order within a folder: owner,
        // counter, godown, counter gives an owner count of 1, two counter entries and one godown
        // entry.
        for (const BillingAlert& alert : alerts) {
            if (alert.folder == BillingAlertFolder::owner) {
                ++owner;
            } else {
                (alert.folder == BillingAlertFolder::counter ? counter : godown).push_back(&alert);
            }
        }
        auto* scroll = new QScrollArea;
        // The content follows the width of the scroll area, which lets long titles and hints wrap,
        // and it scrolls vertically once opened folders need more height.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setSpacing(10);
        // Unlike the two cards, which are present even when empty, the notice appears only if
        // there is something to verify.
        if (owner > 0) {
            QPointer<ModalSheet> guard(sheet);
            column->addWidget(new OwnerVerificationNotice(
                owner,
                [guard, openOwnerVerification] {
                    // Only closing the sheet depends on the guard; verification is still opened if
                    // the sheet has already gone.
                    if (guard) {
                        guard->accept();
                    }
                    // Calling an empty std::function throws, so it is tested before being queued.
                    // The timer takes its own copy, which stays valid when the notice holding this
                    // lambda is deleted with the sheet.
                    if (openOwnerVerification) {
                        // After the sheet has gone.
                        QTimer::singleShot(0, openOwnerVerification);
                    }
                },
                false));
        }
        // An empty folder gets its own wording, so plural() is called here only with counts of 1
        // or more and "0 active counter alerts" is never shown.
        column->addWidget(
            folderCard(QStringLiteral("billingAlertsCounter"), QStringLiteral("Counter"),
                       counter.empty() ? QStringLiteral("No counter stock alerts")
                                       : plural(counter.size(), "active counter alert"),
                       kCounterColour, counter));
        column->addWidget(folderCard(QStringLiteral("billingAlertsGodown"),
                                     QStringLiteral("Godown"),
                                     godown.empty() ? QStringLiteral("No godown stock alerts")
                                                    : plural(godown.size(), "active godown alert"),
                                     kGodownColour, godown));
        // Takes up the spare height, so folded cards stay together at the top instead of being
        // spread over the sheet.
        column->addStretch();
        scroll->setWidget(content);
        layout->addWidget(scroll, 1);
    }
    showInWindow(sheet);
}

}  // namespace lumbrisk
