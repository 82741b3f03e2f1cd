// movra-player --list-seams on the demo data: after start-up and one frame every hook, service
// table and callback slot the code calls through is set by the player, keeps a real default or
// is answered by a registered stand-in; and every such slot the product's headers declare is in
// the player's table (or in the list of declarations that are no seam, each with its reason).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/TestTempDir.h"
#include "tests/TextFile.h"

namespace
{
namespace fs = std::filesystem;

// Outcome of one player run. The status stays -1 unless the process exited by itself, so a test
// that compares it with 0 fails alike for a run that never started and for one killed by a signal.
struct SeamRun
{
    int status = -1;
    std::string out;
    std::string err;
};

// An empty level leaves out --level, so the player picks its first level; the pointer itself must
// not be null. The output files have fixed names inside home, so each run whose output is to be
// kept apart needs a folder of its own.
SeamRun RunSeamList(const TestTempDir& home, const char* level)
{
    std::vector<std::string> arguments = {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--list-seams"};
    if (*level != 0)
        arguments.insert(arguments.end(), {"--level", level});
    SeamRun run;
    std::string error;
    const std::string out = home / "seams.out", err = home / "seams.err";
    const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH, arguments, home.Path(), out, error, err);
    // Run hands back a wait status, not an exit code: on Linux exit code 3 arrives as 768 and is
    // unpacked to 3 here. A negative value is no wait status and is ruled out before the macros
    // see it.
    run.status = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadWhole(out);
    run.err = error + ReadWhole(err);
    return run;
}

// "NAME: installer" lines, by name.
std::map<std::string, std::string> ParseSeamLines(const std::string& out, std::vector<std::string>& faults)
{
    std::map<std::string, std::string> seams;
    std::istringstream lines(out);
    std::string previous;
    for (std::string line; std::getline(lines, line);)
    {
        // Splits at the first colon followed by a space, so "Foo::bar: game" gives the name
        // "Foo::bar": the colons of a scope have no space after them. An installer text may itself
        // contain ": ".
        const size_t colon = line.find(": ");
        // Refuses a line without a separator, with an empty name or with nothing after the
        // separator. The line is recorded and skipped, so one run reports every bad line.
        if (colon == std::string::npos || colon == 0 || colon + 2 == line.size())
        {
            faults.push_back("not a seam line: \"" + line + "\"");
            continue;
        }
        const std::string name = line.substr(0, colon);
        // Names must rise strictly in byte order, which catches a repeated name and a misplaced
        // one with a single comparison. For A, C, B, D only B is reported, since D is then
        // compared with B.
        if (!previous.empty() && name <= previous)
            faults.push_back(name + " is out of order or listed twice");
        previous = name;
        seams[name] = line.substr(colon + 2);
    }
    return seams;
}

// The declarations of process-wide slots in the product's headers: setters of hooks, services,
// providers and callbacks; accessors of hook and service tables; static function pointers.
struct SeamDeclaration
{
    std::string key;  // the setter or accessor, or "::member" for a static slot
    std::string where;
};

// Matches line by line, so a declaration counts when its return type, name and opening parenthesis
// share a line. The same key can be returned several times, once per place that declares it.
std::vector<SeamDeclaration> ScanProductHeaders()
{
    // The listed word must end the name: SetFooHook( matches, SetHookCount( does not. Group 1 is
    // the whole name.
    static const std::regex setter(
        R"(\bvoid\s+(Set\w*(Hook|Hooks|Services|Service|Provider|Callback|Callbacks|Function|Functions|Delegate|Handler|Factory|Resolver|Sink|Observer|Table|Query|Queries))\s*\()");
    // Only accessors that return a reference and take no arguments match, such as "FooHooks&
    // GetFooHooks()".
    static const std::regex table(R"(\w+&\s+(Get\w*(Hooks|Services|Queries|Callbacks|Table|Functions))\s*\(\s*\))");
    // "static void (*s_hook)(int)" matches with s_hook in group 2, which becomes the key
    // "::s_hook". The class around it is not known from one line, hence the bare "::".
    static const std::regex slot(R"(^\s*(static|extern)\s+[\w:<>*&\s]+?\(\s*\*\s*(\w+)\s*\)\s*\()");
    const char* roots[] = {"base", "platform", "Runtime", "scripting-api", "Classes", "game", "QuarnEngine", "iOSTarnekSDK"};
    std::vector<SeamDeclaration> found;
    // The iterator throws when a root folder does not exist, so a renamed folder fails the test
    // instead of quietly shrinking the scan.
    for (const char* root : roots)
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fs::path(MOVRA_SOURCE_DIR) / root))
        {
            if (!entry.is_regular_file() || entry.path().extension() != ".h")
                continue;
            std::ifstream in(entry.path());
            int number = 0;
            const std::string file = fs::relative(entry.path(), MOVRA_SOURCE_DIR).string();
            for (std::string line; std::getline(in, line);)
            {
                ++number;
                std::smatch match;
                const std::string where = file + ":" + std::to_string(number);
                if (std::regex_search(line, match, setter))
                    found.push_back({match[1], where});
                if (std::regex_search(line, match, table))
                    found.push_back({match[1], where});
                if (std::regex_search(line, match, slot))
                    found.push_back({"::" + match[2].str(), where});
            }
        }
    return found;
}

// The declarations that match the scan but are no seam the player must set (one object's own
// callback, a diagnostic or test slot, no function at all): "KEY: reason" lines of the seam
// folder's text files.
std::map<std::string, std::string> ReadNotSeams(std::vector<std::string>& faults)
{
    std::map<std::string, std::string> notSeams;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(MOVRA_SOURCE_DIR) / "Classes/seams"))
    {
        if (entry.path().extension() != ".txt")
            continue;
        std::istringstream lines(ReadWhole(entry.path()));
        for (std::string line; std::getline(lines, line);)
        {
            if (line.empty() || line[0] == '#')
                continue;
            // As in the player's list, the space after the colon decides: "::s_hook: test only"
            // gives the key "::s_hook".
            const size_t colon = line.find(": ");
            if (colon == std::string::npos || colon + 2 == line.size())
                faults.push_back(entry.path().filename().string() + ": no reason in \"" + line + "\"");
            else
                notSeams[line.substr(0, colon)] = line.substr(colon + 2);
        }
    }
    return notSeams;
}

// A "::" key must be the end of a longer name: "::s_hook" finds "Foo::s_hook", while "::hook" does
// not. Any other key must be the full name or stop at "(" or ".", so SetFooHook finds
// "SetFooHook(x)" but not "SetFooHooks". One listed member such as "GetFooHooks.bar" is enough to
// account for its accessor.
bool SeamListed(const std::string& key, const std::map<std::string, std::string>& seams)
{
    for (const auto& [name, installer] : seams)
    {
        if (key.rfind("::", 0) == 0)
        {
            if (name.size() > key.size() && name.compare(name.size() - key.size(), key.size(), key) == 0)
                return true;
        }
        else if (name == key || name.rfind(key + "(", 0) == 0 || name.rfind(key + ".", 0) == 0)
            return true;
    }
    return false;
}

TEST(PlayerSeams, EverySeamIsSetAfterAFrameOfEachLevel)
{
    ASSERT_TRUE(fs::is_regular_file(fs::path(MOVRA_DEMO_DATA_FOLDER) / "mainData"))
        << "no demo data at " << MOVRA_DEMO_DATA_FOLDER;
    std::map<std::string, std::string> first;
    for (const char* level : {"", "World"})
    {
        SCOPED_TRACE(*level != 0 ? level : "first level");
        // A new folder for each level, so the second run starts without files left by the first.
        TestTempDir home("movra-seams");
        ASSERT_FALSE(home.Path().empty());
        const SeamRun run = RunSeamList(home, level);
        ASSERT_EQ(run.status, 0) << run.err << run.out;
        std::vector<std::string> faults;
        const std::map<std::string, std::string> seams = ParseSeamLines(run.out, faults);
        for (const std::string& fault : faults)
            ADD_FAILURE() << fault;
        // Without this an empty list would pass, because the loop below would have nothing to
        // check.
        ASSERT_FALSE(seams.empty()) << "the player listed no seams";
        // "open" is the installer text that marks a slot nothing has set.
        for (const auto& [name, installer] : seams)
            EXPECT_NE(installer, "open") << name << " is set by nothing in the player";
        // An empty map marks the first pass, which the check above makes reliable. Only names are
        // compared, so a slot may have another installer on another level.
        if (first.empty())
            first = seams;
        else
            for (const auto& [name, installer] : first)
                EXPECT_EQ(seams.count(name), 1u) << name << " is listed on one level only";
    }
}

// Faults from parsing, the exemption files and both comparisons gather in one vector and are
// reported at the end, so one run shows them all.
TEST(PlayerSeams, EverySlotTheHeadersDeclareIsInThePlayersTable)
{
    TestTempDir home("movra-seams-scan");
    ASSERT_FALSE(home.Path().empty());
    const SeamRun run = RunSeamList(home, "");
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    std::vector<std::string> faults;
    const std::map<std::string, std::string> seams = ParseSeamLines(run.out, faults);
    const std::map<std::string, std::string> notSeams = ReadNotSeams(faults);
    std::set<std::string> matched;
    for (const SeamDeclaration& declared : ScanProductHeaders())
    {
        // Exemptions are looked up first, so an exempt key is not searched for in the player's
        // table. Remembering it in matched serves the reverse check below.
        if (notSeams.count(declared.key) != 0)
        {
            matched.insert(declared.key);
            continue;
        }
        if (!SeamListed(declared.key, seams))
            faults.push_back(declared.key + " (" + declared.where + ") is in neither the player's seam table nor "
                             "Classes/seams' list of declarations that are no seam");
    }
    // Keeps the exemption list current: once a declaration is renamed or removed, its entry fails
    // here until it is deleted.
    for (const auto& [key, reason] : notSeams)
        if (matched.count(key) == 0)
            faults.push_back(key + " is in Classes/seams' list of declarations that are no seam, but no header "
                                   "declares it");
    for (const std::string& fault : faults)
        ADD_FAILURE() << fault;
}

// Asks for both lists at once and expects the player to refuse with an error code and a message.
TEST(PlayerSeams, TheListIsTheRunsOnlyOutputAndExcludesTheStandInList)
{
    TestTempDir home("movra-seams-options");
    ASSERT_FALSE(home.Path().empty());
    std::string error;
    const std::string out = home / "both.out";
    const int status = DemoPlayerRun::Run(
        MOVRA_PLAYER_PATH, {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--list-seams", "--list-stand-ins"},
        home.Path(), out, error);
    ASSERT_GE(status, 0) << error;
    // Both conditions matter: a crash by signal also ends the run without success, but it is no
    // refusal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << ReadWhole(out);
    EXPECT_NE(ReadWhole(out).find("give one"), std::string::npos) << ReadWhole(out);
}
} // namespace
