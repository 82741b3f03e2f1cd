#pragma once
// The layout hash of a script class: a digest of the fields its instances store (names, type
// names, arrays and nesting, in stored order), so that data written against another layout
// of the class can be told apart from data the running code reads.
#include <cstdint>
#include <string>

#include "Runtime/Scripting/ScriptApi.h"

// 0 for no class; any stored layout, even one without fields, gives another value.
uint32_t ComputeScriptLayoutHash(ScriptingClassPtr klass);

// The asset bundles' script lookup: the loaded class of those names, its layout hash and its
// full name (namespace.class). False when no such class is loaded.
bool LookupLoadedScriptLayout(const std::string& className, const std::string& nameSpace,
                              const std::string& assemblyName, uint32_t& hash, std::string& fullName);
