/*
 * Turns a prepared HistoryDetails into a read-only dialog. Each detail line becomes one widget
 * according to its kind, and these are stacked in a scrolling column between the title and the
 * buttons. The dialog keeps its own details and share callback, so Share still has its text after
 * the caller has moved on. open() is the way to show it without waiting: it creates the dialog,
 * has it delete itself on closing and hands it to the window.
 */
#include "history/views/history_details_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "history/views/history_view_parts.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/dialog_layer.h"

namespace lumbrisk {

namespace {

// The text can be selected with the mouse, so a value can be copied out of the dialog.
QLabel* _label(const std::string& text, const char* name) {
    auto* label = new QLabel(qtext(text));
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

void _colour(QLabel* label, const std::optional<std::uint32_t>& colour) {
    historyTint(label, colour);
}

// Returns a widget without a parent, which the layout it is added to takes over. The text kind
// leaves the switch and gets the plain label at the end.
QWidget* _line(const HistoryDetailLine& line) {
    using Kind = HistoryDetailLine::Kind;
    switch (line.kind) {
        case Kind::divider: {
            auto* rule = new QFrame;
            rule->setObjectName(QStringLiteral("detailDivider"));
            rule->setFrameShape(QFrame::HLine);
            return rule;
        }
        // Both kinds share one grid and differ only in the object name.
        case Kind::row:
        case Kind::amount: {
            auto* box = new QWidget;
            box->setObjectName(line.kind == Kind::row ? QStringLiteral("detailRow")
                                                      : QStringLiteral("detailAmountLine"));
            auto* grid = new QGridLayout(box);
            grid->setContentsMargins(0, 2, 0, 2);
            grid->addWidget(_label(line.left, "detailLeft"), 0, 0);
            QLabel* right = _label(line.right, "detailRight");
            right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            _colour(right, line.colour);
            grid->addWidget(right, 0, 1);
            // The left column takes all the spare width, which keeps the values at the right edge.
            grid->setColumnStretch(0, 1);
            // The sub line spans both columns below the pair. An empty one adds no second grid
            // row.
            if (!line.sub.empty()) {
                grid->addWidget(_label(line.sub, "detailSub"), 1, 0, 1, 2);
            }
            return box;
        }
        case Kind::total: {
            QLabel* label = _label(line.left, "detailTotal");
            label->setAlignment(Qt::AlignRight);
            QFont font = label->font();
            font.setBold(true);
            // Scales the label's own font, so the total keeps its proportion to the other lines:
            // 10 points become 13.
            font.setPointSizeF(font.pointSizeF() * 1.3);
            label->setFont(font);
            return label;
        }
        case Kind::strong:
        case Kind::heading: {
            QLabel* label =
                _label(line.left, line.kind == Kind::heading ? "detailHeading" : "detailStrong");
            QFont font = label->font();
            font.setBold(true);
            label->setFont(font);
            _colour(label, line.colour);
            return label;
        }
        case Kind::text:
            break;
    }
    QLabel* label = _label(line.left, "detailText");
    _colour(label, line.colour);
    return label;
}

}  // namespace

HistoryDetailsDialog::HistoryDetailsDialog(HistoryDetails details, HistoryShare share,
                                           QWidget* parent)
    : QDialog(parent), _details(std::move(details)), _share(std::move(share)) {
    // The parameters were moved into the members, so everything from here on reads _details and
    // _share.
    setObjectName(qtext(_details.name));
    setWindowTitle(qtext(_details.title));
    auto* column = new QVBoxLayout(this);
    QLabel* title = _label(_details.title, "dialogTitle");
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    title->setFont(font);
    column->addWidget(title);

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("detailBody"));
    auto* lines = new QVBoxLayout(body);
    lines->setContentsMargins(0, 0, 8, 0);
    for (const HistoryDetailLine& line : _details.lines) {
        lines->addWidget(_line(line));
    }
    // Takes up the height left over, so that a few lines stay together at the top.
    lines->addStretch();
    auto* scroll = new QScrollArea;
    // Lets the body follow the width of the scroll area, so long texts wrap to it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);
    scroll->setMaximumWidth(520);
    // The minimum comes out as 420, which keeps the column between 420 and 520 wide.
    scroll->setMinimumWidth(std::min(420, 520));
    column->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // The share text alone decides whether the button is there. With no callback a click does
    // nothing, and in either case the dialog stays open.
    if (!_details.shareText.empty()) {
        auto* shareButton = new QPushButton(QStringLiteral("Share"));
        shareButton->setObjectName(QStringLiteral("shareButton"));
        connect(shareButton, &QPushButton::clicked, this, [this] {
            if (_share) {
                _share(_details.shareText, _details.shareSubject);
            }
        });
        buttons->addWidget(shareButton);
    }
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("closeButton"));
    // Enter closes the dialog.
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    column->addLayout(buttons);
    // Adds 40 to the height the content asks for, up to 640: a hint of 300 opens at 340, a hint of
    // 700 at 640, and the column scrolls.
    resize(480, std::min(640, sizeHint().height() + 40));
}

// The returned pointer is good only until the dialog closes, so a caller that keeps it longer has
// to track its deletion.
HistoryDetailsDialog* HistoryDetailsDialog::open(QWidget* parent, HistoryDetails details,
                                                 HistoryShare share) {
    auto* dialog = new HistoryDetailsDialog(std::move(details), std::move(share), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    showInWindow(dialog);
    return dialog;
}

}  // namespace lumbrisk
