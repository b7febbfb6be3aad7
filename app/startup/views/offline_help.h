#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QCoro/QCoroTask>

class QLineEdit;
class QVBoxLayout;

namespace lumbrisk {

// Where a help topic sends the user; the billing dashboard opens, in this
// order, Billing, Products, Stock, Parties & Ledgers, Reports & Expenses, the
// printer settings, backup and restore, owner verification, or switches its
// guide mode.
enum class HelpDestination {
    billing,
    products,
    stock,
    parties,
    reports,
    printer,
    backup,
    owner,
    guide
};

struct OfflineHelpTopic {
    std::string title;
    std::string keywords;  // space-separated lower-case words
    std::string body;
    std::string actionLabel;
    int section = 0;  // the dashboard page the topic belongs to
    HelpDestination destination = HelpDestination::billing;

    bool operator==(const OfflineHelpTopic&) const = default;
};

struct OfflineHelpResult {
    int score = 0;
    OfflineHelpTopic topic;
};

// The prepared topics, in list order.
const std::vector<OfflineHelpTopic>& offlineHelpTopics();

// The query's search words: lower case, split at everything but a-z and
// 0-9, at least two characters, no stop words, each once.
std::vector<std::string> offlineHelpWords(std::string_view query);

// The matching topics, best first: by score, then those of the current
// section, then by title. Without a search word every topic matches.
std::vector<OfflineHelpResult> findOfflineHelp(std::string_view query, int currentSection);

// The searchable help dialog. It works without any network and sends
// nothing anywhere; it closes with the chosen destination or with nothing.
class OfflineHelpDialog : public QDialog {
    Q_OBJECT
public:
    OfflineHelpDialog(int currentSection, bool guideModeEnabled, QWidget* parent = nullptr);

    static QCoro::Task<std::optional<HelpDestination>> show(QWidget* context, int currentSection,
                                                            bool guideModeEnabled);

    std::optional<HelpDestination> chosen() const { return _chosen; }

private:
    void _rebuild();
    void _choose(HelpDestination destination);

    int _currentSection;
    QLineEdit* _search;
    QWidget* _results;
    QVBoxLayout* _resultsLayout;
    std::optional<HelpDestination> _chosen;
};

}  // namespace lumbrisk
