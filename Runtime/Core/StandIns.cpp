#include "Runtime/Core/StandIns.h"

#include <map>
#include <mutex>

namespace StandIns
{
namespace
{
struct Table
{
    std::mutex lock;
    std::map<std::string, std::string> reasons;
};

Table& Registered()
{
    // Never destroyed: registrations may come from static initialisation and exits in any order.
    static auto* table = new Table();
    return *table;
}
} // namespace

void Register(const std::string& name, const std::string& reason)
{
    Table& table = Registered();
    std::lock_guard<std::mutex> hold(table.lock);
    table.reasons[name] = reason;
}

// An unknown name is ignored, since erasing an absent key does nothing.
void Withdraw(const std::string& name)
{
    Table& table = Registered();
    std::lock_guard<std::mutex> hold(table.lock);
    table.reasons.erase(name);
}

bool IsRegistered(const std::string& name)
{
    Table& table = Registered();
    std::lock_guard<std::mutex> hold(table.lock);
    return table.reasons.count(name) != 0;
}

std::vector<std::pair<std::string, std::string>> List()
{
    Table& table = Registered();
    std::lock_guard<std::mutex> hold(table.lock);
    return {table.reasons.begin(), table.reasons.end()};
}

std::string FormatList()
{
    std::string text;
    // List has released the lock by now; holding it here would deadlock, as std::mutex is not
    // recursive.
    for (const auto& [name, reason] : List())
        text += name + ": " + reason + "\n";
    return text;
}
} // namespace StandIns
