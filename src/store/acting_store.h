// A store whose every call (its opening and closing too) acts on the file
// system as one identity (acting_identity.h): SQLite opens its database and
// makes its journals by name whenever it needs them, so each call on the
// store runs as the account its folder was found to belong to.
#pragma once

#include <functional>
#include <memory>

#include "acting_identity.h"
#include "store.h"

namespace qev::store {

// The store open makes, made and used and closed as acting.
std::unique_ptr<Store> OpenActingStore(const ActingIdentity& acting,
                                       const std::function<std::unique_ptr<Store>()>& open);

}  // namespace qev::store
