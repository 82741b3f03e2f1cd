// The binding classes in the demo's run of the real player: the classes the scripts find with
// their three tables, compared with the classes they are promised by name; the launch
// configuration read through GameFiles; a spring panel started and stepped from Lua.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "tests/Classes/DemoTour.h"
#include "tests/game/lua/ExposedClasses.h"

namespace demo_bindings_tests
{
std::string DemoLog()
{
    std::ifstream in(DemoTour::Log("demo"));
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The rest of the first line that starts with the prefix somewhere in the log; empty when none.
std::string LineAfter(const std::string& log, const std::string& prefix)
{
    const size_t at = log.find(prefix);
    if (at == std::string::npos)
        return std::string();
    const size_t begin = at + prefix.size();
    return log.substr(begin, log.find('\n', begin) - begin);
}
} // namespace demo_bindings_tests

TEST(DemoBindings, EveryClassTheScriptsArePromisedIsBound)
{
    using namespace demo_bindings_tests;
    ASSERT_EQ(DemoTour::Missing("demo"), "");
    const std::string log = DemoLog();
    const std::string line = LineAfter(log, "bindings: ");
    ASSERT_FALSE(line.empty()) << "no bindings line in the demo's log";
    std::istringstream words(line);
    size_t count = 0;
    std::string label;
    words >> count >> label;
    ASSERT_EQ(label, "classes:") << line;
    std::set<std::string> bound;
    for (std::string name; words >> name;)
        bound.insert(name);
    EXPECT_EQ(bound.size(), count) << line;
    std::string missing;
    for (const char* name : LuaTest::kExposedClasses)
        if (bound.count(name) == 0)
            missing += std::string(" ") + name;
    EXPECT_EQ(missing, "") << "promised but not bound; bound: " << line;
    std::cout << "bound classes in the demo: " << count << "\n";
}

TEST(DemoBindings, ScriptsReadGameFilesAndStepASpringPanel)
{
    using namespace demo_bindings_tests;
    ASSERT_EQ(DemoTour::Missing("demo"), "");
    const std::string log = DemoLog();
    EXPECT_NE(log.find("game files: launch.json read true, root set true"), std::string::npos) << log;
    EXPECT_NE(log.find("game files: a name outside the folders reads nil"), std::string::npos) << log;
    EXPECT_NE(log.find("GameFiles.ReadText: refused a name outside the data folders: ../config/launch.json"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("spring panel: started true, moved true, back true, current nil"), std::string::npos) << log;
    EXPECT_NE(log.find("spring panel: progress 2 0 2, finished 1, onFinished cleared by a restart true, "
                       "current during the calls true"),
              std::string::npos)
        << log;
}
