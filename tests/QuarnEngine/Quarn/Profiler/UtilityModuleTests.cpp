#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/Profiler/LuaUtilityModule.h"
#include "tests/QuarnEngine/Quarn/Profiler/ProfilerTestUtil.h"

using namespace proftest;

namespace
{
std::string Shell(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buf[256];
        while (std::fgets(buf, sizeof(buf), pipe))
            out += buf;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

bool IsDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Keeps the process zone across a test that changes it.
struct ZoneGuard
{
    ZoneGuard()
    {
        const char* tz = std::getenv("TZ");
        had = tz != nullptr;
        saved = tz ? tz : "";
    }
    ~ZoneGuard()
    {
        if (had)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    bool had;
    std::string saved;
};
}

class UtilityModuleTest : public LuaStateTest
{
protected:
    bool Boolean(const char* name)
    {
        lua_getglobal(L, name);
        const bool value = lua_toboolean(L, -1);
        lua_pop(L, 1);
        return value;
    }
};

TEST_F(UtilityModuleTest, SixteenMembers)
{
    Run("names = {} for k, v in pairs(utility) do if type(v) == 'function' then names[#names + 1] = k end end"
        " table.sort(names) all = table.concat(names, ',')");
    EXPECT_EQ(Global("all"), "AFileSetLogOutput,AFileSetMainThreadId,GetCppMem,IsFileExist,MakeDirectory,alloctest,"
                             "dummy,dumpluamem,dumpmem,free,getClipboard,malloc,oldScreenBright,screenBright,"
                             "setClipboard,settz");
}

TEST_F(UtilityModuleTest, SavedBrightnessIsMinusOneUntilRecorded)
{
    device_ForgetSavedScreenBrightness();
    device_SetScreenBrightness(0.5f);
    Run("before = utility.oldScreenBright() utility.screenBright(0.25) still = utility.oldScreenBright()"
        " utility.screenBright() saved = utility.oldScreenBright()");
    EXPECT_EQ(Number("before"), -1);
    EXPECT_EQ(Number("still"), -1);
    EXPECT_FLOAT_EQ(static_cast<float>(Number("saved")), 0.25f);
    device_ForgetSavedScreenBrightness();
}

TEST_F(UtilityModuleTest, BrightnessArgumentsConvertWithinTheScreenRange)
{
    struct
    {
        const char* argument;
        float screen;
    } const cases[] = {{"0.5", 0.5f},        {"'0.75'", 0.75f}, {"3", 1.0f},         {"1e300", 1.0f},
                       {"-1e300", 0.0f},     {"0/0", 0.0f},     {"math.huge", 1.0f}, {"-7", 0.0f}};
    for (const auto& row : cases)
    {
        device_SetScreenBrightness(0.3f);
        Run(std::string("utility.screenBright(") + row.argument + ")");
        EXPECT_FLOAT_EQ(device_GetScreenBrightness(), row.screen) << row.argument;
    }
    EXPECT_NE(RunError("utility.screenBright({})").find("bad argument"), std::string::npos);
    device_SetScreenBrightness(1.0f);
}

TEST_F(UtilityModuleTest, MallocAnswersNullForSizesItCannotServe)
{
    for (const char* size : {"-1", "-0.5", "math.huge", "-math.huge", "0/0", "1e30", "2^41"})
    {
        Run(std::string("p = utility.malloc(") + size + ")");
        lua_getglobal(L, "p");
        EXPECT_TRUE(lua_islightuserdata(L, -1)) << size;
        EXPECT_EQ(lua_touserdata(L, -1), nullptr) << size;
        lua_pop(L, 1);
        Run("utility.free(p)");
    }
    Run("p = utility.malloc(16.9) ok = type(p) == 'userdata' utility.free(p)");
    EXPECT_TRUE(Boolean("ok"));
}

TEST_F(UtilityModuleTest, ClipboardRoundTrips)
{
    struct Case
    {
        std::string chunk;
        std::string expected;
    };
    const Case cases[] = {
        {"utility.setClipboard(string.rep('a', 99)) got = utility.getClipboard()", std::string(99, 'a')},
        {"utility.setClipboard(string.rep('b', 100)) got = utility.getClipboard()", ""},
        {"utility.setClipboard(12) got = utility.getClipboard()", "12"},
        {"utility.setClipboard('') got = utility.getClipboard()", ""},
        {"utility.setClipboard('\xe4\xb8\xad text') got = utility.getClipboard()", "\xe4\xb8\xad text"},
    };
    for (const Case& c : cases)
    {
        Run(c.chunk);
        EXPECT_EQ(Global("got"), c.expected) << c.chunk;
    }
    for (const char* bad : {"utility.setClipboard()", "utility.setClipboard({})", "utility.setClipboard(nil)"})
        EXPECT_NE(RunError(bad).find("lua_msdk_setClipboard #1 must be string"), std::string::npos) << bad;
    device_SetClipboardText(nullptr);
}

TEST_F(UtilityModuleTest, SettzFollowsTheZoneAndRefusesFiles)
{
    ZoneGuard guard;
    // POSIX zone texts need no zone database: the offset is in the name.
    Run("utility.settz('JST-9') tokyo = os.date('%z')");
    EXPECT_EQ(Global("tokyo"), Shell("TZ=JST-9 date +%z"));
    EXPECT_EQ(Global("tokyo"), "+0900");
    Run("utility.settz('UTC') utc = os.date('%Y-%m-%d %z')");
    EXPECT_EQ(Global("utc"), Shell("TZ=UTC date '+%Y-%m-%d %z'"));
    for (const char* refused : {"utility.settz(':/etc/passwd')", "utility.settz('/etc/passwd')",
                                "utility.settz('../../etc/passwd')"})
    {
        Run(refused);
        EXPECT_STREQ(std::getenv("TZ"), "UTC") << refused;
    }
    EXPECT_NE(RunError("utility.settz({})").find("zone must be a string"), std::string::npos);
    Run("utility.settz()");
    EXPECT_EQ(std::getenv("TZ"), nullptr);
}

TEST_F(UtilityModuleTest, AlloctestFreesOnlyItsOwnBlocks)
{
    Run("p = utility.alloctest(16) kind = type(p) back = select('#', utility.alloctest(p))");
    EXPECT_EQ(Global("kind"), "userdata");
    EXPECT_EQ(Number("back"), 0);
    Run("n0 = select('#', utility.alloctest(0)) n1 = select('#', utility.alloctest(-5))"
        " n2 = select('#', utility.alloctest('x')) n3 = select('#', utility.alloctest())");
    for (const char* name : {"n0", "n1", "n2", "n3"})
        EXPECT_EQ(Number(name), 0) << name;
    // Twice, or a block of another allocator: refused before anything is freed.
    EXPECT_NE(RunError("utility.alloctest(p)").find("not a live block"), std::string::npos);
    Run("m = utility.malloc(8)");
    EXPECT_NE(RunError("utility.alloctest(m)").find("not a live block"), std::string::npos);
    Run("utility.free(m)");
}

TEST_F(UtilityModuleTest, MakeDirectoryKeepsItsSenseAndItsFolders)
{
    const std::string outside = folder + "_outside";
    std::system(("rm -rf '" + outside + "'").c_str());
    const std::string docs = folder + "/../" + std::string("docs_") + std::to_string(getpid());
    std::system(("rm -rf '" + docs + "' && mkdir -p '" + docs + "'").c_str());
    utility_SetDirectoryRoots({docs});
    struct Case
    {
        std::string path;
        bool recursive;
        bool expected; // false = created
        bool exists;
    };
    const Case cases[] = {
        {folder + "/new", true, false, true},
        {folder + "/new", true, true, true},                    // already there
        {folder + "/a/b/c", true, false, true},                 // parents made
        {folder + "/x/y", false, true, false},                  // parent missing, not made
        {docs + "/saves", false, false, true},                  // a registered root
        {outside + "/dir", true, true, false},                  // outside every root
        {folder + "/../" + "escape_" + std::to_string(getpid()), true, true, false},
    };
    for (const Case& c : cases)
    {
        lua_pushstring(L, c.path.c_str());
        lua_setglobal(L, "path");
        Run(std::string("r = utility.MakeDirectory(path") + (c.recursive ? "" : ", false") + ")");
        EXPECT_EQ(Boolean("r"), c.expected) << c.path;
        EXPECT_EQ(IsDirectory(c.path), c.exists) << c.path;
    }
    EXPECT_FALSE(IsDirectory(folder + "/x"));
    utility_SetDirectoryRoots({});
    std::system(("rm -rf '" + docs + "'").c_str());
}
