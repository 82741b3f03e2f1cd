#pragma once
// The stand-ins in effect: services of the device that Linux does not have, answered by a part
// of our own. Each registers under a short name with its reason where the player installs it,
// so that a run can say what it does not do for real (movra-player --list-stand-ins).
#include <string>
#include <utility>
#include <vector>

namespace StandIns
{
// Registers `name` (letters, digits and '-') with its reason; registering a name again replaces
// its reason. Any thread.
void Register(const std::string& name, const std::string& reason);
// Takes a stand-in out, when the real service has replaced it.
void Withdraw(const std::string& name);
bool IsRegistered(const std::string& name);
// The stand-ins in effect, ordered by name.
std::vector<std::pair<std::string, std::string>> List();
// One "NAME: reason" line for each, in the order of List.
std::string FormatList();
} // namespace StandIns
