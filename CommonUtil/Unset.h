#pragma once
// The value a lazily made count, index or enumeration holds while it is not
// known yet, and what its accessor answers when it cannot be had; also the
// "absent" second tag of a tag-tree node and the unknown field of a record.
#include <cstdint>

constexpr uint32_t kUnset = 0xFFFFFFFFu;
