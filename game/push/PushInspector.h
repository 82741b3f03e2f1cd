#pragma once
// A readable account of a push message or enumeration value, member by member, for a
// person to read. Credential fields (access tokens, login keys and tickets, payment
// tokens) show their length only.
#include <string>

#include "platform/tressel/Object.h"

namespace Game::push_interface
{
// One line per set member, sub-messages indented; unknown fields as hex at the end.
std::string DescribePushValue(tressel::Object* value);
} // namespace Game::push_interface
