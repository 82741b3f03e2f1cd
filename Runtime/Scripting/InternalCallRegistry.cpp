#include "Runtime/Scripting/InternalCallRegistry.h"

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "Runtime/Scripting/ScriptApi.h"
#include "base/Logging.h"

namespace
{
const char* const kInternalCallNames[] = {
#include "Runtime/Scripting/InternalCallNames.inc"
};
constexpr size_t kInternalCallCount = sizeof(kInternalCallNames) / sizeof(kInternalCallNames[0]);

// One body per name, so that the raised exception can say which call has no body.
template <size_t Index>
[[noreturn]] void MissingBody()
{
    RaiseMissingInternalCallBody(Index);
}

typedef void (*MissingBodyFunction)();

template <size_t... Index>
constexpr std::array<MissingBodyFunction, sizeof...(Index)> MakeMissingBodies(std::index_sequence<Index...>)
{
    return {{&MissingBody<Index>...}};
}

constexpr std::array<MissingBodyFunction, kInternalCallCount> kMissingBodies =
    MakeMissingBodies(std::make_index_sequence<kInternalCallCount>());

// Bodies supplied by binding units, filled by static initialisers (built on first use).
std::map<std::string, tressel::InternalCall>& SuppliedBodies()
{
    static std::map<std::string, tressel::InternalCall>* bodies = new std::map<std::string, tressel::InternalCall>();
    return *bodies;
}
} // namespace

namespace ScriptApi
{
void AddInternalCall(const char* name, tressel::InternalCall body) { tressel::AddInternalCall(name, body); }

const void* LookupInternalCall(const char* name) { return tressel::LookupInternalCall(name); }
} // namespace ScriptApi

InternalCallBody::InternalCallBody(const char* name, tressel::InternalCall body)
{
    if (name != nullptr && body.function != nullptr)
        SuppliedBodies()[name] = body;
}

void RegisterAllInternalCalls()
{
    std::map<std::string, tressel::InternalCall>& supplied = SuppliedBodies();
    size_t matched = 0;
    for (size_t i = 0; i < kInternalCallCount; ++i)
    {
        auto found = supplied.find(kInternalCallNames[i]);
        tressel::InternalCall body = tressel::RaisingInternalCall(kMissingBodies[i]);
        if (found != supplied.end())
        {
            body = found->second;
            ++matched;
        }
        ScriptApi::AddInternalCall(kInternalCallNames[i], body);
    }
    if (matched == supplied.size())
        return;
    // A body under a name the managed interface never asks for is a build fault.
    for (const auto& entry : supplied)
    {
        if (!InternalCallHasBody(entry.first.c_str()))
            ErrorStringMsg("Internal call body '%s' does not match any registered internal call",
                           entry.first.c_str());
    }
}

size_t GetInternalCallCount() { return kInternalCallCount; }

const char* GetInternalCallName(size_t index)
{
    return index < kInternalCallCount ? kInternalCallNames[index] : nullptr;
}

bool InternalCallHasBody(const char* name)
{
    if (name == nullptr)
        return false;
    for (size_t i = 0; i < kInternalCallCount; ++i)
        if (std::strcmp(kInternalCallNames[i], name) == 0)
            return SuppliedBodies().count(name) != 0;
    return false;
}

// The player supplies a body for every listed call; a program that registers only some
// modules (a tool, a test) raises this rather than calling through nothing.
void RaiseMissingInternalCallBody(size_t index)
{
    ScriptApi::RaiseException("System", "MissingMethodException",
                              "The internal call %s has no native body registered",
                              index < kInternalCallCount ? kInternalCallNames[index] : "(unknown)");
}

namespace
{
void (*g_ModuleInternalCallRegistration)() = nullptr;
}

void SetModuleInternalCallRegistration(void (*registration)())
{
    g_ModuleInternalCallRegistration = registration;
}

bool HasModuleInternalCallRegistration()
{
    return g_ModuleInternalCallRegistration != nullptr;
}

void RunInternalCallRegistration()
{
    RegisterAllInternalCalls();
    if (g_ModuleInternalCallRegistration != nullptr)
        g_ModuleInternalCallRegistration();
}
