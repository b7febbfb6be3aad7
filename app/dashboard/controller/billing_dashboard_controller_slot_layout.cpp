// The dashboard controller's slot settings: those read at start, the slot
// names and layout, and the business preset.
#include "dashboard/controller/billing_dashboard_controller.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "async/detach.h"
#include "core/text.h"
#include "dashboard/controller/dashboard_record_commons.h"
#include "dashboard/core/business_presets.h"
#include "rules/dashboard_helpers.h"

namespace lumbrisk {

using dashboard_records::kAdminEnabledKey;
using dashboard_records::kAdminPinKey;
using dashboard_records::kStaffPermissionsKey;
using dashboard_records::logFailure;

namespace {

// These strings are the storage keys themselves. Renaming one orphans its stored value, and
// _loadSlotSettings then quietly takes the default for it.
constexpr const char* kSlotCountKey = "billingSlotCount";
constexpr const char* kSlotNamesKey = "billingSlotNames";
constexpr const char* kSlotSectionsKey = "billingSlotSections";
constexpr const char* kVerticalSlotsKey = "billingVerticalSlots";
constexpr const char* kBusinessPresetKey = "billingBusinessPreset";
constexpr const char* kGuideModeKey = "billingGuideMode";

}  // namespace

// ---- Slot layout

void BillingDashboardController::_loadSlotSettings() {
    // Settings are read from memory; the device profile is the standard one.
    const DashboardSettingsPort& settings = _ports.settings;
    const std::int64_t storedCount = settings.getInt(kSlotCountKey).value_or(kDefaultSlotCount);
    SlotNames names = SlotLayout::_decodeSlotNames(settings.getString(kSlotNamesKey));
    std::vector<SlotSectionConfig> sections =
        SlotLayout::_decodeSlotSections(settings.getString(kSlotSectionsKey));
    const std::string preset = BusinessPresets::_normalizeBusinessPreset(
        settings.getString(kBusinessPresetKey).value_or(""));
    // Sections are settled before names because each can be derived from the other: missing
    // sections are built from the count and names, and only then are missing names filled from the
    // sections. With neither stored, both start from the preset and the count.
    if (sections.empty()) {
        sections = SlotLayout::_slotSectionsFromNames(preset, storedCount, names);
    }
    if (names.empty()) {
        names = SlotLayout::_slotNamesFromSections(sections);
    }
    // The sections decide the slot count; the stored count only helps to derive them when none are
    // stored. A stored count of 8 beside sections that total 12 gives 12.
    _slotCount = SlotLayout::_slotSectionTotal(sections);
    _slotNames = std::move(names);
    _slotSections = std::move(sections);
    _businessPreset = preset;
    _verticalSlots = settings.getBool(kVerticalSlotsKey).value_or(false);
    _adminEnabled = settings.getBool(kAdminEnabledKey).value_or(false);
    _adminPin = settings.getString(kAdminPinKey).value_or("");
    _staffPermissions =
        StaffPermissions::_decodeStaffPermissions(settings.getString(kStaffPermissionsKey));
    _guideMode = settings.getBool(kGuideModeKey).value_or(false);
    if (_selectedSlot > _slotCount) {
        _selectedSlot = _slotCount;
    }
    // Runs after the layout fields are set, since it compares _slotCount with the drafts and may
    // widen the layout, and before _rebuild, so that the rebuild sees the final one.
    _ensureSlotSettingsCoverDrafts(_drafts);
    _rebuild();
}

// Widens the layout when an active draft sits on a slot beyond the last one, and does nothing
// otherwise, so it never shrinks it. With 10 slots and a draft on 13, the sections are expanded to
// cover 13.
void BillingDashboardController::_ensureSlotSettingsCoverDrafts(const BillDrafts& drafts) {
    const std::int64_t highest = highestActiveDraftSlot(drafts);
    if (_slotCount >= highest) {
        return;
    }
    std::vector<SlotSectionConfig> sections = SlotLayout::_expandSlotSectionsToCount(
        _slotSections, highest, _businessPreset, _slotCount, _slotNames);
    SlotNames names = SlotLayout::_slotNamesFromSections(sections);
    // Names already in use are laid over the generated ones, so expanding keeps custom names, and
    // slots without one take the name from their section.
    for (const auto& [slot, name] : _slotNames) {
        names.set(slot, name);
    }
    _slotSections = sections;
    _slotNames = names;
    _slotCount = SlotLayout::_slotSectionTotal(sections);
    if (_selectedSlot < 1 || _selectedSlot > _slotCount) {
        _selectedSlot = highest;
    }
    // Memory already holds the new layout, so the write runs detached and a failure is only
    // logged. The locals were copied into the fields above and can be moved here.
    detach(_persistSlotLayout(std::move(names), std::move(sections)),
           [](std::exception_ptr error) { logFailure("slot layout not saved", error); });
}

// Takes both arguments by value, because the detached coroutine can outlive the caller's locals.
// Past the first wait it uses only them and the settings reference, not the controller's fields.
QCoro::Task<void> BillingDashboardController::_persistSlotLayout(
    SlotNames names, std::vector<SlotSectionConfig> sections) {
    DashboardSettingsPort& settings = _ports.settings;
    auto counting = settings.setInt(kSlotCountKey, SlotLayout::_slotSectionTotal(sections));
    co_await counting;
    auto naming = settings.setString(kSlotNamesKey, SlotLayout::_encodeSlotNames(names));
    co_await naming;
    auto sectioning =
        settings.setString(kSlotSectionsKey, SlotLayout::_encodeSlotSections(sections));
    co_await sectioning;
}

// Asks for permission, shows the editor, checks the answer against the drafts, writes the four
// settings and only then changes the fields. A write that throws therefore leaves the layout in
// memory as it was.
QCoro::Task<void> BillingDashboardController::_openSlotSettings() {
    QPointer<BillingDashboardController> self(this);
    DashboardUiPort& ui = _ports.ui;
    DashboardSettingsPort& settings = _ports.settings;
    auto asking = _requireStaffPermission(
        std::string(BillingStaffPermission::changeSlotSettings),
        "change " + BusinessPresets::_businessPresetSlotTerm(_businessPreset) + " settings");
    // The wait is evaluated first, so self is tested after it: the controller may be destroyed
    // while the question is open.
    if (!co_await asking || !self) {
        co_return;
    }
    SlotSettingsRequest request{_slotCount,
                                _slotSections.empty() ? SlotLayout::_slotSectionsFromNames(
                                                            _businessPreset, _slotCount, _slotNames)
                                                      : _slotSections,
                                _verticalSlots, kStandardRecommendedSlots, _businessPreset};
    auto editing = ui.editSlotSettings(std::move(request));
    const std::optional<SlotSettingsAnswer> answer = co_await editing;
    if (!answer || !self) {
        co_return;
    }
    const std::int64_t count = SlotLayout::_slotSectionTotal(answer->sections);
    if (count == _slotCount && SlotLayout::_slotSectionsEqual(answer->sections, _slotSections) &&
        answer->verticalSlots == _verticalSlots) {
        co_return;
    }
    // A layout may not end below a slot that has a draft. With drafts on 3 and 9, a new total of 8
    // is refused and 9 is accepted; without drafts highest stays 0.
    std::int64_t highest = 0;
    for (const auto& [slot, draft] : _drafts) {
        highest = std::max(highest, slot);
    }
    if (count < highest) {
        ui.showSnackBar("Finish or clear " +
                        BusinessPresets::_businessPresetDefaultSlotLabel(_businessPreset, highest) +
                        " before reducing " +
                        BusinessPresets::_businessPresetSlotTermPlural(_businessPreset) + ".");
        co_return;
    }
    // Applying a layout names every slot after its section again.
    SlotNames names = SlotLayout::_slotNamesFromSections(answer->sections);
    auto counting = settings.setInt(kSlotCountKey, count);
    co_await counting;
    auto sectioning =
        settings.setString(kSlotSectionsKey, SlotLayout::_encodeSlotSections(answer->sections));
    co_await sectioning;
    auto naming = settings.setString(kSlotNamesKey, SlotLayout::_encodeSlotNames(names));
    co_await naming;
    auto vertical = settings.setBool(kVerticalSlotsKey, answer->verticalSlots);
    co_await vertical;
    if (!self) {
        co_return;
    }
    _slotCount = count;
    _slotSections = answer->sections;
    _slotNames = std::move(names);
    _verticalSlots = answer->verticalSlots;
    if (_selectedSlot > _slotCount) {
        _selectedSlot = _slotCount;
    }
    _rebuild();
}

QCoro::Task<void> BillingDashboardController::_renameSlot(std::int64_t slot) {
    QPointer<BillingDashboardController> self(this);
    DashboardUiPort& ui = _ports.ui;
    SlotRenameRequest request{slot, _slotNames.valueOr(slot, ""), _businessPreset};
    auto asking = ui.askSlotName(std::move(request));
    const std::optional<std::string> answer = co_await asking;
    if (!answer || !self) {
        co_return;
    }
    // Copied after the dialog closes, so names changed while it was open are kept, and _slotNames
    // stays as it is until the write succeeds.
    SlotNames names = _slotNames;
    const std::string name = trim(*answer);
    // A blank answer removes the slot's name instead of storing an empty one; " Patio " is stored
    // as "Patio".
    if (name.empty()) {
        names.erase(slot);
    } else {
        names.set(slot, name);
    }
    auto saving = _saveSlotNames(std::move(names));
    co_await saving;
}

QCoro::Task<void> BillingDashboardController::_saveSlotNames(SlotNames names) {
    QPointer<BillingDashboardController> self(this);
    DashboardSettingsPort& settings = _ports.settings;
    auto writing = settings.setString(kSlotNamesKey, SlotLayout::_encodeSlotNames(names));
    co_await writing;
    if (!self) {
        co_return;
    }
    _slotNames = std::move(names);
    _rebuild();
}

// ---- Business preset

QCoro::Task<void> BillingDashboardController::_saveBusinessPreset(std::string preset) {
    // Compared in normalized form, the form _businessPreset holds. Choosing the current preset
    // ends here, with no permission question and no log entry.
    const std::string next = BusinessPresets::_normalizeBusinessPreset(preset);
    if (next == _businessPreset) {
        co_return;
    }
    QPointer<BillingDashboardController> self(this);
    DashboardSettingsPort& settings = _ports.settings;
    auto asking = _requireStaffPermission(std::string(BillingStaffPermission::addEditProducts),
                                          "change business preset");
    if (!co_await asking || !self) {
        co_return;
    }
    // Built before the write, while _businessPreset is still the old preset that the details must
    // name.
    auto log = std::make_shared<BillingProductLog>();
    log->id = _ports.store.newId();
    log->time = _activeDateTimeNow();
    log->action = "preset_changed";
    log->productId = "";
    log->productName = "Business preset";
    log->details = BusinessPresets::_presetChangeDetails(_businessPreset, next);
    // The setting is written first: a refused write throws before anything
    // is logged, so the log never tells of a change that did not happen.
    const std::string previous = _businessPreset;
    auto writing = settings.setString(kBusinessPresetKey, next);
    co_await writing;
    if (!self) {
        co_return;
    }
    // The log list is read after the wait, so entries added while the setting was being written
    // are included. The new entry goes first.
    RecordList<BillingProductLog> logs{log};
    logs.insert(logs.end(), _storeSnapshot.productLogs.begin(), _storeSnapshot.productLogs.end());
    BillingStoreSnapshot::Changes changes;
    changes.productLogs = std::move(logs);
    // C++ does not allow co_await inside a catch handler, so the exception is kept here and the
    // setting is restored after the try block.
    std::exception_ptr failure;
    try {
        auto committing = _saveBillingStore(_storeSnapshot.copyWith(std::move(changes)));
        co_await committing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Not logged, so not made: the setting goes back to the preset still
        // in use. Best effort; the caller hears of the commit's failure.
        if (self) {
            try {
                auto restoring = settings.setString(kBusinessPresetKey, previous);
                co_await restoring;
            } catch (...) {
            }
        }
        // Rethrown even when the controller is gone or the restore failed, so the caller sees the
        // commit's error and not the restore's.
        std::rethrow_exception(failure);
    }
    if (!self) {
        co_return;
    }
    _businessPreset = next;
    _rebuild();
}

}  // namespace lumbrisk
