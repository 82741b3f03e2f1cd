#pragma once
// Set-up shared by the fuzz targets of web streams, asset bundles and the disk cache: the
// engine's classes with the asset bundle class and the persistent manager, console quiet.
#include <cstdarg>

#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/Web/AssetBundle.h"
#include "Runtime/Player/Web/WebStream.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "base/Logging.h"

namespace fuzzweb
{
inline int Quiet(int, const char*, va_list)
{
    return 0;
}

inline bool InitializeWeb()
{
    SetConsoleOutputHook(Quiet);
    RegisterAssetBundleModule();
    InitializeEngine();
    CreatePersistentManager();
    // Bodies past 64 MiB are refused before anything is allocated; the fuzzer's inputs are far
    // smaller, so a larger declared body only tests that refusal.
    SetWebStreamMaxBodySize(64u << 20);
    return true;
}
}
