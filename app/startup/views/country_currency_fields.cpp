/*
 * Lets the user enter a store's country, currency, phone and address, and hands the combined
 * profile to a callback. Each picker button opens a searchable dialog; the chosen code goes into a
 * widget-free state object, the buttons are redrawn from that state, and then the profile is
 * reported. The first show proposes a country from the system locale, and the currency follows the
 * country until the user picks one.
 */
#include "startup/views/country_currency_fields.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <utility>

#include "core/text.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/control_text.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/form_field.h"
#include "ui/widgets/glyph_icon.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

// Retired code first, current code second, so "ZR" becomes "CD". The lookup compares exactly, so
// entries must be upper case.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kRetiredRegions = {{
    {"BU", "MM"},
    {"DD", "DE"},
    {"FX", "FR"},
    {"TP", "TL"},
    {"YD", "YE"},
    {"ZR", "CD"},
}};

constexpr int kPhoneMaxLength = 40;
// Counted in code points and enforced by the address handler, because QPlainTextEdit has no
// maximum length of its own.
constexpr std::size_t kAddressMaxLength = 500;

// Returned by reference so that the setter can replace it. An empty function means no override.
std::function<std::optional<std::string>()>& regionProvider() {
    static std::function<std::optional<std::string>()> provider;
    return provider;
}

// The region of a POSIX locale name such as "en_IN.UTF-8@euro".
std::optional<std::string> regionOfLocaleName(std::string_view name) {
    // "en_IN.UTF-8@euro" leaves "IN.UTF-8@euro" after the underscore, which is cut at the first
    // '.' or '@' to "IN". Names such as "C" or "POSIX" have no underscore and give nothing.
    const std::size_t underscore = name.find('_');
    if (underscore == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view region = name.substr(underscore + 1);
    region = region.substr(0, region.find_first_of(".@"));
    // Two letters ("IN") or three digits ("419") pass. The cast is needed because std::isalpha is
    // undefined for negative char values.
    const bool letters = region.size() == 2 &&
                         std::isalpha(static_cast<unsigned char>(region[0])) &&
                         std::isalpha(static_cast<unsigned char>(region[1]));
    const bool digits = region.size() == 3 && std::all_of(region.begin(), region.end(), [](char c) {
                            return c >= '0' && c <= '9';
                        });
    if (!letters && !digits) {
        return std::nullopt;
    }
    // Upper case lets a name like "en_in" match the retired codes, which are compared exactly.
    return toUpper(region);
}

}  // namespace

// A code that is not in the list, including an empty one, comes back unchanged.
std::string translateRetiredRegion(std::string_view code) {
    for (const auto& [retired, current] : kRetiredRegions) {
        if (code == retired) {
            return std::string(current);
        }
    }
    return std::string(code);
}

// The first variable that is set and not empty decides alone. With LC_ALL="C" and
// LANG="en_IN.UTF-8" the answer is nothing, not "IN", and Qt's locale is asked only when all three
// are unset or empty.
std::optional<std::string> preferredLocaleRegion() {
    // An override's answer is final, even when it is nothing.
    if (regionProvider()) {
        return regionProvider()();
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            return regionOfLocaleName(value);
        }
    }
    const QString code = QLocale::territoryToCode(QLocale::system().territory());
    if (code.isEmpty()) {
        return std::nullopt;
    }
    return code.toStdString();
}

void setPreferredLocaleRegionForTesting(std::function<std::optional<std::string>()> provider) {
    regionProvider() = std::move(provider);
}

// A code missing from the table leaves the name empty: the result is then an empty text, or the
// code and dash with nothing after them when showCode is set.
QString regionDisplay(std::string_view code, const std::vector<RegionTableEntry>& table,
                      bool showCode) {
    std::string_view name;
    for (const RegionTableEntry& entry : table) {
        if (entry.code == code) {
            name = entry.value;
            break;
        }
    }
    const QString shownName = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    if (!showCode) {
        return shownName;
    }
    return QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size())) +
           QStringLiteral(" \u2014 ") + shownName;
}

// Code and name are searched as one text, so "inr ind" finds an entry "INR" / "Indian Rupee"
// across the space between them.
std::vector<RegionTableEntry> filterRegionTable(const std::vector<RegionTableEntry>& table,
                                                std::string_view search) {
    const std::string needle = toLower(trim(search));
    std::vector<RegionTableEntry> matches;
    for (const RegionTableEntry& entry : table) {
        if (needle.empty()) {
            matches.push_back(entry);
            continue;
        }
        std::string haystack(entry.code);
        haystack += ' ';
        haystack += entry.value;
        if (toLower(haystack).find(needle) != std::string::npos) {
            matches.push_back(entry);
        }
    }
    return matches;
}

bool StoreRegionFieldsState::applyLocale(const std::optional<std::string>& localeRegion) {
    if (localeApplied) {
        return false;
    }
    // Set even if the locale yields no usable region, so showing the form again cannot overwrite
    // what the user has chosen since.
    localeApplied = true;
    // "DD" becomes "DE" before the check, so a retired code can still propose a country. A region
    // that isCountryCode turns down ends as "IN", and the currency is then derived from the final
    // country.
    const std::string region = localeRegion ? translateRetiredRegion(*localeRegion) : "";
    countryCode = StoreRegionalProfile::isCountryCode(region) ? region : "IN";
    currencyCode = StoreRegionalProfile::suggestedCurrency(countryCode);
    return true;
}

// If the user has picked "EUR", a later change of country leaves it alone; before any such pick
// the currency is replaced by the new country's suggestion.
void StoreRegionFieldsState::selectCountry(const std::string& code) {
    countryCode = code;
    if (!currencyChosen) {
        currencyCode = StoreRegionalProfile::suggestedCurrency(code);
    }
}

void StoreRegionFieldsState::selectCurrency(const std::string& code) {
    currencyCode = code;
    // Set even when the picked currency equals the present one, so confirming the suggestion also
    // pins it.
    currencyChosen = true;
}

// Trimming happens on the copy only. The state keeps the text as typed, spaces included.
StoreRegionalProfile StoreRegionFieldsState::profile() const {
    StoreRegionalProfile profile;
    profile.countryCode = countryCode;
    profile.currencyCode = currencyCode;
    profile.businessPreset = "general";
    profile.contactPhone = trim(phone);
    profile.address = trim(address);
    return profile;
}

// The table is held by reference and must outlive the picker. The button has no text until
// setValue is called.
StoreRegionPicker::StoreRegionPicker(const QString& objectName, const QString& label,
                                     const std::vector<RegionTableEntry>& table, bool showCode,
                                     std::function<void(const std::string&)> onSelected,
                                     const QString& helper, QWidget* parent)
    : QWidget(parent),
      _label(label),
      _table(table),
      _showCode(showCode),
      _onSelected(std::move(onSelected)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* title = new QLabel(label);
    title->setObjectName(objectName + QStringLiteral("Label"));
    title->setStyleSheet(QStringLiteral("font-size: 12px;"));
    _button = new QPushButton;
    _button->setObjectName(objectName);
    _button->setAccessibleName(label);
    _button->setStyleSheet(QStringLiteral("text-align: left; padding: 8px 10px;"));
    title->setBuddy(_button);
    layout->addWidget(title);
    layout->addWidget(_button);
    if (!helper.isEmpty()) {
        auto* helperLabel = new QLabel(helper);
        helperLabel->setObjectName(objectName + QStringLiteral("Helper"));
        helperLabel->setWordWrap(true);
        helperLabel->setStyleSheet(QStringLiteral("font-size: 11px;"));
        layout->addWidget(helperLabel);
    }
    connect(_button, &QPushButton::clicked, this, [this] { _open(); });
}

// Does not call _onSelected, so redrawing the picker from the state cannot start another round of
// selection and reporting.
void StoreRegionPicker::setValue(const std::string& code) {
    _value = code;
    _button->setText(controlText(shownText()) + QStringLiteral("  \u25BE"));
    _button->setToolTip(shownText());
}

QString StoreRegionPicker::shownText() const {
    return regionDisplay(_value, _table, _showCode);
}

// The picker may be destroyed while its dialog is open, so self is checked after the wait before a
// member is touched. Cancel gives no code and keeps the old value. The click handler drops this
// task, so no caller could receive an exception; it ends here.
QCoro::Task<void> StoreRegionPicker::_open() {
    QPointer<StoreRegionPicker> self(this);
    try {
        const std::optional<std::string> chosen =
            co_await pick(this, _label, _value, _table, _showCode);
        if (self && chosen && _onSelected) {
            _onSelected(*chosen);
        }
    } catch (...) {
    }
}

// Label and current code are taken by value, so the suspended coroutine owns its copies; the table
// is a reference and must live until the dialog finishes.
QCoro::Task<std::optional<std::string>> StoreRegionPicker::pick(
    QWidget* context, QString label, std::string current,
    const std::vector<RegionTableEntry>& table, bool showCode) {
    QPointer<StoreRegionPickerDialog> dialog(
        new StoreRegionPickerDialog(label, std::move(current), table, showCode, context));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    std::optional<std::string> chosen;
    // The choice is copied out while the dialog still exists, because it deletes itself on close
    // and may be gone when the coroutine resumes.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [&chosen, dialog] { chosen = dialog->chosen(); });
    showInWindow(dialog);
    co_await dialogFinished(dialog);
    co_return chosen;
}

StoreRegionPickerDialog::StoreRegionPickerDialog(const QString& label, std::string current,
                                                 const std::vector<RegionTableEntry>& table,
                                                 bool showCode, QWidget* parent)
    : QDialog(parent), _table(table), _current(std::move(current)), _showCode(showCode) {
    setObjectName(QStringLiteral("regionPickerDialog"));
    setWindowTitle(QStringLiteral("Select ") + label);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Select ") + label);
    title->setObjectName(QStringLiteral("dialogTitle"));
    layout->addWidget(title);

    auto* content = new QWidget;
    content->setFixedSize(440, 400);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    auto* searchLabel = new QLabel(QStringLiteral("Search ") + label);
    searchLabel->setObjectName(QStringLiteral("regionPickerSearchLabel"));
    _searchField = new QLineEdit;
    _searchField->setObjectName(QStringLiteral("regionPickerSearch"));
    _searchField->setAccessibleName(searchLabel->text());
    _searchField->addAction(glyphIcon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    searchLabel->setBuddy(_searchField);
    _list = new QListWidget;
    _list->setObjectName(QStringLiteral("regionPickerList"));
    _empty = new QLabel(QStringLiteral("No matches found"));
    _empty->setObjectName(QStringLiteral("regionPickerEmpty"));
    _empty->setAlignment(Qt::AlignCenter);
    contentLayout->addWidget(searchLabel);
    contentLayout->addWidget(_searchField);
    contentLayout->addWidget(_list, 1);
    contentLayout->addWidget(_empty, 1);
    layout->addWidget(content);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("regionPickerCancel"));
    // As the dialog's only push button, an auto-default Cancel would be pressed by Enter in the
    // search field.
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_searchField, &QLineEdit::textChanged, this, &StoreRegionPickerDialog::setSearch);
    // One click both chooses and closes. The code is read from the item's data, because the
    // visible text may hold only the name.
    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        _chosen = item->data(Qt::UserRole).toString().toStdString();
        accept();
    });
    // Activation lets the keyboard choose the current row, with the same result as a click.
    connect(_list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        _chosen = item->data(Qt::UserRole).toString().toStdString();
        accept();
    });
    // The search is still empty, so this fills the list with the whole table.
    _rebuild();
    _searchField->setFocus();
}

void StoreRegionPickerDialog::setSearch(const QString& text) {
    _search = trimmedUtf8(text);
    _rebuild();
}

// Starts from an empty list each time, so the tick and bold font are put back on the current code
// whenever it is among the matches. Filtering leaves _chosen alone; only picking a row sets it.
void StoreRegionPickerDialog::_rebuild() {
    _list->clear();
    const std::vector<RegionTableEntry> matches = filterRegionTable(_table, _search);
    for (const RegionTableEntry& entry : matches) {
        auto* item = new QListWidgetItem(regionDisplay(entry.code, _table, _showCode));
        // The click and activation handlers read the code back from this role.
        item->setData(Qt::UserRole, QString::fromUtf8(entry.code.data(),
                                                      static_cast<qsizetype>(entry.code.size())));
        if (entry.code == _current) {
            item->setIcon(glyphIcon(QStringLiteral("\u2713"), currentTheme().primary));
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
            item->setBackground(currentTheme().primaryTint);
        }
        _list->addItem(item);
    }
    // The list and the "No matches found" label share one place in the layout, so exactly one of
    // them may be visible.
    _list->setVisible(!matches.empty());
    _empty->setVisible(matches.empty());
}

StoreRegionFields::StoreRegionFields(std::function<void(const StoreRegionalProfile&)> onChanged,
                                     QWidget* parent)
    : QWidget(parent), _onChanged(std::move(onChanged)) {
    setObjectName(QStringLiteral("storeRegionFields"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The pickers call back after waiting for a dialog, and the form may be gone by then; a
    // guarded pointer lets the handlers notice.
    const QPointer<StoreRegionFields> self(this);
    _country = new StoreRegionPicker(
        QStringLiteral("countryPicker"), QStringLiteral("Country / region"),
        StoreRegionalProfile::countryTable(), false, [self](const std::string& code) {
            if (self) {
                self->_state.selectCountry(code);
                // State first, then both buttons, since a new country may also have changed the
                // currency, and the report last.
                self->_refresh();
                self->emitProfile();
            }
        });
    _currency = new StoreRegionPicker(
        QStringLiteral("currencyPicker"), QStringLiteral("Billing currency"),
        StoreRegionalProfile::currencyTable(), true,
        [self](const std::string& code) {
            if (self) {
                self->_state.selectCurrency(code);
                self->_refresh();
                self->emitProfile();
            }
        },
        QStringLiteral("Choose your currency. No amount conversion."));

    auto* phoneField =
        new FormField(QStringLiteral("storePhoneField"), QStringLiteral("Store phone (optional)"),
                      QStringLiteral("\u260E"));
    _phone = phoneField->edit();
    _phone->setMaxLength(kPhoneMaxLength);
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);

    auto* addressLabel = new QLabel(QStringLiteral("Store address (optional)"));
    addressLabel->setObjectName(QStringLiteral("storeAddressFieldLabel"));
    addressLabel->setStyleSheet(QStringLiteral("font-size: 12px;"));
    _address = new QPlainTextEdit;
    _address->setObjectName(QStringLiteral("storeAddressField"));
    _address->setAccessibleName(addressLabel->text());
    // Tab moves to the next widget instead of being typed into the address.
    _address->setTabChangesFocus(true);
    // Room for one to three lines plus 18 pixels: a line spacing of 16 gives a height between 34
    // and 66.
    const int lineHeight = _address->fontMetrics().lineSpacing();
    _address->setMinimumHeight(lineHeight + 18);
    _address->setMaximumHeight(lineHeight * 3 + 18);
    addressLabel->setBuddy(_address);

    layout->addWidget(_country);
    layout->addWidget(_currency);
    layout->addWidget(phoneField);
    layout->addWidget(addressLabel);
    layout->addWidget(_address);

    connect(_phone, &QLineEdit::textChanged, this, [this](const QString& text) {
        _state.phone = utf8(text);
        emitProfile();
    });
    connect(_address, &QPlainTextEdit::textChanged, this, [this] {
        QString text = _address->toPlainText();
        const std::string typed = utf8(text);
        // Counting code points makes an emoji count as one and keeps the cut from splitting it. A
        // paste of 503 code points keeps the first 500.
        if (codePointLength(typed) > kAddressMaxLength) {
            // Longer text is cut at the limit, like a field with a maximum length.
            const std::string kept = substrCodePoints(typed, 0, kAddressMaxLength);
            // Without the blocker, setPlainText would emit textChanged and enter this handler
            // again. It also puts the cursor at the start, hence the move to the end.
            const QSignalBlocker block(_address);
            _address->setPlainText(qtext(kept));
            _address->moveCursor(QTextCursor::End);
            // Keeps the stored address equal to what the box now shows.
            text = qtext(kept);
        }
        _state.address = utf8(text);
        emitProfile();
    });
    // Shows the default country and currency without reporting them; the first report that needs
    // no user input comes from showEvent.
    _refresh();
}

void StoreRegionFields::emitProfile() {
    if (_onChanged) {
        _onChanged(_state.profile());
    }
}

// applyLocale answers true only once, so later shows neither propose a country nor report. The
// timer is bound to this object, so a form destroyed before it fires makes no report.
void StoreRegionFields::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_state.applyLocale(preferredLocaleRegion())) {
        _refresh();
        // The first report comes after the first frame, while still shown.
        QTimer::singleShot(0, this, [this] { emitProfile(); });
    }
}

// Only the pickers are redrawn. Phone and address flow the other way, from widget to state, so
// writing them back here is not needed.
void StoreRegionFields::_refresh() {
    _country->setValue(_state.countryCode);
    _currency->setValue(_state.currencyCode);
}

}  // namespace lumbrisk
