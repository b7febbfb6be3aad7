#include "shop_day/shop_day.h"

namespace lumbrisk::shopday {

void runEvening(ShopDay&) {}

}  // namespace lumbrisk::shopday
