#pragma once

#include <cstdint>

#include "billing/views/slot_boards.h"

// Shared by the slot boards' files.
namespace lumbrisk::slot_board_parts {

// What a tile of `slot` shows of the values, `labels` being the board's
// revision of its labels; the slot's lines are shared with `lines` (the
// board's) while they stay the same.
SlotTileShown shownOf(std::int64_t slot, const SlotBoardValues& v, int labels,
                      SlotLinesShown& lines);

// A tile of `kind` showing `slot` of the values, made in `parent`; the long
// press is bound only `withLongPress`.
SlotTileView* makeSlotTile(SlotTileView::Kind kind, std::int64_t slot, const SlotBoardValues& v,
                           const SlotBoardCallbacks& callbacks, bool withLongPress,
                           QWidget* parent);

// Draws `slot` of the values on `tile`, binding the actions anew when it
// showed another slot.
void drawSlotTile(SlotTileView* tile, std::int64_t slot, const SlotBoardValues& v,
                  const SlotBoardCallbacks& callbacks, bool withLongPress);

// Whether the labels the tiles are drawn with changed; then `revision`
// counts up, so every tile's shown value differs.
bool followLabels(std::optional<SlotBoardLabels>& shown, int& revision, const SlotBoardValues& v);

}  // namespace lumbrisk::slot_board_parts
