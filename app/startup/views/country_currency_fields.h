#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QCoro/QCoroTask>

#include "account/store_regional_profile.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace lumbrisk {

// Region codes retired from use, translated before they are looked up.
std::string translateRetiredRegion(std::string_view code);

// The region of the operating system's preferred locale (LC_ALL, LC_MESSAGES
// or LANG, else Qt's system locale), or nothing when it names no region.
std::optional<std::string> preferredLocaleRegion();
// Tests decide the preferred region; an empty function restores the system's.
void setPreferredLocaleRegionForTesting(std::function<std::optional<std::string>()> provider);

// The text shown for a code: "INR — Indian Rupee" with the code, else the name.
QString regionDisplay(std::string_view code, const std::vector<RegionTableEntry>& table,
                      bool showCode);
// The entries whose code, a space and name contain the trimmed search text,
// both in lower case; every entry for an empty search; in table order.
std::vector<RegionTableEntry> filterRegionTable(const std::vector<RegionTableEntry>& table,
                                                std::string_view search);

// The state of the regional fields, kept apart from the widgets.
class StoreRegionFieldsState {
public:
    std::string countryCode = "IN";
    std::string currencyCode = "INR";
    std::string phone;
    std::string address;
    // Once the user picks a currency, a new country no longer changes it.
    bool currencyChosen = false;
    bool localeApplied = false;

    // Proposes a country from the locale's region and its currency; runs once.
    // Answers whether it ran.
    bool applyLocale(const std::optional<std::string>& localeRegion);
    void selectCountry(const std::string& code);
    void selectCurrency(const std::string& code);
    // The reported profile: preset "general", phone and address trimmed.
    StoreRegionalProfile profile() const;
};

// A read-only field that shows a table value and opens the searchable
// picker. The whole field is one button.
class StoreRegionPicker : public QWidget {
    Q_OBJECT
public:
    StoreRegionPicker(const QString& objectName, const QString& label,
                      const std::vector<RegionTableEntry>& table, bool showCode,
                      std::function<void(const std::string&)> onSelected,
                      const QString& helper = QString(), QWidget* parent = nullptr);

    void setValue(const std::string& code);
    const std::string& value() const { return _value; }
    QString shownText() const;

    // The picker dialog: the chosen code, or nothing on Cancel.
    static QCoro::Task<std::optional<std::string>> pick(QWidget* context, QString label,
                                                        std::string current,
                                                        const std::vector<RegionTableEntry>& table,
                                                        bool showCode);

private:
    QCoro::Task<void> _open();

    QString _label;
    const std::vector<RegionTableEntry>& _table;
    bool _showCode;
    std::function<void(const std::string&)> _onSelected;
    std::string _value;
    QPushButton* _button;
};

// The dialog behind a picker: a search field over the table's entries.
class StoreRegionPickerDialog : public QDialog {
    Q_OBJECT
public:
    StoreRegionPickerDialog(const QString& label, std::string current,
                            const std::vector<RegionTableEntry>& table, bool showCode,
                            QWidget* parent = nullptr);

    const std::optional<std::string>& chosen() const { return _chosen; }
    void setSearch(const QString& text);

private:
    void _rebuild();

    const std::vector<RegionTableEntry>& _table;
    std::string _current;
    bool _showCode;
    std::string _search;
    std::optional<std::string> _chosen;
    QLineEdit* _searchField;
    QListWidget* _list;
    QLabel* _empty;
};

// Country, billing currency, phone and address of a new store; reports a
// profile whenever one of them changes.
class StoreRegionFields : public QWidget {
    Q_OBJECT
public:
    explicit StoreRegionFields(std::function<void(const StoreRegionalProfile&)> onChanged,
                               QWidget* parent = nullptr);

    const StoreRegionFieldsState& state() const { return _state; }
    void emitProfile();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _refresh();

    StoreRegionFieldsState _state;
    std::function<void(const StoreRegionalProfile&)> _onChanged;
    StoreRegionPicker* _country;
    StoreRegionPicker* _currency;
    QLineEdit* _phone;
    QPlainTextEdit* _address;
};

}  // namespace lumbrisk
