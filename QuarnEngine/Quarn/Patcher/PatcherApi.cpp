/*
 * Forwards each flat entry to the one Patcher that Patcher::Instance() returns, so configuration,
 * host callbacks, runs and getters all share that object's state. Strings arrive as UTF-16 and are
 * converted to WString on the way in; the two preview texts go back as UTF-16 held in globals
 * here. The run entries work on the caller's thread until the run ends, while the stop, state and
 * download size entries touch atomics and can be called from another thread meanwhile. The invoke
 * entries go the other way: they let the host call function pointers the patcher handed to it.
 */
#include "QuarnEngine/Quarn/Patcher/PatcherApi.h"

#include "QuarnEngine/Quarn/Patcher/Archive7z.h"

using PatcherSpace::Patcher;
using PatcherSpace::VersionTriple;

namespace
{
// The returned pointers point into these globals, so each text must outlive its getter. A pointer
// stays usable until the next call of the same getter replaces the string; the host has to copy
// the text before that.
std::u16string g_LocalPreviewText;
std::u16string g_ServerPreviewText;
std::mutex g_TextLock;
} // namespace

extern "C"
{
void patcher_Init(const PatcherSpace::PatcherHostConfig* config) { Patcher::Instance().Configure(config); }
void patcher_Release() { Patcher::Instance().Release(); }
VersionTriple patcher_GetCurrentVersion() { return Patcher::Instance().localCurrent; }
VersionTriple patcher_ReadLocalVersion() { return Patcher::Instance().GetLocalVersion(); }
VersionTriple patcher_GetNewVersion() { return Patcher::Instance().serverVersion; }
int32_t patcher_GetState() { return Patcher::Instance().state; }

const char16_t* patcher_GetLocalPreviewText()
{
    // The patcher's text is fetched before g_TextLock is taken, so that lock covers nothing but
    // the conversion and the replacement of the global.
    std::string text = Patcher::Instance().GetLocalPreview();
    std::lock_guard<std::mutex> lock(g_TextLock);
    g_LocalPreviewText = PatcherSpace::Utf16FromWide(PatcherSpace::Utf8ToWide(text));
    return g_LocalPreviewText.c_str();
}

const char16_t* patcher_GetServerPreviewText()
{
    Patcher& p = Patcher::Instance();
    std::string text;
    {
        // Copied under textLock because a run may replace serverPreview at this moment. The inner
        // scope releases it before g_TextLock is taken, so the two locks are not held together.
        std::lock_guard<std::mutex> lock(p.textLock);
        text = p.serverPreview;
    }
    std::lock_guard<std::mutex> lock(g_TextLock);
    g_ServerPreviewText = PatcherSpace::Utf16FromWide(PatcherSpace::Utf8ToWide(text));
    return g_ServerPreviewText.c_str();
}

int32_t patcher_InitUpdate()
{
    try
    {
        return Patcher::Instance().InitUpdate();
    }
    catch (...)
    {
        // No exception may cross the C boundary into the managed host, so one that escapes
        // InitUpdate is reported as the plain failure code 1.
        return 1;
    }
}

int32_t patcher_Update() { return Patcher::Instance().RunUpdate(nullptr, nullptr, 0.0, 1.0); }

int32_t patcher_UpdateFrom(const char16_t* packPath, const char16_t* expansion, double from, double to)
{
    PatcherSpace::WString pack = PatcherSpace::WideFromUtf16z(packPath);
    PatcherSpace::WString exp = PatcherSpace::WideFromUtf16z(expansion);
    // Null and empty differ here: a null packPath selects the server update, while an empty one
    // would select a local pack with an empty path. A non-null expansion likewise turns on the
    // expansion rules, whatever its text is.
    return Patcher::Instance().RunUpdate(packPath ? &pack : nullptr, expansion ? &exp : nullptr, from, to);
}

int32_t patcher_Noop() { return 1; }
void patcher_RequestStop() { Patcher::Instance().stopFlag = true; }
int64_t patcher_GetDownloadSize() { return Patcher::Instance().downloadSize; }

#define PATCHER_SLOT(n, member)                                                                                   \
    Patcher::Instance().callbacks.member = fn
// These setters store the pointer as it is. Runs test several slots for null before use; without
// StartDownload or StartCheckedDownload a download simply counts as failed.
void patcher_SetHostCallback0(void (*fn)(double)) { PATCHER_SLOT(0, ReportTotalProgress); }
void patcher_SetHostCallback1(void (*fn)(double)) { PATCHER_SLOT(1, ReportStepProgress); }
void patcher_SetHostCallback2(void (*fn)(const char*)) { PATCHER_SLOT(2, ShowStatusText); }
void patcher_SetHostCallback3(void* fn) { PATCHER_SLOT(3, slot3); }
void patcher_SetHostCallback4(void (*fn)(const char*, void*, PatcherSpace::PerFileFunc))
{
    PATCHER_SLOT(4, ForEachFileInFolder);
}
void patcher_SetHostCallback5(void (*fn)(const char*)) { PATCHER_SLOT(5, NotifyResBaseSync); }
void patcher_SetHostCallback6(void* fn) { PATCHER_SLOT(6, slot6); }
void patcher_SetHostCallback7(bool (*fn)(const char*, uint64_t)) { PATCHER_SLOT(7, HasFreeSpace); }
void patcher_SetHostCallback8(int32_t (*fn)(const char*, int32_t)) { PATCHER_SLOT(8, ShowMessage); }
void patcher_SetHostCallback9(int32_t (*fn)(bool*)) { PATCHER_SLOT(9, QueryDownloadPermission); }
void patcher_SetHostCallback10(void (*fn)(bool*)) { PATCHER_SLOT(10, StoreDownloadPermission); }
void patcher_SetHostCallback11(bool (*fn)()) { PATCHER_SLOT(11, ConfirmPackReset); }
void patcher_SetHostCallback12(int32_t (*fn)(const char*, const char*, uint64_t, void*,
                                             const PatcherSpace::DownloadEventTable*))
{
    PATCHER_SLOT(12, StartDownload);
}
void patcher_SetHostCallback13(int32_t (*fn)(const char*, const char*, const char*, void*,
                                             const PatcherSpace::DownloadEventTable*))
{
    PATCHER_SLOT(13, StartCheckedDownload);
}
#undef PATCHER_SLOT

void patcher_InvokeFileFunc(PatcherSpace::PerFileFunc fn, void* user, const char* path)
{
    if (fn)
        fn(user, path);
}
void patcher_InvokeFileStart(void (*fn)(void*, uint64_t), void* listener, uint64_t size)
{
    if (fn)
        fn(listener, size);
}
void patcher_InvokeFileDone(void (*fn)(void*), void* listener)
{
    if (fn)
        fn(listener);
}
bool patcher_InvokeProgressChange(bool (*fn)(void*, uint64_t), void* listener, uint64_t bytes)
{
    // A missing progress function answers true, which means go on, so its absence does not cancel
    // a download.
    return fn ? fn(listener, bytes) : true;
}
void patcher_InvokeRetError(void (*fn)(void*, int32_t), void* listener, int32_t code)
{
    if (fn)
        fn(listener, code);
}
void patcher_InvokeNetError(void (*fn)(void*, int32_t, int32_t), void* listener, int32_t code, int32_t sys)
{
    if (fn)
        fn(listener, code, sys);
}

int32_t patcher_Extract7zArchive(const char16_t* archivePath, const char16_t* folder)
{
    return PatcherSpace::Extract7zAll(PatcherSpace::WideFromUtf16z(archivePath), PatcherSpace::WideFromUtf16z(folder))
               ? 1
               : 0;
}
}
