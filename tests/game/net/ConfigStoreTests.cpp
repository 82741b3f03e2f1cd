// The configuration store: parsing, reload on a new modification time only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "game/net/ConfigStore.h"
#include "tests/TestTempDir.h"

namespace
{
using Game::QNET::ConfigStore;

// Each test gets a directory of its own, but the store reached through GetInstance goes on from
// call to call, so expectations must allow for what earlier loads left in it.
class ConfigStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable string;
        // afterwards dir holds the real name.
        std::string dir = (TestProcessTempDir() / "qnet_config_XXXXXX").string();
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        folder = dir;
        path = folder + "/net.conf";
    }
    void TearDown() override
    {
        // rmdir removes only an empty directory, so the file has to go first.
        std::remove(path.c_str());
        ::rmdir(folder.c_str());
    }
    void Write(const std::string& text, const char* stamp)
    {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file; touch runs after that, so no later write can move the time stamp.
        std::ofstream(path) << text;
        std::string command = "touch -d '" + std::string(stamp) + "' " + path;
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string folder, path;
};

TEST_F(ConfigStoreTest, ReloadsOnANewTimeStampOnly)
{
    // Both separators, both comment marks, a blank line and stray spaces are mixed here; the
    // lookups below expect trimmed values, so " port: 29000" gives "29000".
    Write("# comment\n[LinkManager]\n host = game.test \n port: 29000\n\n; other\n[QueryManager]\nport=29001\n",
          "2026-01-01 10:00:00");
    ConfigStore& store = ConfigStore::GetInstance(path, "");
    EXPECT_EQ(store.Find("LinkManager", "host"), "game.test");
    EXPECT_EQ(store.Find("LinkManager", "port"), "29000");
    EXPECT_EQ(store.Find("QueryManager", "port"), "29001");
    EXPECT_EQ(store.Find("QueryManager", "host"), "");
    EXPECT_EQ(store.Find("Missing", "port"), "");
    // The count is compared with this baseline, not with a fixed number, as loads by other tests
    // may be included.
    int32_t loads = store.LoadCount();

    // New content, same time stamp: not read again.
    Write("[LinkManager]\nhost = other.test\n", "2026-01-01 10:00:00");
    store.Reload();
    EXPECT_EQ(store.LoadCount(), loads);
    EXPECT_EQ(store.Find("LinkManager", "host"), "game.test");

    Write("[LinkManager]\nhost = other.test\n", "2026-01-01 10:00:05");
    store.Reload();
    EXPECT_EQ(store.LoadCount(), loads + 1);
    EXPECT_EQ(store.Find("LinkManager", "host"), "other.test");
    // A reload replaces the whole content and does not merge: QueryManager is missing from the new
    // file, so its port is gone.
    EXPECT_EQ(store.Find("QueryManager", "port"), "");

    store.Put("New", "key", "value");
    EXPECT_EQ(store.Find("New", "key"), "value");
}

TEST_F(ConfigStoreTest, SectionRulesAndErrors)
{
    struct Case
    {
        const char* text;
        const char* section;
        const char* key;
        const char* value;
        // Find answers "" both for a missing section and for a missing key; the count tells these
        // apart.
        size_t sections;
    } cases[] = {
        {"a = 1\nb = 2\n", "", "a", "", 0},                         // no header: nothing stored
        {"[S]\na = 1\n[S]\nb = 2\n", "S", "a", "", 1},             // the later table replaces the earlier
        {"[S]\na = 1\n[T]\nbroken line\n", "S", "a", "1", 1},      // an error keeps what was read before
        {"[S]\na = 1\n[T\nb = 2\n", "S", "a", "", 0},               // header without ']': S was still open
        {"x = 0\n[ S ]\na = b = c\n", "S", "a", "b = c", 1},         // split at the first separator
    };
    // Every case takes the next second, 10:00:00 to 10:00:04, because an unchanged time would
    // leave the previous case's content in place.
    int stamp = 0;
    for (const Case& c : cases)
    {
        char when[64];
        std::snprintf(when, sizeof(when), "2026-02-01 10:00:%02d", stamp++);
        Write(c.text, when);
        ConfigStore& store = ConfigStore::GetInstance(path, "");
        EXPECT_EQ(store.SectionCount(), c.sections) << c.text;
        EXPECT_EQ(store.Find(c.section, c.key), c.value) << c.text;
    }
}

TEST_F(ConfigStoreTest, OtherEncodingsAreReadThroughTheirName)
{
    Write("[S]\nname = caf\xE9\n", "2026-03-01 10:00:00");
    ConfigStore& store = ConfigStore::GetInstance(path, "ISO-8859-1");
    EXPECT_EQ(store.Find("S", "name"), "caf\xC3\xA9");
    // A file that cannot be read leaves the content loaded before, seen through the reference
    // taken earlier.
    ConfigStore::GetInstance("/nonexistent/file", "UTF-8");
    EXPECT_EQ(store.Find("S", "name"), "caf\xC3\xA9");
}
} // namespace
