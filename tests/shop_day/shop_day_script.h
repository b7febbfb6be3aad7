#pragma once

// The day's cast and catalogue. Every figure the phases check is worked out
// from these, never copied from what the program shows.

namespace lumbrisk::shopday::script {

inline constexpr const char* kPassword = "annapurna7";
inline constexpr const char* kPin = "4826";
// A small restaurant with a store counter: the preset that has KOT and the
// godown-to-counter transfer.
inline constexpr const char* kPreset = "restaurant";
inline constexpr const char* kPresetText = "Restaurant / Caf\u00e9 / Bar / Liquor";

// The printer the program is set to: a raw thermal printer on 80 mm paper.
inline constexpr const char* kPrintEngineText = "Fast thermal raw - TVS/POS printers";
inline constexpr const char* kPaperText = "80mm";

// A 10 kg rice bag (a measured pack) and loose rice sold from it per kg.
inline constexpr const char* kRiceBag = "Sona Masoori Rice 10kg";
inline constexpr double kRiceBagSizeKg = 10;
inline constexpr double kRiceBagPrice = 650;
inline constexpr double kRiceBagCost = 520;
inline constexpr const char* kLooseRice = "Loose Rice";
inline constexpr double kLooseRicePricePerKg = 70;
inline constexpr double kLooseRiceStepKg = 1;

// A packet sold by its barcode.
inline constexpr const char* kBiscuit = "Glucose Biscuit";
inline constexpr const char* kBiscuitBarcode = "8901725181222";
inline constexpr double kBiscuitPrice = 10;
inline constexpr double kBiscuitCost = 8;

// A kitchen item: on the KOT and on the billing token.
inline constexpr const char* kDosa = "Masala Dosa";
inline constexpr double kDosaPrice = 90;

// The new supplier: a purchase into the godown, partly paid now.
inline constexpr const char* kSupplier = "Sri Lakshmi Traders";
inline constexpr const char* kSupplierPhone = "9845012345";
inline constexpr const char* kSupplierInvoice = "SLT-0412";
inline constexpr int kBagsBought = 5;
inline constexpr int kBiscuitsBought = 48;
inline constexpr double kPurchasePaidNow = 2000;

// Moved from the godown to the counter before opening.
inline constexpr int kBagsToCounter = 3;
inline constexpr int kBiscuitsToCounter = 24;

// The first bills. Table 1, cash: biscuits scanned by barcode and a dosa
// typed by name, with its KOT and billing token printed.
// The restaurant's first tables, by slot and by the names the program gives
// them.
inline constexpr int kTable1Slot = 1;
inline constexpr const char* kTable1 = "Table1";
inline constexpr int kTable2Slot = 2;
inline constexpr const char* kTable2 = "Table2";
inline constexpr int kTable3Slot = 3;
inline constexpr const char* kTable3 = "Table3";
inline constexpr int kCashBillBiscuits = 3;
inline constexpr int kCashBillDosas = 1;
// Table 2, UPI with a cash part: loose rice by the kg and a whole bag.
inline constexpr int kSplitBillLooseRiceKg = 2;
inline constexpr int kSplitBillBags = 1;
inline constexpr double kSplitBillCashPart = 290;
// Table 3, on credit to a new borrower who pays part now.
inline constexpr int kCreditBillBags = 1;
inline constexpr int kCreditBillBiscuits = 5;
inline constexpr const char* kBorrower = "Ramesh Kumar";
inline constexpr const char* kBorrowerPhone = "9900112233";
inline constexpr double kCreditBillPaidNow = 200;

inline constexpr const char* kGrocery = "Grocery";
inline constexpr const char* kFood = "Food";

}  // namespace lumbrisk::shopday::script
