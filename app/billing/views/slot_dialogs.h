#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "billing/core/slot_dialog_rules.h"
#include "billing/views/billing_widget_kit.h"
#include "dashboard/core/slot_layout.h"

namespace lumbrisk {

// What the slot settings dialog opens with.
struct SlotSettingsInputs {
    std::int64_t slotCount = 0;
    std::vector<SlotSectionConfig> sections;
    bool verticalSlots = false;
    std::string profileLabel = "Standard device profile";
    std::int64_t recommendedSlots = 20;
    std::string preset;
};

// The slot settings dialog's answer.
struct SlotSettingsResult {
    std::vector<SlotSectionConfig> sections;  // names trimmed, in row order
    bool verticalSlots = false;
    std::int64_t slotCount() const { return SlotLayout::_slotSectionTotal(sections); }
};

struct SlotRenameInputs {
    std::int64_t slot = 0;
    std::string currentName;
    std::string preset;
};

struct SlotTargetInputs {
    std::string title;  // SlotDialogRules::shiftTitle / mergeTitle
    std::int64_t slotCount = 0;
    std::int64_t selectedSlot = 0;
    SlotNames slotNames;
    // (slot, total) of the open drafts that hold lines (SlotDialogRules::activeDraftTotals).
    std::vector<std::pair<std::int64_t, double>> activeDraftTotals;
    bool activeOnly = false;  // true for Merge
    std::string preset;
};

// The slot layout editor: named sections with their counts and the
// reverse-L switch. Apply checks the rows; a refusal shows as an overlay
// message and the dialog stays open with everything as typed.
class SlotSettingsDialog : public QDialog {
    Q_OBJECT
public:
    SlotSettingsDialog(SlotSettingsInputs inputs, BillingOverlayCallback overlay,
                       QWidget* parent = nullptr);

    const std::optional<SlotSettingsResult>& answer() const { return _answer; }
    std::vector<SlotSectionRowText> rows() const;

private:
    struct Row {
        QWidget* widget;
        QLineEdit* name;
        QLineEdit* count;
    };
    void _addRow(const SlotSectionRowText& text);
    void _addSection();
    void _removeSection(QWidget* row);
    void _refresh();
    void _apply();
    void _overlay(const std::string& text);

    SlotSettingsInputs _inputs;
    BillingOverlayCallback _showOverlay;
    std::vector<Row> _rows;
    QVBoxLayout* _rowsLayout;
    QLabel* _totalLine;
    QFrame* _warning;
    QCheckBox* _verticalSlots;
    std::optional<SlotSettingsResult> _answer;
};

// Gives one slot a custom name: "Save" answers the text as typed, "Clear"
// an empty text.
class SlotRenameDialog : public QDialog {
    Q_OBJECT
public:
    SlotRenameDialog(SlotRenameInputs inputs, QWidget* parent = nullptr);
    const std::optional<std::string>& answer() const { return _answer; }
    QLineEdit* field() const { return _field; }

private:
    QLineEdit* _field;
    std::optional<std::string> _answer;
};

// Picks the target slot of a Shift or a Merge; a chip answers its slot.
class SlotTargetDialog : public QDialog {
    Q_OBJECT
public:
    SlotTargetDialog(const SlotTargetInputs& inputs, QWidget* parent = nullptr);
    const std::optional<std::int64_t>& answer() const { return _answer; }

private:
    std::optional<std::int64_t> _answer;
};

// Open the dialogs modally over `parent` and answer once they close:
// nothing for Cancel, Escape, or when the dialog goes with its parent.
// g++ 12: name the returned task in a local before awaiting it.
QCoro::Task<std::optional<SlotSettingsResult>> askSlotSettings(QWidget* parent,
                                                               SlotSettingsInputs inputs,
                                                               BillingOverlayCallback overlay = {});
QCoro::Task<std::optional<std::string>> askSlotName(QWidget* parent, SlotRenameInputs inputs);
QCoro::Task<std::optional<std::int64_t>> pickSlotTarget(QWidget* parent, SlotTargetInputs inputs);

}  // namespace lumbrisk
