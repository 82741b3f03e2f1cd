#pragma once
// Reading data stored in another layout than the class's current one: the stored type
// tree says where each stored field lies, fields are matched to the current layout by
// name (the current name first, then the field's former names), fields the stored data
// lacks keep their current values and stored fields nothing matches are skipped.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Serialize/TypeTree.h"

class Object;

// Rewrites `data` (laid out as `stored`) into the layout of `current`. Fields absent from
// the stored data or stored with another type take their bytes from `defaults` (data laid
// out as `current`; may be empty, then zero values). False with a reason when the stored
// data does not fit its tree; `out` is then unspecified.
bool ConvertToCurrentLayout(const TypeTreeNode& stored, const uint8_t* data, size_t size,
                            const TypeTreeNode& current, const uint8_t* defaults, size_t defaultsSize,
                            std::vector<uint8_t>& out, std::string& error);

// Reads `object` from data stored with the layout `stored`: directly when it equals the
// object's current layout, otherwise converted by name first. On damaged data the error
// is logged, the object keeps its values and the answer is false.
bool ReadObjectFromStoredLayout(::Object& object, const TypeTreeNode& stored, const uint8_t* data, size_t size,
                                int transferFlags);
