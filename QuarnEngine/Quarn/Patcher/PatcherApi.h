/*
 * Declares the C entry points through which a managed host configures the patcher, plugs in its
 * callbacks, starts runs and polls them. A host calls patcher_Init and sets the callbacks before a
 * run, since a run reads both. Structures cross by pointer or by value, so their layout must match
 * on both sides.
 */
#pragma once
// The patcher's flat entries for the managed host (unmangled names).
#include <cstdint>

#include "QuarnEngine/Quarn/Patcher/Patcher.h"

extern "C"
{
void patcher_Init(const PatcherSpace::PatcherHostConfig* config);
void patcher_Release();
PatcherSpace::VersionTriple patcher_GetCurrentVersion();
PatcherSpace::VersionTriple patcher_ReadLocalVersion();
PatcherSpace::VersionTriple patcher_GetNewVersion();
int32_t patcher_GetState();
const char16_t* patcher_GetLocalPreviewText();
const char16_t* patcher_GetServerPreviewText();
// Returns 0 when the resources are ready, 3 when the packs were found broken and reset, so the
// host has to start over, and 1 for other failures.
int32_t patcher_InitUpdate();
int32_t patcher_Update();
// The range from..to is the slice of total progress given to reading the pack. Results are 0
// finished, 1 failed below the required minimum version, 2 cancelled or failed with a version that
// is still usable, 3 start over.
int32_t patcher_UpdateFrom(const char16_t* packPath, const char16_t* expansion, double from, double to);
int32_t patcher_Noop();
void patcher_RequestStop();
int64_t patcher_GetDownloadSize();
void patcher_SetHostCallback0(void (*fn)(double));
void patcher_SetHostCallback1(void (*fn)(double));
void patcher_SetHostCallback2(void (*fn)(const char*));
void patcher_SetHostCallback3(void* fn);
void patcher_SetHostCallback4(void (*fn)(const char*, void*, PatcherSpace::PerFileFunc));
void patcher_SetHostCallback5(void (*fn)(const char*));
void patcher_SetHostCallback6(void* fn);
void patcher_SetHostCallback7(bool (*fn)(const char*, uint64_t));
void patcher_SetHostCallback8(int32_t (*fn)(const char*, int32_t));
void patcher_SetHostCallback9(int32_t (*fn)(bool*));
void patcher_SetHostCallback10(void (*fn)(bool*));
void patcher_SetHostCallback11(bool (*fn)());
void patcher_SetHostCallback12(int32_t (*fn)(const char*, const char*, uint64_t, void*,
                                             const PatcherSpace::DownloadEventTable*));
void patcher_SetHostCallback13(int32_t (*fn)(const char*, const char*, const char*, void*,
                                             const PatcherSpace::DownloadEventTable*));

void patcher_InvokeFileFunc(PatcherSpace::PerFileFunc fn, void* user, const char* path);
void patcher_InvokeFileStart(void (*fn)(void*, uint64_t), void* listener, uint64_t size);
void patcher_InvokeFileDone(void (*fn)(void*), void* listener);
bool patcher_InvokeProgressChange(bool (*fn)(void*, uint64_t), void* listener, uint64_t bytes);
void patcher_InvokeRetError(void (*fn)(void*, int32_t), void* listener, int32_t code);
void patcher_InvokeNetError(void (*fn)(void*, int32_t, int32_t), void* listener, int32_t code, int32_t sys);

int32_t patcher_Extract7zArchive(const char16_t* archivePath, const char16_t* folder);
}
