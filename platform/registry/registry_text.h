#pragma once
// Text values of the registry store as UTF-8, for the platform's own readers
// (the store keeps REG_SZ data as UTF-16LE code units).
#include "platform/registry/registry.h"

#include <string>

namespace platform {

// The reg_sz value `name` of the open key, up to its first null, as UTF-8
// (a lone surrogate becomes U+FFFD); false when missing or of another type.
bool reg_query_text(reg_key key, const std::string& name, std::string* out);

// The same for the key at `path` below `parent`, opened for reading only.
bool reg_query_text(reg_key parent, const std::string& path, const std::string& name, std::string* out);

}  // namespace platform
