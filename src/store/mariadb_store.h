// The fleet's store: a MariaDB or MySQL database reached through Debian's
// MariaDB client library (mysql_session.h). The password and TLS files come
// from option files that qevban reads itself ([client] or [qevban] group of
// the usual files, or of option-file= in the address). TLS is used when the
// server offers it, and required, with the server's certificate and name
// verified, with tls=required. Every unit of work locks one row of qev_meta first, so
// units commit in the order their events are numbered.
#pragma once

#include <memory>

#include "store.h"
#include "store_address.h"

namespace qev::store {

std::unique_ptr<Store> OpenMariadbStore(const MysqlAddress& address, const std::string& shown,
                                        const StoreSettings& settings);

}  // namespace qev::store
