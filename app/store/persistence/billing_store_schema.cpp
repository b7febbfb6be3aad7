// The store service's schema: the tables of a new database and the
// upgrades of an older one.
#include "store/persistence/billing_store_service.h"

namespace lumbrisk {
namespace {

// Lays out the SQLite tables that the store's saves write into. Apart from the key/value table
// billing_meta, every table has the same core: a primary key, a sort_order holding the record's
// list position, and a payload holding the whole record as JSON. The columns between them repeat
// single fields beside the payload, so SQL can filter or index on them without parsing it. A new
// database gets everything from _createSchema, while _upgradeSchema adds the later tables to an
// older one through the same helpers, so both paths end with identical definitions. The bill
// number index stands apart and is made during a save.
void createTable(SqlExecutor& database, const char* statement) {
    database.execute(statement);
}

}  // namespace

// Expects an empty database: the tables written out here use a plain CREATE TABLE, which fails if
// the table exists. Those made through helpers are the ones an upgrade may also have to add.
void BillingStoreService::_createSchema(SqlExecutor& database) {
    // Values are stored as text, numbers included: a save writes snapshotRevision 42 as "42".
    createTable(database, "CREATE TABLE billing_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    createTable(database,
                "CREATE TABLE billing_products (id TEXT PRIMARY KEY, sort_order INTEGER NOT NULL, "
                "name TEXT NOT NULL, category TEXT NOT NULL, payload TEXT NOT NULL)");
    createTable(database,
                "CREATE TABLE billing_parties (id TEXT PRIMARY KEY, sort_order INTEGER NOT NULL, "
                "name TEXT NOT NULL, phone TEXT NOT NULL, type TEXT NOT NULL, payload TEXT NOT "
                "NULL)");
    // party_id is the one column here that may be null, so a bill can be stored without a party.
    createTable(database,
                "CREATE TABLE billing_bills (id TEXT PRIMARY KEY, sort_order INTEGER NOT NULL, "
                "bill_number INTEGER NOT NULL, created_at TEXT NOT NULL, status TEXT NOT NULL, "
                "party_id TEXT, payload TEXT NOT NULL)");
    _createSalesReturnsTable(database);
    // An INTEGER PRIMARY KEY is SQLite's own rowid, so this table has no separate key index. The
    // saves must bind its key as a number, not as text.
    createTable(database,
                "CREATE TABLE billing_drafts (slot_number INTEGER PRIMARY KEY, sort_order INTEGER "
                "NOT NULL, updated_at TEXT NOT NULL, payload TEXT NOT NULL)");
    createTable(database,
                "CREATE TABLE billing_purchases (id TEXT PRIMARY KEY, sort_order INTEGER NOT NULL, "
                "date TEXT NOT NULL, supplier_id TEXT NOT NULL, stock_location TEXT NOT NULL, "
                "payload TEXT NOT NULL)");
    _createPurchaseReturnsTable(database);
    createTable(database,
                "CREATE TABLE billing_collections (id TEXT PRIMARY KEY, sort_order INTEGER NOT "
                "NULL, date TEXT NOT NULL, borrower_id TEXT NOT NULL, payload TEXT NOT NULL)");
    _createExpensesTable(database);
    createTable(database,
                "CREATE TABLE billing_supplier_payments (id TEXT PRIMARY KEY, sort_order INTEGER "
                "NOT NULL, date TEXT NOT NULL, supplier_id TEXT NOT NULL, payload TEXT NOT NULL)");
    _createDayClosesTable(database);
    _createStaffShiftsTable(database);
    _createPartyDeletionRequestsTable(database);
    createTable(database,
                "CREATE TABLE billing_gtc_transfers (id TEXT PRIMARY KEY, sort_order INTEGER NOT "
                "NULL, date TEXT NOT NULL, payload TEXT NOT NULL)");
    createTable(database,
                "CREATE TABLE billing_stock_movements (id TEXT PRIMARY KEY, sort_order INTEGER NOT "
                "NULL, date TEXT NOT NULL, product_id TEXT NOT NULL, payload TEXT NOT NULL)");
    // sort_order is deliberately free of a UNIQUE constraint: newly added logs are numbered from 0
    // again while older rows keep their positions, so two rows can both hold 0.
    createTable(database,
                "CREATE TABLE billing_kot_cancel_logs (id TEXT PRIMARY KEY, sort_order INTEGER NOT "
                "NULL, time TEXT NOT NULL, payload TEXT NOT NULL)");
    createTable(database,
                "CREATE TABLE billing_product_logs (id TEXT PRIMARY KEY, sort_order INTEGER NOT "
                "NULL, time TEXT NOT NULL, product_id TEXT NOT NULL, action TEXT NOT NULL, payload "
                "TEXT NOT NULL)");
    // Dates are TEXT, so these indexes order them by character, not as points in time.
    database.execute("CREATE INDEX idx_billing_bills_created_at ON billing_bills(created_at)");
    database.execute("CREATE INDEX idx_billing_purchases_date ON billing_purchases(date)");
    database.execute("CREATE INDEX idx_billing_collections_date ON billing_collections(date)");
    database.execute("CREATE INDEX idx_billing_gtc_date ON billing_gtc_transfers(date)");
    database.execute(
        "CREATE INDEX idx_billing_stock_movements_date ON billing_stock_movements(date)");
    database.execute("CREATE INDEX idx_billing_product_logs_time ON billing_product_logs(time)");
}

// original_bill_id is a plain column with no foreign key, so SQLite accepts a return whose bill is
// not in billing_bills.
void BillingStoreService::_createSalesReturnsTable(SqlExecutor& database) {
    createTable(database,
                "CREATE TABLE IF NOT EXISTS billing_sales_returns (id TEXT PRIMARY KEY, sort_order "
                "INTEGER NOT NULL, date TEXT NOT NULL, original_bill_id TEXT NOT NULL, payload "
                "TEXT NOT NULL)");
    database.execute(
        "CREATE INDEX IF NOT EXISTS idx_billing_sales_returns_date ON billing_sales_returns(date)");
}

void BillingStoreService::_createPurchaseReturnsTable(SqlExecutor& database) {
    createTable(database,
                "CREATE TABLE IF NOT EXISTS billing_purchase_returns (id TEXT PRIMARY KEY, "
                "sort_order INTEGER NOT NULL, date TEXT NOT NULL, original_purchase_id TEXT NOT "
                "NULL, supplier_id TEXT NOT NULL, payload TEXT NOT NULL)");
    database.execute(
        "CREATE INDEX IF NOT EXISTS idx_billing_purchase_returns_date ON "
        "billing_purchase_returns(date)");
}

void BillingStoreService::_createExpensesTable(SqlExecutor& database) {
    createTable(database,
                "CREATE TABLE IF NOT EXISTS billing_expenses (id TEXT PRIMARY KEY, sort_order "
                "INTEGER NOT NULL, date TEXT NOT NULL, category TEXT NOT NULL, payload TEXT NOT "
                "NULL)");
    database.execute(
        "CREATE INDEX IF NOT EXISTS idx_billing_expenses_date ON billing_expenses(date)");
}

// The index on business_date is not unique: the table itself accepts two closes for one date.
void BillingStoreService::_createDayClosesTable(SqlExecutor& database) {
    createTable(database,
                "CREATE TABLE IF NOT EXISTS billing_day_closes (id TEXT PRIMARY KEY, sort_order "
                "INTEGER NOT NULL, business_date TEXT NOT NULL, closed_at TEXT NOT NULL, payload "
                "TEXT NOT NULL)");
    database.execute(
        "CREATE INDEX IF NOT EXISTS idx_billing_day_closes_business_date ON "
        "billing_day_closes(business_date)");
}

void BillingStoreService::_createStaffShiftsTable(SqlExecutor& database) {
    createTable(database,
                "CREATE TABLE IF NOT EXISTS billing_staff_shifts (id TEXT PRIMARY KEY, sort_order "
                "INTEGER NOT NULL, opened_at TEXT NOT NULL, staff_name TEXT NOT NULL, payload "
                "TEXT NOT NULL)");
    database.execute(
        "CREATE INDEX IF NOT EXISTS idx_billing_staff_shifts_opened_at ON "
        "billing_staff_shifts(opened_at)");
}

// Keyed by party_id rather than an id of its own, so a party has at most one request, and an
// insert that replaces on conflict overwrites the earlier one.
void BillingStoreService::_createPartyDeletionRequestsTable(SqlExecutor& database) {
    createTable(database,
                "CREATE TABLE IF NOT EXISTS billing_party_deletion_requests (party_id TEXT PRIMARY "
                "KEY, sort_order INTEGER NOT NULL, requested_at TEXT NOT NULL, payload TEXT NOT "
                "NULL)");
    database.execute(
        "CREATE INDEX IF NOT EXISTS idx_billing_party_deletion_requested_at ON "
        "billing_party_deletion_requests(requested_at)");
}

// The steps are separate ifs, not an else chain, so an old database runs each one it lacks: from
// version 4 it gains staff shifts, purchase returns and party deletion requests, and from version
// 7 nothing. IF NOT EXISTS compares only the name, so editing a helper's columns leaves existing
// tables unchanged; such a change needs a step of its own.
void BillingStoreService::_upgradeSchema(SqlExecutor& database, int oldVersion) {
    if (oldVersion < 2) {
        _createDayClosesTable(database);
    }
    if (oldVersion < 3) {
        _createSalesReturnsTable(database);
    }
    if (oldVersion < 4) {
        _createExpensesTable(database);
    }
    if (oldVersion < 5) {
        _createStaffShiftsTable(database);
    }
    if (oldVersion < 6) {
        _createPurchaseReturnsTable(database);
    }
    if (oldVersion < 7) {
        _createPartyDeletionRequestsTable(database);
    }
}

// Runs inside every save's transaction, after the revision check and before the rows are written,
// so databases of any age gain the index without a version step. Once it exists the statement does
// nothing. It is not unique, so repeated bill numbers do not make a save fail.
void BillingStoreService::_ensureBillNumberIndex(SqlExecutor& database) {
    database.execute(
        "CREATE INDEX IF NOT EXISTS idx_billing_bills_bill_number ON billing_bills(bill_number)");
}

}  // namespace lumbrisk
