/*
 * Offers a searchable help dialog whose answers come from a fixed list of topics built into the
 * program. Each change of the search text runs through offlineHelpWords and findOfflineHelp, and
 * the result tiles are rebuilt from the ranked matches. The dialog carries out nothing itself: a
 * tile's button or the Guide Mode button stores a destination and accepts, and the awaiting show()
 * hands that destination to its caller.
 */
#include "startup/views/offline_help.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "core/text.h"
#include "startup/views/legal_links.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/focus_kit.h"
#include "ui/widgets/glyph_icon.h"

namespace lumbrisk {
namespace {

// Compared with words that are already in lower case, so entries must be lower case too. The array
// size has to grow with the list, or the extra entry does not compile.
constexpr std::array<std::string_view, 17> kStopWords = {"how", "do",  "to",   "the",  "is",  "it",
                                                         "my",  "can", "what", "with", "for", "and",
                                                         "of",  "in",  "me",   "want", "have"};

// Expects lower-case input. Bytes outside ASCII are not word characters, so an accented letter in
// UTF-8 splits the word it stands in.
bool isWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

const std::vector<OfflineHelpTopic>& offlineHelpTopics() {
    using D = HelpDestination;
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The search reads the title and the keywords but not the body: a term found only
    // in the instructions has to be repeated among the keywords to be found. The number before the
    // destination is the section that is compared with the current screen, and several topics may
    // share one.
    static const std::vector<OfflineHelpTopic> topics = {
        {"Create and save a paid bill", "billing sale payment cash receipt print",
         "Choose a table or hold bill. Search for a product and add it. Check the quantity and "
         "total, then choose Paid. In the confirmation, Save Paid saves without printing; Save & "
         "Print also requests a receipt. Always read any print-failure message before continuing.",
         "Open billing", 0, D::billing},
        {"Add a product", "items item new create price rate menu",
         "Open Products and choose the add-product control. Enter the product name, price and "
         "applicable stock details. Review the fields before saving. Adding a product is separate "
         "from recording a purchase or receiving stock.",
         "Open Products", 3, D::products},
        {"One product with multiple barcodes",
         "barcode barcodes bottle bottles manufacturer alternate scan scanner same different two",
         "Open Products and edit the existing product. Keep its primary barcode and enter "
         "alternate codes under Additional barcodes (one per line). Save the product. These codes "
         "identify the same product, price and stock; do not use them for different pack sizes. "
         "Remove an alternate code by deleting its line. A code cannot belong to two products.",
         "Open Products", 3, D::products},
        {"Recipe ingredients and stock",
         "recipe recipes ingredient ingredients raw cocktail food deduction inventory",
         "In Products, edit the prepared product and review its recipe ingredients and "
         "quantities. Make sure the ingredient products and units are correct. Use Stock to "
         "review inventory. Do not create another product just to give the same item an "
         "alternate barcode.",
         "Open Products", 3, D::products},
        {"Review counter and godown stock",
         "inventory godown counter warehouse transfer gtc purchase",
         "Open Stock and select the relevant stock view. Check the product, location and unit "
         "before recording purchases or transfers. For a stock-report print, confirm the printer "
         "and paper width in printer settings first.",
         "Open Stock", 4, D::stock},
        {"Printer not printing or cutting a report",
         "printing printer thermal 80mm 58mm cut cutting half paper connection usb",
         "Check printer power, paper and its Windows connection. Open printer settings, select "
         "the correct printer and paper width, then run a test print. Recommended settings are a "
         "useful starting point. A successful app/plugin response does not prove paper was "
         "printed. Check the actual receipt before retrying to avoid duplicates. Large amounts "
         "and custom designs still need checking for clipping.",
         "Open printer settings", 0, D::printer},
        {"Create a backup before changing devices",
         "backup backups restore recovery lost data computer device",
         "Open Backup and Restore and create a manual backup. Keep a copy outside this PC and "
         "confirm that the file exists. Restoring can replace current data: back up the current "
         "store and read the confirmation first. This help button only opens the settings; it "
         "never starts a backup or restore.",
         "Open Backup and Restore", 0, D::backup},
        {"Review a party deletion request",
         "owner verification otp delete deletion remove supplier borrower pending email spam",
         "Request deletion from the party controls, then open Owner Verification to review "
         "pending requests. The owner can keep a party or proceed through email OTP verification "
         "for permanent deletion. Admin Control must be enabled and saved. Check Spam if an OTP "
         "email is missing. Never share your OTP with support. Opening this screen does not "
         "delete anything.",
         "Open Owner Verification", 2, D::owner},
        {"Find borrowers and suppliers", "parties party ledger ledgers customer credit balance due",
         "Open Parties and choose the borrower or supplier to review their ledger. Check the "
         "party and amount before recording a collection or payment. Use Owner Verification to "
         "review a requested deletion, rather than creating duplicate parties.",
         "Open Parties", 2, D::parties},
        {"Find business reports", "reports report sales totals saved bills export pdf csv",
         "Open Reports and choose the report and date range you need. Saved transactions appear "
         "in reports; an open bill is not a completed sale. Review the selected dates before "
         "printing or exporting.",
         "Open Reports", 7, D::reports},
    };
    return topics;
}

std::vector<std::string> offlineHelpWords(std::string_view query) {
    const std::string lower = toLower(query);
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < lower.size()) {
        while (i < lower.size() && !isWordCharacter(lower[i])) {
            ++i;
        }
        std::size_t end = i;
        while (end < lower.size() && isWordCharacter(lower[end])) {
            ++end;
        }
        // After trailing separators i and end are both at the end of the text; the word is then
        // empty and falls to the length check, and the outer loop stops.
        std::string word = lower.substr(i, end - i);
        i = end;
        if (word.size() < 2 ||
            std::find(kStopWords.begin(), kStopWords.end(), word) != kStopWords.end() ||
            std::find(words.begin(), words.end(), word) != words.end()) {
            continue;
        }
        words.push_back(std::move(word));
    }
    return words;
}

// Ranks the topics by how many different query words they contain, and leaves out those with none.
// A query without usable words, such as an empty one or "how to", returns every topic with score
// 0.
std::vector<OfflineHelpResult> findOfflineHelp(std::string_view query, int currentSection) {
    const std::vector<std::string> words = offlineHelpWords(query);
    std::vector<OfflineHelpResult> results;
    for (const OfflineHelpTopic& topic : offlineHelpTopics()) {
        // The space keeps the last word of the title and the first keyword from running together
        // into a false match.
        const std::string haystack = toLower(topic.title + " " + topic.keywords);
        int score = 0;
        for (const std::string& word : words) {
            // A substring is enough, so "print" also finds "printer", and a word counts once
            // however often it occurs. "two barcodes" scores 2 for the topic on multiple barcodes,
            // which has both words, and leaves no other topic.
            if (haystack.find(word) != std::string::npos) {
                ++score;
            }
        }
        if (words.empty() || score > 0) {
            results.push_back({score, topic});
        }
    }
    // Sorts by score, then topics of the current section, then title. With an empty query in
    // section 3, the three product topics lead in title order, and the rest follow by title from
    // "Create a backup before changing devices". For "print" in section 0, two topics tie on score
    // and section, so the paid bill comes before the printer.
    std::stable_sort(results.begin(), results.end(),
                     [currentSection](const OfflineHelpResult& a, const OfflineHelpResult& b) {
                         if (a.score != b.score) {
                             return a.score > b.score;
                         }
                         const bool aRelated = a.topic.section == currentSection;
                         const bool bRelated = b.topic.section == currentSection;
                         if (aRelated != bRelated) {
                             return aRelated;
                         }
                         return a.topic.title < b.topic.title;
                     });
    return results;
}

// The results area and the Guide Mode button have to exist before the closing _rebuild call, which
// fills the area and fits the new tiles into the tab order. That first call has an empty search
// field, so the dialog opens with the full list.
OfflineHelpDialog::OfflineHelpDialog(int currentSection, bool guideModeEnabled, QWidget* parent)
    : QDialog(parent), _currentSection(currentSection) {
    setObjectName(QStringLiteral("offlineHelpDialog"));
    setWindowTitle(QStringLiteral("Lumbrisk Help"));
    resize(600, 640);
    auto* layout = new QVBoxLayout(this);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Lumbrisk Help"));
    title->setObjectName(QStringLiteral("dialogTitle"));
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("helpClose"));
    close->setText(QStringLiteral("\u2715"));
    close->setToolTip(QStringLiteral("Close help"));
    close->setAutoRaise(true);
    header->addWidget(title, 1);
    header->addWidget(close);
    layout->addLayout(header);

    auto* offline = new QLabel(
        QStringLiteral("Offline guide \u2022 Prepared instructions, not AI-generated answers."));
    offline->setObjectName(QStringLiteral("helpOfflineNote"));
    offline->setWordWrap(true);
    auto* privacy = new QLabel(QStringLiteral("No store data or questions are sent anywhere."));
    privacy->setObjectName(QStringLiteral("helpPrivacyNote"));
    privacy->setWordWrap(true);
    layout->addWidget(offline);
    layout->addWidget(privacy);

    auto* searchLabel = new QLabel(QStringLiteral("What do you need help with?"));
    searchLabel->setObjectName(QStringLiteral("helpSearchLabel"));
    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("helpSearch"));
    _search->setPlaceholderText(QStringLiteral("Try: two barcodes, printer, backup, OTP"));
    _search->addAction(glyphIcon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    searchLabel->setBuddy(_search);
    layout->addWidget(searchLabel);
    layout->addWidget(_search);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("helpResultsScroll"));
    // Lets the results widget follow the width of the scroll area, so that the wrapped texts use
    // it and the list scrolls vertically.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    _results = new QWidget;
    _results->setObjectName(QStringLiteral("helpResults"));
    _resultsLayout = new QVBoxLayout(_results);
    _resultsLayout->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(_results);
    layout->addWidget(scroll, 1);

    // The label offers the opposite of the current mode. The button switches nothing here; it
    // reports HelpDestination::guide as the choice.
    auto* guide =
        new QPushButton(guideModeEnabled ? QStringLiteral("Turn off tap-to-explain Guide Mode")
                                         : QStringLiteral("Turn on tap-to-explain Guide Mode"));
    guide->setObjectName(QStringLiteral("helpGuideToggle"));
    layout->addWidget(guide);

    // Closing this way goes through reject and leaves _chosen untouched.
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    connect(guide, &QPushButton::clicked, this, [this] { _choose(HelpDestination::guide); });
    connect(_search, &QLineEdit::textChanged, this, [this] { _rebuild(); });
    _rebuild();
}

void OfflineHelpDialog::_choose(HelpDestination destination) {
    // Stored before accept(), because accept() emits finished at once and show() reads the choice
    // in that signal.
    _chosen = destination;
    accept();
}

void OfflineHelpDialog::_rebuild() {
    // takeAt hands over the layout item but not its widget, so both are disposed of separately.
    // The widget is hidden first because deleteLater leaves it a child of the results area until
    // the event loop runs, and it would still show among the new tiles. The stretch at the end has
    // no widget, and only its item is deleted.
    while (QLayoutItem* item = _resultsLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const std::vector<OfflineHelpResult> results =
        findOfflineHelp(utf8(_search->text()), _currentSection);
    // Reached only when the query has at least one usable word, since without any all topics are
    // returned.
    if (results.empty()) {
        auto* none = new QLabel(
            QStringLiteral("No matching guide found. Try a short topic such as \u201Cprinter\u201D "
                           "or \u201Cbarcode\u201D. For more help, use the contact options at ") +
            LegalLinks::contactPage() + QStringLiteral(". Do not share passwords or OTPs."));
        none->setObjectName(QStringLiteral("helpNoMatch"));
        none->setWordWrap(true);
        none->setTextInteractionFlags(Qt::TextSelectableByMouse);
        _resultsLayout->addWidget(none);
    }
    for (const OfflineHelpResult& result : results) {
        const OfflineHelpTopic& topic = result.topic;
        auto* tile = new QFrame;
        tile->setObjectName(QStringLiteral("helpTile"));
        auto* tileLayout = new QVBoxLayout(tile);
        // The button has no text of its own; the labels laid out inside it act as its caption and
        // must let the mouse through, or a click on the title would not reach the button.
        auto* header = new QPushButton;
        header->setObjectName(QStringLiteral("helpTileHeader"));
        header->setCheckable(true);
        header->setFlat(true);
        auto* headerLayout = new QVBoxLayout(header);
        auto* title = new QLabel(qtext(topic.title));
        title->setObjectName(QStringLiteral("helpTileTitle"));
        title->setStyleSheet(QStringLiteral("font-weight: bold;"));
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        headerLayout->addWidget(title);
        if (topic.section == _currentSection) {
            auto* related = new QLabel(QStringLiteral("Related to this screen"));
            related->setObjectName(QStringLiteral("helpTileSubtitle"));
            related->setAttribute(Qt::WA_TransparentForMouseEvents);
            headerLayout->addWidget(related);
        }
        // A push button computes its size hint from its own text and icon, not from a layout
        // inside it, so without this minimum the title and subtitle could be cut off.
        header->setMinimumHeight(headerLayout->sizeHint().height());
        tileLayout->addWidget(header);

        auto* details = new QWidget;
        details->setObjectName(QStringLiteral("helpTileDetails"));
        auto* detailsLayout = new QVBoxLayout(details);
        detailsLayout->setContentsMargins(0, 0, 0, 0);
        auto* body = new QLabel(qtext(topic.body));
        body->setObjectName(QStringLiteral("helpTileBody"));
        body->setWordWrap(true);
        auto* action = new QPushButton(qtext(topic.actionLabel));
        action->setObjectName(QStringLiteral("helpTileAction"));
        auto* note = new QLabel(
            QStringLiteral("Opens the screen only. Existing access checks still apply."));
        note->setObjectName(QStringLiteral("helpTileNote"));
        note->setWordWrap(true);
        detailsLayout->addWidget(body);
        detailsLayout->addWidget(action, 0, Qt::AlignLeft);
        detailsLayout->addWidget(note);
        // Hidden explicitly, so that showing the tile does not show the details with it. As tiles
        // are made anew, every change of the search text folds open ones up again.
        details->setVisible(false);
        tileLayout->addWidget(details);

        // The header is checkable, so each click flips its state, and that state directly becomes
        // the visibility of the details.
        connect(header, &QPushButton::toggled, details, &QWidget::setVisible);
        // Copied into a local for the lambda, because results and the topic reference into it are
        // gone by the time the button is clicked.
        const HelpDestination destination = topic.destination;
        connect(action, &QPushButton::clicked, this, [this, destination] { _choose(destination); });
        _resultsLayout->addWidget(tile);
    }
    // Takes up the spare height, so a short list stays at the top and its tiles are not stretched.
    _resultsLayout->addStretch(1);
    // New tiles join the tab order in reading order: after the search field,
    // before the Guide Mode button below them.
    placeInTabOrder(_results);
}

// Opens the dialog without blocking and resumes when it has finished. The caller gets the stored
// destination and is the one to act on it.
QCoro::Task<std::optional<HelpDestination>> OfflineHelpDialog::show(QWidget* context,
                                                                    int currentSection,
                                                                    bool guideModeEnabled) {
    QPointer<OfflineHelpDialog> dialog(
        new OfflineHelpDialog(currentSection, guideModeEnabled, context));
    // The dialog deletes itself on closing, so nothing after the await may touch it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    showInWindow(dialog);
    // Lives in the coroutine's frame, which is kept while the task is suspended, so the slot below
    // can write to it by reference. It stays empty if finished is not emitted.
    std::optional<HelpDestination> chosen;
    // The choice is read before the dialog deletes itself.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [&chosen, dialog] { chosen = dialog->chosen(); });
    // Awaited after the slot is connected, so the choice has been noted by the time the coroutine
    // goes on.
    co_await dialogFinished(dialog);
    co_return chosen;
}

}  // namespace lumbrisk
