// BillingDashboardScreen's page frame: the page on screen for the section,
// framed to the section's desktop width, and the shell's own store-load
// failure and history warm-up pages.
#include "dashboard/views/billing_dashboard_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "dashboard/controller/billing_dashboard_controller.h"
#include "ui/widgets/layout_parts.h"
#include "ui/widgets/path_text.h"
#include "ui/widgets/theme.h"
namespace lumbrisk {

namespace {

// Lays its one child at the top, centred and no wider than `maxWidth`, when
// the space is more than `maxWidth` plus 48; otherwise across the full width.
class ConstrainedBody final : public QWidget {
public:
    ConstrainedBody(QWidget* child, int maxWidth) : _child(child), _maxWidth(maxWidth) {
        setObjectName(QStringLiteral("pcConstrainedBody"));
        child->setParent(this);
    }
    QSize sizeHint() const override { return _child->sizeHint(); }
    QSize minimumSizeHint() const override { return _child->minimumSizeHint(); }

protected:
    bool event(QEvent* event) override {
        // Without a layout of its own, it passes the page's new least size on.
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const int width = event->size().width();
        const int height = event->size().height();
        if (_maxWidth > 0 && width > _maxWidth + 48) {
            _child->setGeometry((width - _maxWidth) / 2, 0, _maxWidth, height);
        } else {
            _child->setGeometry(0, 0, width, height);
        }
    }

private:
    QWidget* _child;
    int _maxWidth;
};

}  // namespace

BillingDashboardScreen::PageKey BillingDashboardScreen::_pageKeyNow(bool failed) const {
    const BillingDashboardController& c = *_controller;
    PageKey key;
    if (failed) {
        key.kind = PageKey::Kind::failure;
    } else {
        key.section = c.selectedSectionIndex();
        if (DashboardSections::at(key.section).needsHistory && !c.historyLoaded()) {
            key.kind = PageKey::Kind::warmup;
            key.loading = c.historyLoading();
        }
    }
    return key;
}

QWidget* BillingDashboardScreen::_makePage(const PageKey& key) {
    QWidget* page = nullptr;
    switch (key.kind) {
        case PageKey::Kind::failure:
            page = _buildStoreLoadFailurePage();
            break;
        case PageKey::Kind::warmup:
            page = _buildHistoryWarmupPage(key.loading);
            break;
        case PageKey::Kind::section:
            page = createDashboardPage(_options.pages, key.section, *_context);
            break;
    }
    page->setProperty("sectionIndex", key.section);
    return page;
}

void BillingDashboardScreen::_makeOpeningPage() {
    const PageKey key = _pageKeyNow(_controller->storeLoadError().has_value());
    _unframedPage.reset(_makePage(key));
    _page = _unframedPage.get();
    _pageKey = key;
}

void BillingDashboardScreen::_refreshPage(bool failed) {
    if (_opening != Opening::done) {
        return;  // made by _continueOpening, for the state of that moment
    }
    const PageKey key = _pageKeyNow(failed);
    // The desktop frame depends on the layout, so a layout change re-frames
    // the same page.
    const int maxWidth = _desktop && key.kind != PageKey::Kind::failure
                             ? DashboardSections::at(key.section).desktopMaxWidth
                             : 0;
    auto* layout = static_cast<QVBoxLayout*>(_body->layout());
    QWidget* framed = layout->count() > 0 ? layout->itemAt(0)->widget() : nullptr;
    if (_pageKey == key && framed && framed->property("maxWidth").toInt() == maxWidth) {
        return;
    }
    if (_pageKey != key) {
        // A page made ahead of its frame for another state goes unseen.
        _unframedPage.reset();
        if (framed) {
            layout->removeWidget(framed);
            delete framed;  // with the page inside it
            framed = nullptr;
        }
        _page = _makePage(key);
        _pageKey = key;
    } else if (framed) {
        layout->removeWidget(framed);
        _page->setParent(nullptr);
        delete framed;
    }
    // The page made ahead is framed now; the frame owns it.
    (void)_unframedPage.release();
    // On a window shorter than the page (1024 x 600 with the older-date
    // strip above), the page scrolls as a whole instead of growing the
    // window past the screen.
    auto* frame = new ShortSpaceScroll;
    frame->setObjectName(QStringLiteral("dashboardBodyScroll"));
    frame->setWidget(new ConstrainedBody(_page, maxWidth));
    frame->setProperty("maxWidth", maxWidth);
    layout->addWidget(frame);
    // Shown now rather than a turn later, as a layout would: keys typed
    // while the screen opened are handed to its first field at once.
    frame->show();
    _page->show();
    // The focus went with the old frame (to the host window, outside this
    // screen): the page's first field takes it.
    _focusPageAfterFrame(false);
}

// ---- Failure and warm-up pages

QWidget* BillingDashboardScreen::_buildStoreLoadFailurePage() {
    BillingDashboardController& c = *_controller;
    auto* page = new QScrollArea;
    page->setObjectName(QStringLiteral("storeLoadFailurePage"));
    page->setWidgetResizable(true);
    page->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("recoveryCard"));
    card->setMaximumWidth(_desktop ? 720 : 560);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    auto* icon = new QLabel(QStringLiteral("\u26A0"));
    icon->setObjectName(QStringLiteral("recoveryIcon"));
    auto* title = new QLabel(QStringLiteral("Billing data needs recovery"));
    title->setObjectName(QStringLiteral("recoveryTitle"));
    auto* error = new QLabel(QString::fromStdString(
        c.storeLoadError().value_or("Billing data could not be loaded safely.")));
    error->setObjectName(QStringLiteral("recoveryError"));
    error->setWordWrap(true);
    auto* stop =
        new QLabel(QStringLiteral("Stop billing on this device until the data is checked or "
                                  "restored."));
    stop->setObjectName(QStringLiteral("recoveryStop"));
    stop->setWordWrap(true);
    column->addWidget(icon);
    column->addWidget(title);
    column->addWidget(error);
    column->addWidget(stop);
    auto addPath = [column](const QString& name, const QString& heading,
                            const std::optional<std::string>& path) {
        if (!path || path->empty()) {
            return;
        }
        auto* label = new QLabel(heading);
        setRole(label, "recoveryHeading");
        // Shown whole at any width: the file name at the end matters most.
        auto* value = new PathText(QString::fromStdString(*path));
        value->setObjectName(name);
        column->addWidget(label);
        column->addWidget(value);
    };
    addPath(QStringLiteral("recoveryDatabasePath"), QStringLiteral("Database file"),
            c.storeLoadDatabasePath());
    addPath(QStringLiteral("recoveryKeptPath"), QStringLiteral("Kept aside"),
            c.storeLoadKeptPath());
    addPath(QStringLiteral("recoveryBackupPath"), QStringLiteral("Latest auto backup"),
            c.storeLoadBackupPath());
    auto* buttons = new QHBoxLayout;
    auto* retry = new QPushButton(QStringLiteral("Retry load"));
    retry->setObjectName(QStringLiteral("recoveryRetry"));
    setRole(retry, "primary");
    auto* restore = new QPushButton(QStringLiteral("Open restore tools"));
    restore->setObjectName(QStringLiteral("recoveryRestore"));
    buttons->addWidget(retry);
    buttons->addWidget(restore);
    buttons->addStretch();
    column->addLayout(buttons);
    // Centred by stretches, not an alignment: an aligned card gets the
    // height of its preferred width, and its wrapped texts were cut off at
    // the width it was given.
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(card, 1);
    row->addStretch();
    outer->addLayout(row);
    outer->addStretch();
    page->setWidget(content);
    connect(retry, &QPushButton::clicked, this, [this] { _run(_controller->_loadBillingStore()); });
    connect(restore, &QPushButton::clicked, this, [this] {
        _openTool(_options.tools.openRestoreTools, QStringLiteral("Backup and restore"));
    });
    return page;
}

QWidget* BillingDashboardScreen::_buildHistoryWarmupPage(bool loading) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("historyWarmupPage"));
    auto* column = new QVBoxLayout(page);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(12);
    if (loading) {
        auto* progress = new QProgressBar;
        progress->setObjectName(QStringLiteral("warmupProgress"));
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedWidth(220);
        auto* text =
            new QLabel(QStringLiteral("Loading saved bills, ledgers and stock history..."));
        text->setObjectName(QStringLiteral("warmupText"));
        column->addWidget(progress, 0, Qt::AlignHCenter);
        column->addWidget(text, 0, Qt::AlignHCenter);
        return page;
    }
    auto* icon = new QLabel(QStringLiteral("\u2601"));
    icon->setObjectName(QStringLiteral("warmupIcon"));
    auto* text = new QLabel(QStringLiteral("Saved history could not be loaded."));
    text->setObjectName(QStringLiteral("warmupText"));
    auto* retry = new QPushButton(QStringLiteral("Retry"));
    retry->setObjectName(QStringLiteral("warmupRetry"));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addWidget(retry, 0, Qt::AlignHCenter);
    connect(retry, &QPushButton::clicked, this,
            [this] { _run(_controller->_warmLoadBillingHistory()); });
    return page;
}

}  // namespace lumbrisk
