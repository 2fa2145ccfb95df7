// Test hooks of the user PATH value (Windows): the value read and written as it is stored.
#pragma once

#include <string>

#include "error/error.h"

namespace vrn::platform::user_path_internal {

struct StoredPathValue {
    bool exists = false;
    bool expandable = false;  // REG_EXPAND_SZ rather than REG_SZ
    std::string text;         // UTF-8
};

vrn::Result<StoredPathValue> read_stored_path_value();
// Writes the value, or deletes it when `value.exists` is false.
vrn::Status write_stored_path_value(const StoredPathValue& value);

}  // namespace vrn::platform::user_path_internal
