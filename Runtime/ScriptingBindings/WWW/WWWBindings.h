#pragma once
// Native bodies of the internal calls of WWW and of asset bundles (the web family): a managed WWW owns one reference to the
// web request (made through CreateWWW) from InitWWW until DestroyWWW.
#include <map>
#include <string>

#include "Runtime/Scripting/ScriptApi.h"

// Keeps the unit with these bodies in the program; call before the run time starts.
void RegisterWWWBindings();

namespace WWWBindings
{
// The header map of a flat key, value, key, value array: a repeated key keeps its last
// value and a trailing key without a value is ignored. False (and the offending entry
// in badEntry) when a name or value holds CR or LF.
bool BuildHeaderMap(ScriptingArrayPtr flat, std::map<std::string, std::string>& out, std::string& badEntry);
// Keeps the asset-bundle unit (AssetBundle, AssetBundleCreateRequest) linked.
void LinkAssetBundleBindings();
}
