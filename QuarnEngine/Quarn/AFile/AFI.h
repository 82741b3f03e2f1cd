#pragma once
// The file module's flat entries (called by the managed code through the bridge), its log
// callbacks, and the small file, host and device utilities beside them.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

struct lua_State;

typedef void (*AF_LogCallback)(int level, const char* text);
typedef void (*AF_TaskLogCallback)(const char* text);

extern "C"
{
void af_SetLogCallback(AF_LogCallback callback);
void af_SetTaskLogCallback(AF_TaskLogCallback callback);
AF_LogCallback af_GetLogCallback();
AF_TaskLogCallback af_GetTaskLogCallback();
bool af_Initialize();
bool af_Finalize();
bool af_SetPackageLayer(int layer, const char* szBaseFolder, bool bSearchDisk);
bool af_SetLayerReadOnly(int layer, bool bReadOnly);
bool af_SetLayerKeepEntryRecords(int layer, bool bKeep);
bool af_OpenPackage(int layer, const char* pName, int nameLen, const char* pFolder, int folderLen);
bool af_CloseAllPackages();
bool af_SelectPackageKey(int selector);
bool af_FileExists(const char* szPath);
bool af_ReadFileAllBytes(const char* pPath, int pathLen, unsigned char** ppBuf, unsigned int* pSize);
bool af_ReadDiskFileAllBytes(const char* pPath, int pathLen, unsigned char** ppBuf, unsigned int* pSize);
void af_FreeBuffer(unsigned char* pBuf);
bool af_ReadFileToHeap(const char* szPath, unsigned char** ppBuf, unsigned int* pSize);
void af_FreeHeapBuffer(unsigned char* pBuf);

void af_LogError(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));
void af_LogFormatV(int level, const char* szFormat, va_list args);
void af_LogText(const char* szText);
void af_TaskLog(const char* szText);
bool af_CheckFileExt(const char* szFileName, const char* szExt, int extLen, int nameLen);
bool af_ChangeFileExt(char* szBuf, int bufSize, const char* szExt);
const char* af_GetLayerFolder(int layer);
bool af_IsDirectory(FILE* fp);
// Makes the directory (mode 0775), with each missing parent first when recursive; a backslash
// counts as "/" and is rewritten so. 0 when the last mkdir succeeded, -1 otherwise (an existing
// directory too).
int af_MakeDirectory(const char* szPath, bool bRecursive);
void af_SleepMs(int ms);
int RandomRange(int low, int high);
void luahost_SetMainState(lua_State* L);
lua_State* luahost_GetMainState();
void device_SaveScreenBrightness();
void device_SetScreenBrightness(float brightness);
}

// The brightness stored by device_SaveScreenBrightness (the utility Lua module reads it).
float device_GetSavedScreenBrightness();
// Back to never recorded: the saved brightness reads -1.
void device_ForgetSavedScreenBrightness();
// The screen's brightness now (0..1).
float device_GetScreenBrightness();

// The path without the folder in front: the folder's characters must match one by one
// (ASCII letters without case, either separator); a separator right after it is skipped.
// A path that does not begin with the folder is kept whole.
void af_GetRelativePath(const char* szPath, const char* szFolder, std::string& out);
void af_GetLayerRelativePath(int layer, const char* szPath, std::string& out);
// std::string form of af_ChangeFileExt, with no length limit.
std::string af_ChangeFileExtString(const std::string& name, const char* szExt);

// Paths handed in by scripts and data are joined to a layer's folder: they must stay in it.
// Refuses an empty path, an absolute path, a ".." part and a path of kAFMaxPath or more bytes.
enum { kAFMaxPath = 1024 };
bool af_IsSafeRelativePath(const char* szPath);

struct Quaternion
{
    float x, y, z, w;
    static void FromAxisAngle(float ax, float ay, float az, float angle, Quaternion& out);
};
