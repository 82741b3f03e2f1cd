#pragma once
// Request and response headers are held in the class library's hash table: string keys
// compare by exact text, other keys by reference; enumeration follows insertion order.
#include "platform/tressel/Hashtable.h"

namespace MovraEngine::Web
{
using Hashtable = tressel::Hashtable;
} // namespace MovraEngine::Web
