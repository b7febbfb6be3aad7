/*
 * Builds the backup and restore sheet and runs the work behind its buttons: writing a manual
 * backup, sharing the latest auto backup and restoring from a file. Each of these flows is a
 * coroutine that asks for staff permission first and, after a wait, looks at a QPointer to the
 * screen before it touches the screen again. File choice, sharing and the restore confirmation go
 * through the functions in BackupSheetFiles, so the flows do not depend on particular dialogs.
 * Backup and share run while the sheet stays open; restore closes the sheet first, writes through
 * the controller's persistence queue and then reloads the store.
 */
#include "dashboard/views/dashboard_backup_sheet.h"

#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <set>

#include "async/detach.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/controller/billing_dashboard_records.h"
#include "dashboard/controller/dashboard_ports.h"
#include "dashboard/core/dashboard_backup_rules.h"
#include "dashboard/core/dashboard_formats.h"
#include "dashboard/kit/shell_context.h"
#include "rules/dashboard_helpers.h"
#include "startup/controllers/app_context.h"
#include "store/persistence/billing_backup_service.h"
#include "store/persistence/billing_store_service.h"
#include "store/records/format_exception.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/share_sheet.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

// Handed to the share function along with the file.
constexpr const char* kShareText = "LUMBRISK latest auto backup";

// The controllers writing a manual backup now: a second request is dropped.
std::set<const BillingDashboardController*>& creatingBackups() {
    // One set for the whole run, keyed by controller, so a backup under one controller does not
    // block another's. It has no lock, so it must be used from one thread.
    static std::set<const BillingDashboardController*> running;
    return running;
}

// Marks a controller as busy for as long as the object lives. Held as a local of the backup
// coroutine, it clears the mark on each way out: an early return, an exception or the normal end.
class CreatingBackup {
public:
    explicit CreatingBackup(const BillingDashboardController* controller)
        : _controller(controller) {
        creatingBackups().insert(controller);
    }
    ~CreatingBackup() { creatingBackups().erase(_controller); }
    // A copy would clear the mark when it died, while the first backup was still running.
    CreatingBackup(const CreatingBackup&) = delete;
    CreatingBackup& operator=(const CreatingBackup&) = delete;

private:
    const BillingDashboardController* _controller;
};

// The reason is taken by value, so it stays valid in the coroutine while the user is being asked.
// The controller is a reference and has to outlive that wait.
QCoro::Task<bool> backupPermission(BillingDashboardController& controller, std::string reason) {
    auto asking = controller._requireStaffPermission(
        std::string(BillingStaffPermission::backupRestore), std::move(reason));
    const bool allowed = co_await asking;
    co_return allowed;
}

QWidget* metricTile(const QString& label, std::int64_t count) {
    auto* tile = new QFrame;
    tile->setObjectName(QStringLiteral("backupMetric"));
    // A fixed width keeps the columns of the grid in line whatever the counts are.
    tile->setFixedWidth(104);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(8, 8, 8, 8);
    auto* number = new QLabel(QString::number(count));
    number->setObjectName(QStringLiteral("backupMetricCount"));
    QFont big = number->font();
    // Scales the theme's own size instead of setting one: a 10 point font gives a 15 point count.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    number->setFont(big);
    auto* name = new QLabel(label);
    name->setObjectName(QStringLiteral("backupMetricLabel"));
    column->addWidget(number);
    column->addWidget(name);
    return tile;
}

// A titled panel of the store's counts.
QWidget* summaryPanel(const QString& title, const BillingBackupSummary& s) {
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("backupSummaryPanel"));
    setRole(panel, "card");
    auto* column = new QVBoxLayout(panel);
    auto* heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("backupSummaryTitle"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    // Ten tiles, in reading order. Returns adds both directions, so 3 sales returns and 2 purchase
    // returns show as 5; the stored summary keeps them apart.
    const std::pair<const char*, std::int64_t> metrics[] = {
        {"Products", s.products},
        {"Parties", s.parties},
        {"Bills", s.bills},
        {"Drafts", s.activeDrafts},
        {"Purchases", s.purchases},
        {"Returns", s.salesReturns + s.purchaseReturns},
        {"Collections", s.collections},
        {"Expenses", s.expenses},
        {"Shifts", s.staffShifts},
        {"Logs", s.auditLogs},
    };
    auto* grid = new QGridLayout;
    constexpr int kPerRow = 5;
    int index = 0;
    for (const auto& [label, count] : metrics) {
        // Fills row by row: index 7 goes to row 7 / 5 = 1, column 7 % 5 = 2. Ten metrics make two
        // full rows.
        grid->addWidget(metricTile(QString::fromUtf8(label), count), index / kPerRow,
                        index % kPerRow);
        ++index;
    }
    column->addLayout(grid);
    auto* next = new QLabel(QStringLiteral("Next bill # ") + QString::number(s.nextBillNumber));
    next->setObjectName(QStringLiteral("backupNextBill"));
    column->addWidget(next);
    return panel;
}

// The second argument is the object name for style sheets and lookups, not text that is shown.
QLabel* wrapped(const QString& text, const char* name) {
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromUtf8(name));
    label->setWordWrap(true);
    return label;
}

// Gives the chosen path, or nothing when the dialog was left without one. The path is only a
// choice: createDashboardManualBackup puts it through manualBackupTarget again, that time with a
// look at the disk.
QCoro::Task<std::optional<std::string>> chooseBackupSavePath(QWidget* parent,
                                                             std::string suggested) {
    SaveFileRequest request;
    request.title = QStringLiteral("Save billing backup");
    request.fileName = qtext(suggested);
    request.filter = QStringLiteral("JSON (*.json)");
    // Only a file named in full may be replaced (asked here); a name the
    // extension goes onto never replaces one (refused afterwards).
    request.writes = [](const QString& chosen) {
        // No existence test is passed here, so only the name is judged. If the rule would write to
        // exactly the chosen path, that path is given back; if it changes or turns down the name,
        // the answer is an empty string.
        const ManualBackupTarget target = manualBackupTarget(utf8(chosen), {});
        const bool namedInFull =
            target.kind == ManualBackupTarget::Kind::write && target.path == utf8(chosen);
        return namedInFull ? chosen : QString();
    };
    auto asking = askSavePath(parent ? layerOf(parent) : nullptr, std::move(request));
    const QString path = co_await asking;
    if (path.isEmpty()) {
        co_return std::nullopt;
    }
    co_return path.toStdString();
}

// Follows the same convention as the save dialog: an empty path becomes nothing, and the restore
// then stops without a message.
QCoro::Task<std::optional<std::string>> chooseBackupFile(QWidget* parent) {
    auto asking =
        askOpenFileName(parent ? layerOf(parent) : nullptr,
                        QStringLiteral("Restore billing backup"), QStringLiteral("JSON (*.json)"));
    const QString path = co_await asking;
    if (path.isEmpty()) {
        co_return std::nullopt;
    }
    co_return path.toStdString();
}

// Shows what a restore would replace and what it would bring, and gives true only for the Restore
// Data button. `current` is empty when the present store cannot be read; `unreadableDatabase` is
// looked at only in that case. The dialog deletes itself on closing, so nothing here frees it.
QCoro::Task<bool> showRestorePreview(QWidget* parent, std::optional<BillingBackupSummary> current,
                                     BillingBackupPreview preview,
                                     std::optional<std::filesystem::path> unreadableDatabase) {
    auto* dialog = new QDialog(parent ? layerOf(parent) : nullptr);
    dialog->setObjectName(QStringLiteral("backupRestorePreview"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Restore Backup?"));
    auto* column = new QVBoxLayout(dialog);
    auto* title = new QLabel(QStringLiteral("Restore Backup?"));
    title->setObjectName(QStringLiteral("dialogTitle"));
    column->addWidget(title);
    // This plain wording stays only if the caller gives neither a current summary nor a database
    // path. writeRestoreFromFile passes one of the two.
    QString warningText = QStringLiteral("This will replace the current billing database.");
    if (current) {
        warningText = QStringLiteral(
            "This will replace the current billing database. A safety "
            "backup of current data will be saved before restore.");
    } else if (unreadableDatabase) {
        warningText = qtext(restoreOverUnreadableWarning(unreadableDatabase->filename().string()));
    }
    // The counts scroll above the buttons where the screen is short (two
    // panels do not fit 1024 x 600): the answer stays in view.
    auto* body = new QWidget;
    auto* content = new QVBoxLayout(body);
    content->setContentsMargins(0, 0, 0, 0);
    auto* warning = wrapped(warningText, "restoreWarning");
    warning->setStyleSheet(
        QStringLiteral("border: 1px solid #d32f2f; border-radius: 8px; padding: 8px;"));
    content->addWidget(warning);
    auto* name = wrapped(qtext(preview.fileName), "restoreFileName");
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    // Room for two lines and a little over: with a line spacing of 16 the limit is 36 pixels. A
    // very long file name is cut off there and cannot push the counts down.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 4);
    content->addWidget(name);
    // Stays empty when the backup carries no time of its own, and the line below is then made
    // without one.
    std::optional<std::string> when;
    if (preview.generatedAt) {
        when = DashboardFormats::_formatDateTime(*preview.generatedAt);
    }
    content->addWidget(
        wrapped(qtext(backupPreviewMeta(preview.source, preview.version, when)), "restoreMeta"));
    if (current) {
        content->addWidget(summaryPanel(QStringLiteral("Current Data"), *current));
    }
    content->addWidget(summaryPanel(QStringLiteral("Backup Preview"), preview.summary));
    content->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("restorePreviewScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    // Measured once the body is filled, and used twice. The width plus the scroll bar becomes the
    // minimum, because sideways scrolling is off and a narrower view would cut the tiles. The
    // height replaces the scroll area's smaller hint in the resize below: a dialog hint of 500
    // with a scroll hint of 300 and a body of 620 gives 500 - 300 + 620 = 820.
    const QSize whole = body->sizeHint();
    scroll->setMinimumWidth(whole.width() + scroll->verticalScrollBar()->sizeHint().width());
    column->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("restoreCancel"));
    auto* restore = new QPushButton(QStringLiteral("Restore Data"));
    restore->setObjectName(QStringLiteral("restoreConfirm"));
    restore->setStyleSheet(QStringLiteral("background: #d32f2f; color: white; padding: 6px 14px;"));
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(restore);
    column->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(restore, &QPushButton::clicked, dialog, &QDialog::accept);
    // The answer first; the counts after it, scrolled by the keys there.
    QWidget::setTabOrder(cancel, restore);
    QWidget::setTabOrder(restore, scroll);
    // Starting on Cancel means that an Enter or Space pressed without reading does not replace the
    // data.
    cancel->setFocus();
    // As tall as the whole content; the screen fit cuts it to the screen.
    dialog->resize(dialog->sizeHint().width(),
                   dialog->sizeHint().height() - scroll->sizeHint().height() + whole.height());
    showInWindow(dialog);
    auto finished = dialogFinished(dialog);
    const std::optional<int> result = co_await finished;
    // The result is empty if the dialog went away without an answer. That compares unequal to
    // Accepted, so it counts as a no.
    co_return result == QDialog::Accepted;
}

// Returns when the dialog is closed, in whatever way; the result is not looked at.
QCoro::Task<void> showBackupSaved(QWidget* parent, std::string path) {
    auto* dialog = new QDialog(parent ? layerOf(parent) : nullptr);
    dialog->setObjectName(QStringLiteral("backupSavedDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Backup saved"));
    auto* column = new QVBoxLayout(dialog);
    auto* title = new QLabel(QStringLiteral("Backup saved"));
    title->setObjectName(QStringLiteral("dialogTitle"));
    column->addWidget(title);
    auto* text =
        wrapped(QStringLiteral("Your backup was saved to:\n\n") + qtext(path), "backupSavedPath");
    // Lets the user select the path with the mouse to copy it.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);
    auto* done = new QPushButton(QStringLiteral("Done"));
    done->setObjectName(QStringLiteral("backupSavedDone"));
    QObject::connect(done, &QPushButton::clicked, dialog, &QDialog::accept);
    column->addWidget(done, 0, Qt::AlignRight);
    showInWindow(dialog);
    auto finished = dialogFinished(dialog);
    co_await finished;
}

// The restore's write, one full action of the write queue: the safety copy
// of the current store first, then the replacement. Without a current store
// (it could not be read) the database file is moved aside instead; where it
// went is set in `keptAside`.
QCoro::Task<void> writeRestore(BillingBackupService& backups, BillingStoreService& store,
                               std::optional<BillingStoreSnapshot> current,
                               BillingStoreSnapshot data,
                               std::optional<std::filesystem::path>* keptAside) {
    const bool unreadable = !current;
    if (current) {
        // Awaited before the replacement starts. If the copy throws, the function ends here and
        // the current store has not been touched.
        auto keeping = backups.createRestoreSafetyBackup(std::move(*current));
        co_await keeping;
    }
    // The flag tells the store that it is replacing a database that could not be read.
    auto replacing = store.saveForRestore(std::move(data), unreadable);
    // `keptAside` is set only after the replacement has succeeded. It points into the caller's
    // coroutine, which has to stay suspended until this one is done.
    const BillingStoreService::RestoreWrite written = co_await replacing;
    *keptAside = written.keptAside;
}

// Runs detached while the sheet is open, so the user may close the sheet before the lookup ends.
// The label and the button come as QPointers for that reason: they turn null when the sheet
// deletes them.
QCoro::Task<void> fillAutoBackupPanel(QPointer<QLabel> line, QPointer<QToolButton> share,
                                      BillingBackupService& backups) {
    std::optional<BillingAutoBackupInfo> info;
    try {
        auto looking = backups.latestAutoBackupInfo();
        info = co_await looking;
    } catch (...) {
        info.reset();  // shown as none
    }
    // Checked after the wait and before either widget is used.
    if (!line || !share) {
        co_return;
    }
    if (!info) {
        line->setText(QStringLiteral("No auto backup yet"));
        co_return;
    }
    line->setText(qtext(autoBackupLine(DashboardFormats::_formatDateTime(info->generatedAt),
                                       info->summary.bills, info->summary.products)));
    // The button starts disabled and is enabled only here, so it stays off when no backup was
    // found or the lookup failed.
    share->setEnabled(true);
}

}  // namespace

// The set that uses real dialogs. A caller can pass other functions to run the same flows without
// them.
BackupSheetFiles desktopBackupSheetFiles() {
    BackupSheetFiles files;
    files.chooseSavePath = chooseBackupSavePath;
    files.chooseRestoreFile = chooseBackupFile;
    files.shareFile = shareFileBySaving;
    files.confirmRestore = showRestorePreview;
    return files;
}

// Opens the sheet, waits until it closes and, if Restore was pressed, carries on with the restore.
// Nothing is shown when permission is refused or the snapshot cannot be completed. The pointers
// taken from `context` are used after a wait only once `screen` has been found alive, so the
// context has to last as long as the screen.
QCoro::Task<void> openDashboardBackupSheet(ShellContext& context, BackupSheetFiles files) {
    const QPointer<QWidget> screen(context.screen);
    ShellContext* shell = &context;
    BillingDashboardController* controller = &context.controller;
    BillingBackupService* backups = &context.app.backups;
    auto asking = backupPermission(*controller, "open backup and restore");
    const bool allowed = co_await asking;
    if (!allowed || !screen) {
        co_return;
    }
    // Used as it stands when the store failed to load or there is no records object. Otherwise the
    // records object completes it first, and an empty answer from there means that no sheet opens.
    BillingStoreSnapshot complete = controller->storeSnapshot();
    if (!controller->storeLoadError() && shell->records) {
        auto completing = shell->records->_completeSnapshotForBackupSheet();
        std::optional<BillingStoreSnapshot> completed = co_await completing;
        if (!screen || !completed) {
            co_return;
        }
        complete = std::move(*completed);
    }
    // Counted once, before the sheet is built. The panel shows this moment and is not refreshed
    // while the sheet is open.
    const BillingBackupSummary summary = BillingBackupService::summaryFor(complete);

    auto* sheet = new QDialog(screen->window());
    sheet->setObjectName(QStringLiteral("backupRestoreSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(QStringLiteral("Backup And Restore"));
    const QWidget* window = screen->window();
    // At most 760 wide and 86 percent of the window's height: a window of 1366 x 768 gives 760 x
    // 660. Multiplying before dividing keeps the whole-number result from falling to zero.
    sheet->resize(std::min(window->width(), 760), window->height() * 86 / 100);
    auto* outer = new QVBoxLayout(sheet);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Backup And Restore"));
    title->setObjectName(QStringLiteral("dialogTitle"));
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("backupSheetClose"));
    close->setText(QStringLiteral("\u2715"));
    close->setToolTip(QStringLiteral("Close"));
    header->addWidget(title, 1);
    header->addWidget(close);
    outer->addLayout(header);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->addWidget(summaryPanel(QStringLiteral("Current Billing Data"), summary));

    auto* autoPanel = new QFrame;
    autoPanel->setObjectName(QStringLiteral("autoBackupPanel"));
    setRole(autoPanel, "card");
    auto* autoRow = new QHBoxLayout(autoPanel);
    auto* autoText = new QVBoxLayout;
    auto* autoTitle = new QLabel(QStringLiteral("Auto Daily Backup"));
    QFont bold = autoTitle->font();
    bold.setBold(true);
    autoTitle->setFont(bold);
    // Placeholder text until fillAutoBackupPanel replaces it.
    auto* autoLine = wrapped(QStringLiteral("Checking latest backup..."), "autoBackupLine");
    autoLine->setMaximumHeight(autoLine->fontMetrics().lineSpacing() * 2 + 4);
    autoText->addWidget(autoTitle);
    autoText->addWidget(autoLine);
    auto* share = new QToolButton;
    share->setObjectName(QStringLiteral("autoBackupShare"));
    share->setText(QStringLiteral("Share"));
    share->setToolTip(QStringLiteral("Share latest auto backup"));
    share->setEnabled(false);
    autoRow->addLayout(autoText, 1);
    autoRow->addWidget(share);
    column->addWidget(autoPanel);

    auto* actions = new QFrame;
    actions->setObjectName(QStringLiteral("backupActionPanel"));
    auto* actionColumn = new QVBoxLayout(actions);
    auto* buttons = new QHBoxLayout;
    auto* manual = new QPushButton(QStringLiteral("\u2B06  Manual Backup"));
    manual->setObjectName(QStringLiteral("manualBackupButton"));
    setRole(manual, "primary");
    auto* restore = new QPushButton(QStringLiteral("\u21BA  Restore"));
    restore->setObjectName(QStringLiteral("restoreBackupButton"));
    buttons->addWidget(manual);
    buttons->addWidget(restore);
    actionColumn->addLayout(buttons);
    auto* notice = new QFrame;
    notice->setObjectName(QStringLiteral("restoreNotice"));
    setRole(notice, "card");
    auto* noticeColumn = new QVBoxLayout(notice);
    auto* noticeTitle = new QLabel(QStringLiteral("\u26A0  Restore replaces current data"));
    noticeTitle->setFont(bold);
    noticeColumn->addWidget(noticeTitle);
    noticeColumn->addWidget(wrapped(QStringLiteral("Preview the backup carefully. Restoring "
                                                   "replaces bills, stock, parties, reports, "
                                                   "active drafts and logs."),
                                    "restoreNoticeText"));
    // From the recovery page there is no current data to copy: the
    // database file itself is what a restore keeps.
    noticeColumn->addWidget(wrapped(
        controller->storeLoadError()
            ? qtext(unreadableDatabaseKeptText(
                  shell->app.store._databaseFilePath().filename().string()))
            : QStringLiteral("Each restore first saves a safety copy of the current data in the "
                             "lumbrisk_billing_backups folder in Documents."),
        "restoreSafetyNote"));
    actionColumn->addWidget(notice);
    column->addWidget(actions);
    column->addStretch();
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // Has to differ from QDialog's own results, Rejected (0) and Accepted (1), so that closing the
    // sheet is not taken for a restore.
    constexpr int kRestoreChosen = 2;
    QObject::connect(close, &QToolButton::clicked, sheet, &QDialog::reject);
    // The sheet is the connection's context, so the handler goes with it. The backup itself is
    // detached and holds its own copy of `files`, so it can go on after the sheet has closed.
    QObject::connect(manual, &QPushButton::clicked, sheet, [screen, shell, files] {
        if (screen) {
            detach(createDashboardManualBackup(*shell, files));
        }
    });
    QObject::connect(share, &QToolButton::clicked, sheet, [screen, shell, files] {
        if (screen) {
            detach(shareLatestDashboardAutoBackup(*shell, files));
        }
    });
    // Only closes the sheet. The restore starts below, once the sheet has finished, so its dialogs
    // do not open over counts that are about to change.
    QObject::connect(restore, &QPushButton::clicked, sheet,
                     [sheet] { sheet->done(kRestoreChosen); });
    showInWindow(sheet);
    // Started after the sheet is shown, so finding the latest backup does not delay it.
    detach(fillAutoBackupPanel(autoLine, share, *backups));
    auto finished = dialogFinished(sheet);
    const std::optional<int> result = co_await finished;
    // The screen may have gone while the sheet was open, and `shell` must not be used then.
    if (result == kRestoreChosen && screen) {
        auto restoring = restoreDashboardBackup(*shell, std::move(files));
        co_await restoring;
    }
}

// Writes a backup to a file the user picks: permission, path, complete snapshot, write, then a
// dialog naming the file. Leaving a dialog ends it quietly; an exception after the permission step
// becomes one short message.
QCoro::Task<void> createDashboardManualBackup(ShellContext& context, BackupSheetFiles files) {
    const QPointer<QWidget> screen(context.screen);
    BillingDashboardController* controller = &context.controller;
    BillingBackupService* backups = &context.app.backups;
    DashboardUiPort* ui = &context.ui;
    // Tested and marked before the first wait. A second click while the permission or save dialog
    // is still open therefore finds the mark and does nothing.
    if (creatingBackups().contains(controller)) {
        co_return;
    }
    const CreatingBackup running(controller);
    auto asking = backupPermission(*controller, "create backup file");
    const bool allowed = co_await asking;
    if (!allowed || !screen) {
        co_return;
    }
    bool failed = false;
    try {
        auto choosing = files.chooseSavePath(screen, BillingBackupService::manualBackupFileName());
        const std::optional<std::string> chosen = co_await choosing;
        if (!chosen || !screen) {
            co_return;
        }
        // This time the disk is looked at. The form of exists that takes an error_code answers
        // false when the check fails, where the other form would throw.
        const ManualBackupTarget target = manualBackupTarget(*chosen, [](const std::string& path) {
            std::error_code error;
            return std::filesystem::exists(std::filesystem::path(path), error);
        });
        if (target.kind == ManualBackupTarget::Kind::none) {
            co_return;
        }
        // The name was changed by the rule and a file is already there. The user is told and has
        // to start again; nothing is overwritten.
        if (target.kind == ManualBackupTarget::Kind::refused) {
            ui->showSnackBar(std::string(kBackupExistsText));
            co_return;
        }
        // Taken after the path is chosen, so the backup holds the store as it is now and not as it
        // was when the dialogs opened.
        auto completing = controller->_safeSnapshotForSave(controller->storeSnapshot());
        BillingStoreSnapshot complete = co_await completing;
        if (!screen) {
            co_return;
        }
        auto writing = backups->createManualBackup(std::move(complete), target.path);
        // The path the service reports is the one shown to the user, not the one that was asked
        // for.
        const std::filesystem::path written = co_await writing;
        if (!screen) {
            co_return;
        }
        // Waiting for this dialog also keeps the busy mark, so another backup can start only after
        // it is closed.
        auto telling = showBackupSaved(screen, written.string());
        co_await telling;
    } catch (...) {
        failed = true;
    }
    if (failed && screen) {
        ui->showSnackBar("Failed to create backup file.");
    }
}

// Shares the newest auto backup. The file is looked up again on each call, so one written after
// the sheet opened is found, and one that is no longer there gives a message.
QCoro::Task<void> shareLatestDashboardAutoBackup(ShellContext& context, BackupSheetFiles files) {
    const QPointer<QWidget> screen(context.screen);
    BillingDashboardController* controller = &context.controller;
    BillingBackupService* backups = &context.app.backups;
    DashboardUiPort* ui = &context.ui;
    auto asking = backupPermission(*controller, "share latest auto backup");
    const bool allowed = co_await asking;
    // Ends without a message of its own when permission was refused or the screen has closed.
    if (!allowed || !screen) {
        co_return;
    }
    bool failed = false;
    try {
        auto finding = backups->latestAutoBackupFile();
        const std::optional<std::filesystem::path> file = co_await finding;
        if (!screen) {
            co_return;
        }
        if (!file) {
            ui->showSnackBar("No auto backup found yet.");
            co_return;
        }
        auto sharing = files.shareFile(screen, *file, QString::fromUtf8(kShareText));
        // Awaited inside the try, so a failure while sharing reaches the message below.
        co_await sharing;
    } catch (...) {
        failed = true;
    }
    if (failed && screen) {
        ui->showSnackBar("Failed to share auto backup.");
    }
}

namespace {

// A restore written: the backup file's name, and where the unreadable
// database it replaced was kept.
struct RestoreWritten {
    std::string fileName;
    // Filled in by writeRestore through a pointer; empty when nothing was moved aside.
    std::optional<std::filesystem::path> keptAside;
};

// The restore up to the write: preview, confirmation, safety copy (or the
// unreadable file moved aside) and the replacement. Gives what was written
// once the store holds the backup, or nothing when the user stopped or the
// screen went. Returns with every copy of the backup's records released, so
// the store loaded afterwards is the only one beside the screen's old one.
QCoro::Task<std::optional<RestoreWritten>> writeRestoreFromFile(
    QPointer<QWidget> screen, BillingDashboardController* controller, AppContext* app,
    BackupSheetFiles files, std::string chosen) {
    // The file is read before anything else. If that throws, the restore ends before the user is
    // asked and before the store is touched.
    auto previewing = BillingBackupService::previewFile(std::filesystem::path(chosen));
    BillingBackupPreview preview = co_await previewing;
    if (!screen) {
        co_return std::nullopt;
    }
    // From the recovery page the current store cannot be read: nothing
    // to show or keep of it.
    std::optional<BillingStoreSnapshot> current;
    if (!controller->storeLoadError()) {
        auto completing = controller->_safeSnapshotForSave(controller->storeSnapshot());
        current = co_await completing;
        if (!screen) {
            co_return std::nullopt;
        }
    }
    std::optional<BillingBackupSummary> currentSummary;
    std::optional<std::filesystem::path> unreadableDatabase;
    // Exactly one of the two is set from here on: the summary when the store can be read,
    // otherwise the path of the database file. The confirmation picks its warning by this.
    if (current) {
        currentSummary = BillingBackupService::summaryFor(*current);
    } else {
        unreadableDatabase = app->store._databaseFilePath();
    }
    bool confirmed = false;
    {
        // The dialog's copy of the preview goes with this task.
        auto confirming = files.confirmRestore(screen, currentSummary, preview, unreadableDatabase);
        confirmed = co_await confirming;
    }
    // The last point at which the restore can stop because of the user or a closed screen. After
    // it the write goes ahead.
    if (!confirmed || !screen) {
        co_return std::nullopt;
    }
    // The file name is copied out here, before the preview's data is moved into the queued action.
    RestoreWritten written{preview.fileName, std::nullopt};
    BillingBackupService* backups = &app->backups;
    BillingStoreService* store = &app->store;
    // Points at a local of this coroutine, which stays in place while the write is awaited below.
    std::optional<std::filesystem::path>* keptAside = &written.keptAside;
    // Through the write queue, so it never runs beside a commit.
    auto writing = controller->persistenceQueue().full(
        [backups, store, keptAside, current = std::move(current), data = std::move(preview.data)] {
            // The lambda is not mutable, so `current` and `data` are read-only in it and
            // writeRestore gets copies of its own. The task therefore does not depend on the
            // lambda's captures for them.
            return writeRestore(*backups, *store, current, data, keptAside);
        });
    // If the write throws, the exception leaves from here and no result is returned, so the caller
    // does not reload.
    co_await writing;
    co_return written;
}

}  // namespace

// Runs a whole restore: permission, file, write, reload, slot, message. It asks for its own
// permission even after the sheet has asked for opening, so it keeps that rule when it is called
// directly.
QCoro::Task<void> restoreDashboardBackup(ShellContext& context, BackupSheetFiles files) {
    const QPointer<QWidget> screen(context.screen);
    BillingDashboardController* controller = &context.controller;
    AppContext* app = &context.app;
    DashboardUiPort* ui = &context.ui;
    auto asking = backupPermission(*controller, "restore billing backup");
    const bool allowed = co_await asking;
    if (!allowed || !screen) {
        co_return;
    }
    auto choosing = files.chooseRestoreFile(screen);
    const std::optional<std::string> chosen = co_await choosing;
    if (!chosen || !screen) {
        co_return;
    }
    // Empty means no failure. The handlers only fill it in, and the one message is shown after
    // them if the screen is still there.
    std::string failure;
    try {
        std::optional<RestoreWritten> written;
        {
            // The inner block destroys the finished task, and the records it may still hold,
            // before the reload below builds the new store.
            auto restoring = writeRestoreFromFile(screen, controller, app, files, *chosen);
            written = co_await restoring;
        }
        // Nothing written means that the user stopped, which needs no message. With the screen
        // gone the reload is skipped too, as there is nothing left to show it on.
        if (!written || !screen) {
            co_return;
        }
        // Installs the restored store with its drafts, business date and
        // index, and loads its history afresh.
        auto reloading = controller->_loadBillingStore();
        co_await reloading;
        if (!screen) {
            co_return;
        }
        // Both values are read after the reload, so the slot is fitted to the restored store and
        // not to the old one.
        const std::int64_t slot =
            slotAfterRestore(controller->selectedSlot(), controller->slotCount());
        // Selecting is skipped when the slot still fits; otherwise it is another wait, with
        // another look at the screen.
        if (slot != controller->selectedSlot()) {
            auto selecting = controller->_selectSlot(slot);
            co_await selecting;
            if (!screen) {
                co_return;
            }
        }
        std::optional<std::string> keptName;
        if (written->keptAside) {
            // Only the file name goes into the message, without its folder.
            keptName = written->keptAside->filename().string();
        }
        ui->showSnackBar(restoredText(written->fileName, keptName));
    } catch (const FormatException& e) {
        // This kind of error brings its own text, which is shown as it is. Anything else gets the
        // general line below, and the catch-all has to stay last.
        failure = e.what();
    } catch (...) {
        failure = "Failed to restore backup file.";
    }
    if (!failure.empty() && screen) {
        ui->showSnackBar(failure);
    }
}

}  // namespace lumbrisk
