#pragma once

#include <cstdint>

#include "billing/views/slot_boards.h"

// Shared by the slot boards' files.
namespace lumbrisk::slot_board_parts {

// The tile of `slot` with its label, draft and state from the values; the
// long press is bound only `withLongPress`.
SlotTileView* makeSlotTile(SlotTileView::Kind kind, std::int64_t slot, const SlotBoardValues& v,
                           const SlotBoardCallbacks& callbacks, bool withLongPress);

}  // namespace lumbrisk::slot_board_parts
