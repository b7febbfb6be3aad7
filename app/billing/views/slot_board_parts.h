#pragma once

#include <cstdint>
#include <vector>

#include "billing/views/slot_boards.h"

// Shared by the slot boards' files.
namespace lumbrisk::slot_board_parts {

// A tile of `kind` showing `slot` of the values; the long press is bound
// only `withLongPress`.
SlotTileView* makeSlotTile(SlotTileView::Kind kind, std::int64_t slot, const SlotBoardValues& v,
                           const SlotBoardCallbacks& callbacks, bool withLongPress);

// Brings `tile` to `slot` of the values. Its texts are made again only when
// it showed another slot, or the slot's draft or selection changed, or
// `labelsChanged`; otherwise the tile is left alone.
void refreshSlotTile(SlotTileView* tile, std::int64_t slot, const SlotBoardValues& v,
                     const SlotBoardCallbacks& callbacks, bool withLongPress, bool labelsChanged);

// Puts `tiles` in the tab order in their order, and the focusable widgets
// of `part` (the tiles among them) where `part` sits in it. Tiles made
// after the window's other widgets would otherwise come last.
void placeTilesInTabOrder(QWidget* part, const std::vector<SlotTileView*>& tiles);

}  // namespace lumbrisk::slot_board_parts
