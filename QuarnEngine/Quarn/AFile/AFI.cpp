#include "QuarnEngine/Quarn/AFile/AFI.h"

#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "QuarnEngine/Quarn/ACommon/ALog.h"
#include "QuarnEngine/Quarn/ACommon/ASmallMemoryPool.h"
#include "QuarnEngine/Quarn/AFile/AFilePackMan.h"

namespace
{
std::atomic<AF_LogCallback> g_LogCallback{nullptr};
std::atomic<AF_TaskLogCallback> g_TaskLogCallback{nullptr};
ALog* g_pLog = nullptr;
lua_State* g_MainState = nullptr;
// Never recorded until the first save.
float g_SavedBrightness = -1.0f;
float g_ScreenBrightness = 1.0f;

// Either slash matches the other: names inside packages use '\\' while a folder given on
// this platform uses '/', and a strict match would leave such a path unshortened.
bool SameChar(char a, char b)
{
    if ((a == '/' || a == '\\') && (b == '/' || b == '\\'))
        return true;
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// Copies managed bytes (not terminated) into a string; refuses what a 1,024-byte buffer would not hold.
bool CopyManagedPath(const char* p, int len, std::string& out)
{
    if (!p || len < 1)
        return false;
    if (len >= kAFMaxPath)
    {
        af_LogError("af: path of %d bytes refused, the limit is %d", len, kAFMaxPath - 1);
        return false;
    }
    out.assign(p, strnlen(p, static_cast<size_t>(len)));
    return true;
}
}

extern "C"
{
void af_SetLogCallback(AF_LogCallback callback)
{
    g_LogCallback = callback;
}

void af_SetTaskLogCallback(AF_TaskLogCallback callback)
{
    g_TaskLogCallback = callback;
}

AF_LogCallback af_GetLogCallback() { return g_LogCallback.load(); }
AF_TaskLogCallback af_GetTaskLogCallback() { return g_TaskLogCallback.load(); }

bool af_Initialize()
{
    if (!g_pLog)
    {
        g_pLog = new ALog();
        g_pLog->Init("AF.log", "Quarn File Module Error Log", false);
    }
    return true;
}

bool af_Finalize()
{
    if (g_pLog)
    {
        g_pLog->Release();
        delete g_pLog;
        g_pLog = nullptr;
    }
    return true;
}

bool af_SetPackageLayer(int layer, const char* szBaseFolder, bool bSearchDisk)
{
    g_AFilePackMan.SetLayer(layer, szBaseFolder, bSearchDisk);
    return true;
}

bool af_SetLayerReadOnly(int layer, bool bReadOnly)
{
    return g_AFilePackMan.SetLayerReadOnly(layer, bReadOnly);
}

bool af_SetLayerKeepEntryRecords(int layer, bool bKeep)
{
    return g_AFilePackMan.SetLayerKeepEntryRecords(layer, bKeep);
}

bool af_OpenPackage(int layer, const char* pName, int nameLen, const char* pFolder, int folderLen)
{
    std::string name, folder;
    if (!CopyManagedPath(pName, nameLen, name))
        return false;
    if (folderLen >= kAFMaxPath || folderLen < 0 || (!pFolder && folderLen > 0))
        return false;
    if (pFolder)
        folder.assign(pFolder, strnlen(pFolder, static_cast<size_t>(folderLen)));
    return g_AFilePackMan.OpenFilePackage(layer, name.c_str(), folder.c_str(), false) != nullptr;
}

bool af_CloseAllPackages()
{
    return g_AFilePackMan.CloseAllPackages();
}

bool af_SelectPackageKey(int selector)
{
    return g_AFilePackMan.SelectKeySet(selector);
}

bool af_FileExists(const char* szPath)
{
    return g_AFilePackMan.FileExists(szPath);
}

bool af_ReadFileAllBytes(const char* pPath, int pathLen, unsigned char** ppBuf, unsigned int* pSize)
{
    if (pathLen < 1)
        return false;
    std::string path;
    if (!CopyManagedPath(pPath, pathLen, path))
        return false;
    uint32_t size = 0;
    if (!AFilePackage::ReadFileAllBytes(path.c_str(), ppBuf, &size, af_PoolAlloc, af_PoolFree))
        return false;
    *pSize = size;
    return true;
}

bool af_ReadDiskFileAllBytes(const char* pPath, int pathLen, unsigned char** ppBuf, unsigned int* pSize)
{
    std::string path;
    if (!CopyManagedPath(pPath, pathLen, path))
        return false;
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp)
        return false;
    if (af_IsDirectory(fp))
    {
        std::fclose(fp);
        return false;
    }
    fseeko(fp, 0, SEEK_END);
    off_t size = ftello(fp);
    fseeko(fp, 0, SEEK_SET);
    if (size < 0 || static_cast<uint64_t>(size) > 0xFFFFFFFFull)
    {
        std::fclose(fp);
        return false;
    }
    size_t n = static_cast<size_t>(size);
    unsigned char* buf = static_cast<unsigned char*>(af_PoolAlloc(n));
    if (!buf)
    {
        std::fclose(fp);
        return false;
    }
    size_t got = n ? std::fread(buf, 1, n, fp) : 0;
    std::fclose(fp);
    if (got != n)
    {
        af_PoolFree(buf);
        return false;
    }
    *ppBuf = buf;
    *pSize = static_cast<unsigned int>(n);
    return true;
}

void af_FreeBuffer(unsigned char* pBuf)
{
    af_PoolFree(pBuf);
}

bool af_ReadFileToHeap(const char* szPath, unsigned char** ppBuf, unsigned int* pSize)
{
    uint32_t size = 0;
    if (!AFilePackage::ReadFileAllBytes(szPath, ppBuf, &size, nullptr, nullptr))
        return false;
    *pSize = size;
    return true;
}

void af_FreeHeapBuffer(unsigned char* pBuf)
{
    std::free(pBuf);
}

void af_LogError(const char* szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    af_LogFormatV(3, szFormat, args);
    va_end(args);
}

void af_LogFormatV(int level, const char* szFormat, va_list args)
{
    if (!szFormat)
        return;
    char buf[2048];
    std::vsnprintf(buf, sizeof(buf), szFormat, args);
    AF_LogCallback cb = g_LogCallback;
    if (cb)
        cb(level, buf);
}

void af_LogText(const char* szText)
{
    AF_LogCallback cb = g_LogCallback;
    if (cb && szText)
        cb(0, szText);
}

void af_TaskLog(const char* szText)
{
    AF_TaskLogCallback cb = g_TaskLogCallback;
    if (cb && szText)
        cb(szText);
}

bool af_CheckFileExt(const char* szFileName, const char* szExt, int extLen, int nameLen)
{
    A_ASSERT(szFileName && szExt);
    if (!szFileName || !szExt)
        return false;
    if (extLen < 0)
        extLen = static_cast<int>(std::strlen(szExt));
    if (nameLen < 0)
        nameLen = static_cast<int>(std::strlen(szFileName));
    int i = nameLen - 1;
    int j = extLen - 1;
    for (; i >= 0 && j >= 0; i--, j--)
    {
        if (std::tolower(static_cast<unsigned char>(szFileName[i])) !=
            std::tolower(static_cast<unsigned char>(szExt[j])))
            return false;
    }
    return true;
}

bool af_ChangeFileExt(char* szBuf, int bufSize, const char* szExt)
{
    if (!szBuf || bufSize <= 0 || !szExt)
        return false;
    std::string result = af_ChangeFileExtString(std::string(szBuf, strnlen(szBuf, static_cast<size_t>(bufSize))), szExt);
    if (static_cast<int>(result.size()) >= bufSize)
        return false;
    std::memcpy(szBuf, result.c_str(), result.size() + 1);
    return true;
}

const char* af_GetLayerFolder(int layer)
{
    return g_AFilePackMan.GetLayerFolder(layer);
}

bool af_IsDirectory(FILE* fp)
{
    struct stat st;
    if (!fp || fstat(fileno(fp), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode);
}

int af_MakeDirectory(const char* szPath, bool bRecursive)
{
    if (szPath == nullptr || szPath[0] == '\0')
        return -1;
    struct stat st;
    if (!bRecursive && stat(szPath, &st) != 0)
        return mkdir(szPath, 0775) == 0 ? 0 : -1;
    std::string path(szPath);
    for (size_t i = 0; i < path.size(); ++i)
    {
        if (path[i] != '/' && path[i] != '\\')
            continue;
        path[i] = '/';
        // A leading separator leaves an empty first prefix.
        if (i == 0)
            continue;
        const std::string prefix = path.substr(0, i);
        if (stat(prefix.c_str(), &st) != 0 && mkdir(prefix.c_str(), 0775) != 0)
            return -1;
    }
    return mkdir(path.c_str(), 0775) == 0 ? 0 : -1;
}

void af_SleepMs(int ms)
{
    if (ms <= 0)
        return;
    struct timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    while (nanosleep(&ts, &ts) != 0)
    {
    }
}

int RandomRange(int low, int high)
{
    return low + std::rand() % (high - low + 1);
}

void luahost_SetMainState(lua_State* L)
{
    g_MainState = L;
}

lua_State* luahost_GetMainState()
{
    return g_MainState;
}

void device_SaveScreenBrightness()
{
    g_SavedBrightness = g_ScreenBrightness;
}

void device_SetScreenBrightness(float brightness)
{
    g_ScreenBrightness = brightness < 0.0f ? 0.0f : (brightness > 1.0f ? 1.0f : brightness);
}
}

float device_GetSavedScreenBrightness()
{
    return g_SavedBrightness;
}

void device_ForgetSavedScreenBrightness()
{
    g_SavedBrightness = -1.0f;
}

float device_GetScreenBrightness()
{
    return g_ScreenBrightness;
}

void af_GetRelativePath(const char* szPath, const char* szFolder, std::string& out)
{
    const char* path = szPath ? szPath : "";
    const char* folder = szFolder ? szFolder : "";
    size_t i = 0;
    for (; folder[i]; i++)
    {
        if (!path[i] || !SameChar(path[i], folder[i]))
        {
            out = path;
            return;
        }
    }
    if (path[i] == '\\' || path[i] == '/')
        i++;
    out = path + i;
}

void af_GetLayerRelativePath(int layer, const char* szPath, std::string& out)
{
    const char* folder = af_GetLayerFolder(layer);
    af_GetRelativePath(szPath, folder ? folder : "", out);
}

std::string af_ChangeFileExtString(const std::string& name, const char* szExt)
{
    size_t dot = name.rfind('.');
    std::string result = dot == std::string::npos ? name : name.substr(0, dot);
    result += szExt;
    return result;
}

bool af_IsSafeRelativePath(const char* szPath)
{
    if (!szPath || !szPath[0])
        return false;
    size_t n = strnlen(szPath, kAFMaxPath);
    if (n >= kAFMaxPath)
        return false;
    if (szPath[0] == '/' || szPath[0] == '\\')
        return false;
    if (n >= 2 && szPath[1] == ':' && std::isalpha(static_cast<unsigned char>(szPath[0])))
        return false;
    size_t start = 0;
    while (start <= n)
    {
        size_t end = start;
        while (end < n && szPath[end] != '/' && szPath[end] != '\\')
            end++;
        if (end - start == 2 && szPath[start] == '.' && szPath[start + 1] == '.')
            return false;
        start = end + 1;
    }
    return true;
}

void Quaternion::FromAxisAngle(float ax, float ay, float az, float angle, Quaternion& out)
{
    float s = std::sin(angle * 0.5f);
    out.w = std::cos(angle * 0.5f);
    out.x = ax * s;
    out.y = ay * s;
    out.z = az * s;
}
