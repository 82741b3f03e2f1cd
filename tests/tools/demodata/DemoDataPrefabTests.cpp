// Prefab lines: a game object tree stored as an asset with its scripts, listed for
// Resources.Load, or laid out alone in its file for the bundle tool; bad lines are refused.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "DemoDataBuilderFixture.h"

namespace
{
// Builds descriptions that hold prefab lines, then reads the written files back through the
// serialised-file tool. Dump returns the tool's listing of one file, and DataText turns the
// hexadecimal rows of a listing made with --data into text that can be searched for stored
// strings. Most descriptions begin with the shared kScripts lines, so the line numbers in the
// expected messages depend on how many lines that text has. Accepted prefabs are checked by object
// paths, object counts and stored strings, refused ones by exit status and message.
class DemoDataPrefabTest : public DemoDataBuilderFixture
{
protected:
    // Uses EXPECT because the fatal ASSERT macros can only stand in functions returning void.
    // After a failed run the text is still returned, and the caller's own searches go on with it.
    std::string Dump(const std::string& file, bool data = false)
    {
        std::string dump;
        EXPECT_EQ(Run(std::string("'") + MOVRA_SERIALIZED_TOOL + "' dump '" + m_Folder + "/Data/" + file + "'" +
                          (data ? " --data" : "") + " 2>&1",
                      dump),
                  0)
            << dump;
        return dump;
    }
};

const char* const kScripts = "file mainData\n"
                             "MovraManager assemblies=MovraEngine.dll,Game.dll\n"
                             "ResourceManager resources=logo:logo\n"
                             "file sharedassets0.assets\n"
                             "Texture2D name=logo\n";

// The bytes of a dump's --data rows as text, bytes that do not print as dots.
std::string DataText(const std::string& dump)
{
    std::istringstream lines(dump);
    std::string text;
    for (std::string row; std::getline(lines, row);)
    {
        const size_t colon = row.find(':');
        // A data row begins with four spaces and holds a colon; anything else is skipped.
        // Searching backwards from position 0 can match only at the very start, which makes rfind
        // a prefix test.
        if (row.rfind("    ", 0) != 0 || colon == std::string::npos)
            continue;
        std::istringstream bytes(row.substr(colon + 1));
        for (std::string hex; bytes >> hex;)
        {
            // Reads the token in base 16, so "73" becomes 0x73 and is added as 's', while "00"
            // becomes a dot. A token that does not start with a hexadecimal digit would make stoi
            // throw and end the test.
            const int byte = std::stoi(hex, nullptr, 16);
            // Nothing is added between rows, so a string that runs over the end of one row, such
            // as "sp" and then "ark", is still found whole as "spark".
            text += byte >= 0x20 && byte < 0x7f ? static_cast<char>(byte) : '.';
        }
    }
    return text;
}
} // namespace

// Alone in its file: path 1 free, the root at 2, its components and its child after it (the
// child's own components next), then the file's assets, whatever order the lines had.
TEST_F(DemoDataPrefabTest, APrefabAloneInItsFileIsLaidOutForTheBundleTool)
{
    std::string output;
    ASSERT_EQ(Build(std::string(kScripts) +
                        "file Spark.prefab\n"
                        "MovraScript name=SparkScript class=DemoPlayer namespace=Demo assembly=Game.dll\n"
                        "Texture2D name=sparktex\n"
                        "gameobject Spark components=MovraBehaviour script=SparkScript fields=\"speed:4;label:spark\"\n"
                        "gameobject Glow parent=Spark\n"
                        "prefab root=Spark alone=1\n",
                    output),
              0)
        << output;
    const std::string dump = Dump("Spark.prefab");
    // The blank after the 1 keeps paths such as 10 or 12 from matching.
    EXPECT_EQ(dump.find("  path 1 "), std::string::npos) << dump;
    const char* const expected[] = {"path 2 class 1 (GameObject)", "path 3 class 4 (Transform)",
                                    "path 4 class 114 (MovraBehaviour)", "path 5 class 1 (GameObject)",
                                    "path 6 class 4 (Transform)", "path 7 class 115 (MovraScript)",
                                    "path 8 class 28 (Texture2D)"};
    // Each search starts where the one before it matched, so the entries must appear in this order
    // and not merely be present.
    size_t at = 0;
    for (const char* entry : expected)
    {
        at = dump.find(entry, at);
        // Must be fatal: once at is npos, the searches after it would fail too and bury the first
        // entry that was not found.
        ASSERT_NE(at, std::string::npos) << entry << "\n" << dump;
    }
    // Two game objects, their two transforms, the behaviour, the script and the texture make 7.
    EXPECT_NE(dump.find("objects: 7"), std::string::npos) << dump;
    EXPECT_NE(dump.find("externals: 0"), std::string::npos) << "the prefab's script is its own: " << dump;
    // The script's fields are stored with the behaviour.
    EXPECT_NE(DataText(Dump("Spark.prefab", true)).find("spark"), std::string::npos);
}

// resource= adds the root to the resource manager's own entries (a path stored lower-cased);
// a prefab of the built-in resources keeps the built-in objects at their identifiers.
TEST_F(DemoDataPrefabTest, AResourcePrefabIsListedBesideTheManagersOwnEntries)
{
    std::string output;
    ASSERT_EQ(Build(std::string(kScripts) +
                        "MovraScript name=ProbeScript class=DemoPlayer namespace=Demo assembly=Game.dll\n"
                        "gameobject Probe components=MovraBehaviour script=ProbeScript fields=\"label:probe\"\n"
                        "gameobject Part parent=Probe components=MovraBehaviour script=ProbeScript\n"
                        "prefab root=Probe resource=Prefabs/Probe\n",
                    output),
              0)
        << output;
    // The listing is taken with --data because resource paths are strings inside the manager's
    // stored bytes.
    const std::string managers = DataText(Dump("mainData", true));
    EXPECT_NE(managers.find("logo"), std::string::npos) << managers;
    EXPECT_NE(managers.find("prefabs/probe"), std::string::npos) << managers;
    // The spelling used in the description must be gone, so the lower-cased path replaces it and
    // is not stored beside it.
    EXPECT_EQ(managers.find("Prefabs/Probe"), std::string::npos) << managers;
    const std::string assets = Dump("sharedassets0.assets");
    // This prefab shares its file with other assets, so the texture from kScripts stays at path 1,
    // which a prefab alone in its file leaves free.
    EXPECT_NE(assets.find("path 1 class 28 (Texture2D)"), std::string::npos) << assets;
    // One texture, one script, two game objects, two transforms and two behaviours make 8.
    EXPECT_NE(assets.find("objects: 8"), std::string::npos) << assets;
}

TEST_F(DemoDataPrefabTest, BadPrefabLinesAreRefusedWithTheirLine)
{
    const std::string head = std::string(kScripts) + "gameobject P\n";
    const struct
    {
        // Owns its text because most entries are joined at run time; a plain pointer into such a
        // temporary would dangle once the table is built.
        std::string description;
        const char* message;
    } cases[] = {
        {head + "prefab\n", "line 7: prefab needs root=<game object>"},
        {head + "prefab root=P kind=x\n", "line 7: unknown prefab field kind"},
        {head + "prefab root=Nobody\n", "line 7: prefab root Nobody is no earlier game object of file sharedassets0.assets"},
        {head + "prefab root=P alone=yes\n", "line 7: prefab alone must be 0 or 1"},
        {head + "prefab root=P resource=\n", "line 7: prefab resource needs a path"},
        {head + "gameobject C parent=P\nprefab root=C\n", "line 8: prefab C: its root has a parent"},
        // The game object of another file.
        {head + "file other.assets\nprefab root=P\n",
         "line 8: prefab root P is no earlier game object of file other.assets"},
        {"file mainData\ngameobject P\nprefab root=P\n", "line 3: a prefab cannot be in the scene file mainData"},
        {"file level2\ngameobject P\nprefab root=P\n", "line 3: a prefab cannot be in the scene file level2"},
        {"file a.assets\ngameobject P\nprefab root=P resource=p\n",
         "line 3: prefab resource= needs a ResourceManager line before it"},
        {head + "gameobject Q\nprefab root=P alone=1\n",
         "line 8: file sharedassets0.assets holds the prefab P alone, but Q is not part of it"},
        {head + "gameobject Q\nprefab root=P alone=1\nprefab root=Q\n",
         "line 9: file sharedassets0.assets holds a prefab alone: it can hold no other"},
        {head + "gameobject Q\nprefab root=Q\nprefab root=P alone=1\n",
         "line 9: file sharedassets0.assets holds a prefab alone: it can hold no other"},
    };
    for (const auto& c : cases)
    {
        std::string output;
        // Asks for exactly 1, so a builder ended by a signal or leaving with another status does
        // not pass as a refusal.
        EXPECT_EQ(Build(c.description, output), 1) << c.description;
        EXPECT_NE(output.find(std::string("movra-demodata: ") + c.message), std::string::npos)
            << c.description << "\n" << output;
    }
}
