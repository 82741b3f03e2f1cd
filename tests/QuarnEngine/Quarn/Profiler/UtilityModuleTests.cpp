/*
 * Runs short Lua chunks against the utility table and compares what they leave in Lua globals, in
 * the process and on disk with fixed expectations. A chunk stores its results in globals, which
 * Global, Number and Boolean then read back; chunks that must fail go through RunError, whose text
 * is searched for the expected message. Brightness, clipboard, TZ, umask and working folder belong
 * to the process rather than to one Lua state, so the tests start from a value they set themselves
 * or undo their change at the end. Shell and IsDirectory give a second opinion from outside Lua.
 */
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "tests/QuarnEngine/Quarn/Profiler/ProfilerTestUtil.h"

using namespace proftest;

namespace
{
// Returns what the command writes to standard output, without the line ends at its end; line ends
// inside the text stay. If the pipe can't be opened the result is empty, so a comparison with a
// real value then fails.
std::string Shell(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buf[256];
        // fgets takes at most 255 characters at a time, so a longer line arrives in pieces and is
        // joined again here.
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
        // An unset TZ and an empty one mean different things to the C library, so the flag is kept
        // beside the text.
        had = tz != nullptr;
        saved = tz ? tz : "";
    }
    // Runs on every way out of the test, also when an ASSERT returns early.
    ~ZoneGuard()
    {
        if (had)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library may keep the zone it read earlier; tzset makes it read the restored TZ.
        tzset();
    }
    bool had;
    std::string saved;
};
}

class UtilityModuleTest : public LuaStateTest
{
protected:
    // Follows Lua's rule of truth: nil and false give false, anything else gives true, even 0. A
    // global that was never set therefore reads as false.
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
    // pairs promises no order, so the names are sorted before they are joined. Comparing the whole
    // list makes an added, removed or renamed function fail the test.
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
    // Setting a brightness records nothing; the call without an argument does. The 0.25 expected
    // at the end, not the 0.5 set first, shows that the value is taken at the moment of that call.
    Run("before = utility.oldScreenBright() utility.screenBright(0.25) still = utility.oldScreenBright()"
        " utility.screenBright() saved = utility.oldScreenBright()");
    EXPECT_EQ(Number("before"), -1);
    EXPECT_EQ(Number("still"), -1);
    EXPECT_FLOAT_EQ(static_cast<float>(Number("saved")), 0.25f);
    device_ForgetSavedScreenBrightness();
}

TEST_F(UtilityModuleTest, BrightnessArgumentsConvertWithinTheScreenRange)
{
    // Text that reads as a number is accepted, values outside 0 to 1 go to the nearer end, and
    // 0/0, which is not a number, ends at 0.
    struct
    {
        const char* argument;
        float screen;
    } const cases[] = {{"0.5", 0.5f},        {"'0.75'", 0.75f}, {"3", 1.0f},         {"1e300", 1.0f},
                       {"-1e300", 0.0f},     {"0/0", 0.0f},     {"math.huge", 1.0f}, {"-7", 0.0f}};
    for (const auto& row : cases)
    {
        // 0.3 is none of the expected results, so a call that changes nothing can't pass.
        device_SetScreenBrightness(0.3f);
        Run(std::string("utility.screenBright(") + row.argument + ")");
        EXPECT_FLOAT_EQ(device_GetScreenBrightness(), row.screen) << row.argument;
    }
    EXPECT_NE(RunError("utility.screenBright({})").find("bad argument"), std::string::npos);
    device_SetScreenBrightness(1.0f);
}

TEST_F(UtilityModuleTest, MallocAnswersNullForSizesItCannotServe)
{
    // Negative, infinite, not-a-number and huge sizes: 2^41 bytes is 2 TiB. The answer must be a
    // null light userdata and not nil, so its type is checked apart from its address.
    for (const char* size : {"-1", "-0.5", "math.huge", "-math.huge", "0/0", "1e30", "2^41"})
    {
        Run(std::string("p = utility.malloc(") + size + ")");
        lua_getglobal(L, "p");
        EXPECT_TRUE(lua_islightuserdata(L, -1)) << size;
        EXPECT_EQ(lua_touserdata(L, -1), nullptr) << size;
        lua_pop(L, 1);
        // The null pointer must be accepted by free, so a script can release the result without
        // testing it first.
        Run("utility.free(p)");
    }
    // A size with a fraction is no error.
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
    // 99 bytes come back whole, while 100 bytes read as an empty text and not as a shortened one.
    // The number 12 comes back as text, and the bytes of a multi-byte character are unchanged.
    for (const Case& c : cases)
    {
        Run(c.chunk);
        EXPECT_EQ(Global("got"), c.expected) << c.chunk;
    }
    // The device function fills the caller's buffer only with a text shorter than it.
    struct Fit
    {
        const char* text;
        const char* read;
    } const fits[] = {{"abcd", "abcd"}, {"abcde", ""}, {nullptr, ""}};
    for (const Fit& fit : fits)
    {
        // Filled with z and without a terminator, so a call that leaves the buffer alone shows up.
        // Five bytes hold abcd and its terminator; abcde would need six and must give an empty
        // text.
        char buffer[5] = {'z', 'z', 'z', 'z', 'z'};
        device_SetClipboardText(fit.text);
        device_GetClipboardText(buffer, sizeof(buffer));
        EXPECT_STREQ(buffer, fit.read) << (fit.text ? fit.text : "(none)");
    }
    for (const char* bad : {"utility.setClipboard()", "utility.setClipboard({})", "utility.setClipboard(nil)"})
        EXPECT_NE(RunError(bad).find("lua_msdk_setClipboard #1 must be string"), std::string::npos) << bad;
    // The clipboard is not part of the Lua state, so it is emptied for whatever runs next.
    device_SetClipboardText(nullptr);
}

TEST_F(UtilityModuleTest, SettzFollowsTheZoneAndRefusesFiles)
{
    ZoneGuard guard;
    // A POSIX zone text counts hours west of UTC as positive, so JST-9 lies nine hours east and
    // prints +0900.
    struct Case
    {
        const char* zone;
        const char* tz;     // TZ afterwards
        const char* offset; // os.date('%z') afterwards
    };
    // Each case starts from UTC; a refused zone leaves it.
    const Case cases[] = {
        {"JST-9", "JST-9", "+0900"}, // a POSIX zone text: the offset is in the name
        {"Asia/Tokyo", "Asia/Tokyo", "+0900"},
        {"America/Argentina/Buenos_Aires", "America/Argentina/Buenos_Aires", "-0300"},
        {":/etc/passwd", "UTC", "+0000"},
        {":UTC", "UTC", "+0000"},
        {"/etc/passwd", "UTC", "+0000"},
        {"/x", "UTC", "+0000"},
        {"../x", "UTC", "+0000"},
        {"Asia/../../etc/passwd", "UTC", "+0000"},
        {"..", "UTC", "+0000"},
    };
    for (const Case& c : cases)
    {
        Run("utility.settz('UTC')");
        // The zone is handed over as a global rather than pasted into the chunk, so its characters
        // need no Lua quoting.
        lua_pushstring(L, c.zone);
        lua_setglobal(L, "zone");
        Run("utility.settz(zone) offset = os.date('%z')");
        // TZ shows what settz stored; the offset from os.date shows that the C library has taken
        // it up. A refused zone must leave both at UTC.
        EXPECT_STREQ(std::getenv("TZ"), c.tz) << c.zone;
        EXPECT_EQ(Global("offset"), c.offset) << c.zone;
    }
    // The shell command sets its own TZ, so this checks the system's zone data for Asia/Tokyo
    // independently of settz.
    EXPECT_EQ(Shell("TZ=Asia/Tokyo date +%z"), "+0900");
    Run("utility.settz('UTC') utc = os.date('%Y-%m-%d %z')");
    EXPECT_EQ(Global("utc"), Shell("TZ=UTC date '+%Y-%m-%d %z'"));
    EXPECT_NE(RunError("utility.settz({})").find("zone must be a string"), std::string::npos);
    // Without an argument settz removes TZ altogether instead of leaving it empty.
    Run("utility.settz()");
    EXPECT_EQ(std::getenv("TZ"), nullptr);
}

TEST_F(UtilityModuleTest, AlloctestFreesOnlyItsOwnBlocks)
{
    // One function does both jobs: a positive size returns a block, and a block passed back is
    // freed with no result.
    Run("p = utility.alloctest(16) kind = type(p) back = select('#', utility.alloctest(p))");
    EXPECT_EQ(Global("kind"), "userdata");
    EXPECT_EQ(Number("back"), 0);
    // Counting with select tells no result at all from a returned nil, which a plain assignment
    // would not.
    Run("n0 = select('#', utility.alloctest(0)) n1 = select('#', utility.alloctest(-5))"
        " n2 = select('#', utility.alloctest('x')) n3 = select('#', utility.alloctest())");
    for (const char* name : {"n0", "n1", "n2", "n3"})
        EXPECT_EQ(Number(name), 0) << name;
    // Twice, or a block of another allocator: refused before anything is freed.
    EXPECT_NE(RunError("utility.alloctest(p)").find("not a live block"), std::string::npos);
    Run("m = utility.malloc(8)");
    EXPECT_NE(RunError("utility.alloctest(m)").find("not a live block"), std::string::npos);
    // The refused call left m alive, so it still has to go back to the allocator it came from.
    Run("utility.free(m)");
}

TEST_F(UtilityModuleTest, MakeDirectoryKeepsItsSenseAnywhere)
{
    const std::string outside = folder + "_outside";
    // A folder left by an earlier run would turn the created case into an already there one.
    std::system(("rm -rf '" + outside + "'").c_str());
    // Relative paths are taken from the working folder, so the test works in its own.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    // With an empty umask the created mode arrives unmasked, so 0775 can be compared exactly; a
    // umask of 022 would give 0755.
    const mode_t mask = umask(0);
    struct Case
    {
        std::string path;
        bool recursive;
        bool expected; // false = created
        std::string made; // the directory that exists afterwards ("" none)
    };
    const Case cases[] = {
        {folder + "/new", true, false, folder + "/new"},
        {folder + "/new", true, true, folder + "/new"},     // already there
        {folder + "/new", false, true, folder + "/new"},    // already there, not recursive
        {folder + "/a/b/c", true, false, folder + "/a/b/c"}, // parents made
        {folder + "/x/y", false, true, ""},                  // parent missing, not made
        {folder + "\\w\\v", true, false, folder + "/w/v"},  // backslashes are separators
        {"rel/sub", true, false, folder + "/rel/sub"},       // relative to the working folder
        {"plain", false, false, folder + "/plain"},
        {outside + "/dir", true, false, outside + "/dir"},   // any folder the process may write
        {"", true, true, ""},
    };
    // The order matters: the first case creates the folder that the next two must find.
    for (const Case& c : cases)
    {
        lua_pushstring(L, c.path.c_str());
        lua_setglobal(L, "path");
        // Leaving out the second argument means recursive; only the non-recursive cases pass
        // false.
        Run(std::string("r = utility.MakeDirectory(path") + (c.recursive ? "" : ", false") + ")");
        EXPECT_EQ(Boolean("r"), c.expected) << c.path;
        if (c.made.empty())
            continue;
        struct stat st;
        ASSERT_EQ(stat(c.made.c_str(), &st), 0) << c.path;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.path;
        EXPECT_EQ(st.st_mode & 0777, 0775u) << c.path;
    }
    // The failed non-recursive x/y must not leave its parent behind.
    EXPECT_FALSE(IsDirectory(folder + "/x"));
    umask(mask);
    ASSERT_EQ(chdir(cwd), 0);
    std::system(("rm -rf '" + outside + "'").c_str());
}
