// OpenStore: the address chooses the store; a kind this build has no
// library for is refused with words that say so.
#include "store.h"
#include "store_address.h"
#if QEV_STORE_SQLITE
#include "sqlite_store.h"
#endif
#if QEV_STORE_MARIADB
#include "mariadb_store.h"
#endif

namespace qev::store {

std::unique_ptr<Store> OpenStore(std::string_view address, const StoreSettings& settings) {
#if !QEV_STORE_SQLITE && !QEV_STORE_MARIADB
    throw StoreError(StoreError::Code::NotBuilt,
                     "--store is not built into this qevban (no SQLite or MariaDB client library in its build)");
#endif
    const StoreAddress parsed = ParseStoreAddress(address);
    const std::string shown = ShownAddress(address);
    if (parsed.sqlite) {
#if QEV_STORE_SQLITE
        return OpenSqliteStore(parsed.sqlite->path, settings.access);
#else
        throw StoreError(StoreError::Code::NotBuilt, "--store: this qevban is built without SQLite; no sqlite: store");
#endif
    }
#if QEV_STORE_MARIADB
    return OpenMariadbStore(*parsed.mysql, shown, settings);
#else
    throw StoreError(StoreError::Code::NotBuilt,
                     "--store: this qevban is built without the MariaDB client; no mysql:// store");
#endif
}

}  // namespace qev::store
