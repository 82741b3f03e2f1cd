/*
 * Routes the four kinds of managed-field transfer (write, read, reference remap and type tree) to
 * the script field functions through one table of hooks. Each hook passes its arguments on and
 * replaces the script cache with the address of that cache's layout slot, or null when there is no
 * cache. Installing registers the table together with a function that frees layouts and one that
 * finds a class's script asset.
 */
#include "Runtime/ScriptSerialization/ScriptFieldTransferInstall.h"

#include "Runtime/ScriptSerialization/ScriptFieldTransfer.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/MovraScript.h"
#include "Runtime/Scripting/MovraScriptCache.h"
#include "Runtime/Scripting/ScriptingManager.h"

namespace
{
// The compiled field lists of a class live in its shared script cache record.
ScriptTransferCacheSlot* LayoutSlot(MovraScriptCache* cache) { return cache ? &cache->serializationLayout : nullptr; }

void Write(BinaryWriteTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MovraScriptCache* cache)
{
    WriteScriptFields(transfer, instance, klass, LayoutSlot(cache));
}

void Read(BinaryReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MovraScriptCache* cache)
{
    ReadScriptFields(transfer, instance, klass, LayoutSlot(cache));
}

void Remap(PPtrRemapTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MovraScriptCache* cache)
{
    RemapScriptFieldReferences(transfer, instance, klass, LayoutSlot(cache));
}

void TypeTree(TypeTreeBuildTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
              MovraScriptCache* cache)
{
    BuildScriptFieldTypeTree(transfer, instance, klass, LayoutSlot(cache));
}

// Filled by position, so the order must follow the members of ScriptFieldTransferHooks. The table
// is handed over by address and therefore has static storage.
const ScriptFieldTransferHooks kHooks = {&Write, &Read, &Remap, &TypeTree};

// The depth-limit message names the script asset of the class it stopped at.
int32_t ScriptAssetForClass(ScriptingClassPtr klass)
{
    ScriptingManager* manager = GetScriptingManager();
    MovraScript* script = manager != nullptr ? manager->FindScriptForClass(klass) : nullptr;
    // A missing manager and a class without a script both give 0.
    return script != nullptr ? script->GetInstanceID() : 0;
}
} // namespace

void InstallScriptFieldTransfer()
{
    SetScriptFieldTransferHooks(&kHooks);
    SetScriptLayoutFreeFunction(&FreeScriptTransferCache);
    SetScriptAssetForClassFunction(&ScriptAssetForClass);
}

void UninstallScriptFieldTransfer()
{
    // The layout free function stays registered, so field lists already compiled into a cache
    // record can still be released after the hooks are gone.
    SetScriptFieldTransferHooks(nullptr);
    SetScriptAssetForClassFunction(nullptr);
}
