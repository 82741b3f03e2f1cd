/*
 * Keeps fixed-size tables of function pointers: callback lists that run on demand, and module
 * entries whose registration functions run in table order. The module table fills itself at the
 * first class or internal-call registration by calling the functions in the module slots, so those
 * have to be set before then.
 */
#include "Runtime/Camera/GlobalCallbacks.h"

#include "base/Logging.h"

namespace
{
GlobalCallbackList g_Lists[kGlobalCallbackListCount];
ModuleInitializers g_Modules[kMaxModuleInitializers];
int g_ModuleCount = 0;
ModuleRegistrationFunction g_ModuleFunctions[kModuleSlotCount] = {};

void FillModuleTableIfEmpty()
{
    // A single entry already in the table keeps the slot functions from running.
    if (g_ModuleCount != 0)
        return;
    for (ModuleRegistrationFunction function : g_ModuleFunctions)
    {
        if (function != nullptr)
            function();
    }
}
}

void GlobalCallbackList::Register(GlobalCallback callback)
{
    // Takes the first free slot, so after an Unregister a new callback can run before older ones.
    // One registered twice runs twice, and Unregister removes both.
    for (GlobalCallback& entry : m_Callbacks)
    {
        if (entry == nullptr)
        {
            entry = callback;
            return;
        }
    }
}

void GlobalCallbackList::Unregister(GlobalCallback callback)
{
    for (GlobalCallback& entry : m_Callbacks)
    {
        if (entry == callback)
            entry = nullptr;
    }
}

void GlobalCallbackList::Run() const
{
    for (GlobalCallback entry : m_Callbacks)
    {
        if (entry != nullptr)
            entry();
    }
}

void GlobalCallbackList::Clear()
{
    for (GlobalCallback& entry : m_Callbacks)
        entry = nullptr;
}

GlobalCallbackList* GetGlobalCallbackLists()
{
    return g_Lists;
}

void RunGlobalCallbackList(int list)
{
    if (list >= 0 && list < kGlobalCallbackListCount)
        g_Lists[list].Run();
}

bool RegisterModuleInitializers(const ModuleInitializers& entry)
{
    if (g_ModuleCount >= kMaxModuleInitializers)
    {
        ErrorString("RegisterModuleInitializers: the module table is full; module not registered");
        return false;
    }
    g_Modules[g_ModuleCount++] = entry;
    return true;
}

int GetModuleInitializerCount()
{
    return g_ModuleCount;
}

void SetModuleRegistrationFunction(ModuleSlot slot, ModuleRegistrationFunction function)
{
    if (slot >= 0 && slot < kModuleSlotCount)
        g_ModuleFunctions[slot] = function;
}

void RunModuleClassRegistration()
{
    FillModuleTableIfEmpty();
    for (int i = 0; i < g_ModuleCount; ++i)
    {
        if (g_Modules[i].registerClasses != nullptr)
            g_Modules[i].registerClasses();
    }
}

void RunModuleInternalCallRegistration()
{
    FillModuleTableIfEmpty();
    for (int i = 0; i < g_ModuleCount; ++i)
    {
        if (g_Modules[i].registerInternalCalls != nullptr)
            g_Modules[i].registerInternalCalls();
    }
}

void ResetModuleInitializers()
{
    // The slot functions stay set, so the next registration run calls them again to refill the
    // table.
    g_ModuleCount = 0;
}
