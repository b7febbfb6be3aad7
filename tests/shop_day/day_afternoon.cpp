#include "shop_day/shop_day.h"

namespace lumbrisk::shopday {

void runAfternoon(ShopDay&) {}

}  // namespace lumbrisk::shopday
