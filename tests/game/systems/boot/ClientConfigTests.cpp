// The boot flow's configuration readers: the group and sections files, the download entry
// list, the local version file, server entries and the update flag file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "game/systems/boot/GameSettings.h"
#include "tests/TestTempDir.h"

namespace
{
using namespace Game;

// ReadFromMap is handed over as a plain function and carries no state of its own, so the map is a
// function-local static that both the reader and the tests reach. It lives for the whole process,
// not for one test.
std::map<std::string, std::string>& Files()
{
    static std::map<std::string, std::string> files;
    return files;
}

// An absent name gives nullopt while an entry holding "" gives an empty string. The readers report
// the two differently, so tests erase an entry to mean "no file" and assign "" to mean "empty
// file".
std::optional<std::string> ReadFromMap(const std::string& name)
{
    auto it = Files().find(name);
    return it == Files().end() ? std::nullopt : std::optional<std::string>(it->second);
}

class ClientConfigTest : public ::testing::Test
{
protected:
    // gtest builds a new fixture object for each test, but the map, the reader and the values
    // ClientConfig keeps are process-wide. Without these three steps a test would see the group or
    // files of the one before it.
    void SetUp() override
    {
        Files().clear();
        GameTextFiles::SetReader(&ReadFromMap);
        ClientConfig::ResetForTests();
    }
    // The reader and the kept configuration outlive the fixture, so both are undone here for
    // whatever runs next in the process. The map keeps its entries until the next SetUp clears it.
    void TearDown() override
    {
        GameTextFiles::SetReader(nullptr);
        ClientConfig::ResetForTests();
    }
    // EXPECT is used because ASSERT macros only work in functions returning void. Text that does
    // not parse still marks the test as failed, and the caller gets a default node, so the empty
    // optional is never dereferenced.
    static XmlNode Parse(const std::string& text)
    {
        std::string error;
        std::optional<XmlNode> node = XmlNode::Parse(text, error);
        EXPECT_TRUE(node) << error;
        return node ? *node : XmlNode();
    }
};

// "other" stands first with its own servers host, so a lookup that ignored the group would give
// "o" and not "d". "bare" has no packs child at all, while "emptylist" has one without entries.
const char* kSections = "<sections>"
                        "<other><servers host=\"o\"/></other>"
                        "<demo><servers host=\"d\"/><packs>"
                        "<pack name=\"a\" code=\"1\" url=\"http://h/a\" md5=\"aa\"/>"
                        "<pack name=\"b\" code=\"2\" url=\"http://h/b\" md5=\"bb\"/>"
                        "</packs></demo>"
                        "<bare/>"
                        "<emptylist><packs/></emptylist>"
                        "</sections>";
} // namespace

TEST_F(ClientConfigTest, GroupNameAndOverride)
{
    struct Case
    {
        const char* file;
        const char* group;
        const char* override;
    };
    const Case cases[] = {
        {"<client section=\"east\" value=\"v-9\"/>", "east", "v-9"},
        // The placeholder stands for the default group; no override reads as empty.
        {"<client section=\"$group\"/>", "demo", ""},
        {"<client section=\"\" value=\"\"/>", "", ""},
    };
    for (const Case& c : cases)
    {
        // The group and override are kept after the first read, so each row needs a reset;
        // otherwise the second row would still report "east" and "v-9".
        ClientConfig::ResetForTests();
        Files()["client.xml"] = c.file;
        EXPECT_EQ(ClientConfig::GetGroupName(), c.group) << c.file;
        EXPECT_EQ(ClientConfig::GetGroupOverride(), c.override) << c.file;
        // Kept for the process: a later file is not read again.
        Files()["client.xml"] = "<client section=\"changed\" value=\"changed\"/>";
        // For the first row these calls must still give "east" and "v-9" although the file now
        // says "changed".
        EXPECT_EQ(ClientConfig::GetGroupName(), c.group);
        EXPECT_EQ(ClientConfig::GetGroupOverride(), c.override);
    }
}

// There is no reset between these steps: a failed read must leave nothing behind, so that each
// call reads the file as it is now.
TEST_F(ClientConfigTest, UnreadableGroupFilesThrow)
{
    // Missing file: argument error; empty or malformed: syntax error; no group: null error.
    EXPECT_THROW(ClientConfig::GetGroupName(), std::invalid_argument);
    Files()["client.xml"] = "";
    EXPECT_THROW(ClientConfig::GetGroupName(), ConfigSyntaxError);
    Files()["client.xml"] = "<client section=";
    EXPECT_THROW(ClientConfig::GetGroupName(), ConfigSyntaxError);
    Files()["client.xml"] = "<client value=\"x\"/>";
    EXPECT_THROW(ClientConfig::GetGroupName(), ConfigNullError);
    // The group and the override fail independently: the same file that just threw for its missing
    // section still yields its value.
    EXPECT_EQ(ClientConfig::GetGroupOverride(), "x");
}

TEST_F(ClientConfigTest, SectionsAndActiveSection)
{
    Files()["client.xml"] = "<client section=\"demo\"/>";
    Files()["client_sections.xml"] = kSections;
    const XmlNode* group = ClientConfig::GetGroupNode();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->tag, "demo");
    // With the group node present, a child that does not exist gives a null pointer and no
    // exception. Only a missing group node makes GetSection throw, as MissingGroupNodeIsReadAgain
    // checks.
    ASSERT_NE(ClientConfig::GetSection("packs"), nullptr);
    EXPECT_EQ(ClientConfig::GetSection("missing"), nullptr);

    // Before any server list the active section is the group's own.
    const XmlNode* active = ClientConfig::GetActiveSection();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(*active->Attribute("host"), "d");
    // The list is a named local so that the pointer handed over is still valid when the section is
    // read back. Once set, it wins over the group's own servers node: the host goes from "d" to
    // "list".
    const XmlNode list = Parse("<servers host=\"list\"/>");
    ClientConfig::SetActiveSection(&list);
    EXPECT_EQ(*ClientConfig::GetActiveSection()->Attribute("host"), "list");
}

TEST_F(ClientConfigTest, MissingGroupNodeIsReadAgain)
{
    Files()["client.xml"] = "<client section=\"later\"/>";
    Files()["client_sections.xml"] = "<sections/>";
    EXPECT_EQ(ClientConfig::GetGroupNode(), nullptr);
    EXPECT_THROW(ClientConfig::GetSection("packs"), ConfigNullError);
    // The null result above must not be kept. The sections file is replaced without a reset, and
    // the next call has to find the new "later" node.
    Files()["client_sections.xml"] = "<sections><later><packs/></later></sections>";
    ASSERT_NE(ClientConfig::GetGroupNode(), nullptr);
    EXPECT_EQ(ClientConfig::GetGroupNode()->tag, "later");
}

TEST_F(ClientConfigTest, DownloadEntries)
{
    Files()["client_sections.xml"] = kSections;
    struct Case
    {
        const char* group;
        size_t count;
    };
    // A group without a packs child and a group with an empty one both give zero entries, not an
    // error; only "demo" has the two pack nodes.
    for (const Case& c : {Case{"demo", 2}, Case{"bare", 0}, Case{"emptylist", 0}})
    {
        ClientConfig::ResetForTests();
        Files()["client.xml"] = std::string("<client section=\"") + c.group + "\"/>";
        EXPECT_EQ(ClientConfig::ReadDownloadEntries().size(), c.count) << c.group;
    }
    ClientConfig::ResetForTests();
    Files()["client.xml"] = "<client section=\"demo\"/>";
    const std::vector<DownloadEntry> entries = ClientConfig::ReadDownloadEntries();
    // This has to be an ASSERT, since the lines below index entry 1 and would read past the end of
    // a shorter vector.
    ASSERT_EQ(entries.size(), 2u);
    // The second entry is checked to pin the file's order as well as the mapping: name becomes
    // key, code text2, url text3 and md5 text4.
    EXPECT_EQ(entries[1].key, "b");
    EXPECT_EQ(entries[1].text2, "2");
    EXPECT_EQ(entries[1].text3, "http://h/b");
    EXPECT_EQ(entries[1].text4, "bb");

    // Every attribute is required.
    ClientConfig::ResetForTests();
    Files()["client_sections.xml"] = "<s><demo><packs><pack name=\"a\" code=\"1\" url=\"u\"/></packs></demo></s>";
    EXPECT_THROW(ClientConfig::ReadDownloadEntries(), ConfigNullError);
}

TEST_F(ClientConfigTest, LocalVersionFile)
{
    Files()["data_version.xml"] = "<data version=\"42\" switch=\"true\"><build code=\"b7\" date=\"d\"/></data>";
    const BootFlow::LocalVersionInfo info = BootFlow::ReadLocalVersion();
    EXPECT_EQ(info.version, 42);
    EXPECT_EQ(info.versionText, "b7");
    EXPECT_EQ(info.versionText2, "d");
    EXPECT_EQ(BootFlow::ReadLocalVersionNumber(), 42);
    EXPECT_TRUE(BootFlow::ReadVersionSwitch());

    struct Case
    {
        const char* file;
        bool switchOn;
    };
    // "True" with a capital counts as off, just like "false" and a missing attribute, whereas the
    // lower-case "true" above turned the switch on.
    for (const Case& c : {Case{"<data version=\"1\"/>", false}, Case{"<data version=\"1\" switch=\"True\"/>", false},
                          Case{"<data version=\"1\" switch=\"false\"/>", false}})
    {
        // The file is swapped with no reset in between, so the BootFlow readers must read it again
        // on each call, unlike the group name.
        Files()["data_version.xml"] = c.file;
        EXPECT_EQ(BootFlow::ReadVersionSwitch(), c.switchOn) << c.file;
        EXPECT_EQ(BootFlow::ReadLocalVersionNumber(), 1);
        // The version child is required for the full read.
        EXPECT_THROW(BootFlow::ReadLocalVersion(), ConfigNullError) << c.file;
    }
    Files()["data_version.xml"] = "<data><build code=\"b\" date=\"d\"/></data>";
    EXPECT_THROW(BootFlow::ReadLocalVersion(), ConfigNullError);
    EXPECT_THROW(BootFlow::ReadLocalVersionNumber(), ConfigNullError);
    // A version that is present but not a number is an argument error, while an absent one, as
    // just above, is a null error.
    Files()["data_version.xml"] = "<data version=\"x1\"/>";
    EXPECT_THROW(BootFlow::ReadLocalVersionNumber(), std::invalid_argument);
    Files().erase("data_version.xml");
    EXPECT_THROW(BootFlow::ReadLocalVersion(), std::invalid_argument);
}

TEST_F(ClientConfigTest, ServerEntries)
{
    const std::string full = "<server version=\"9\" required=\"7\" app=\"1.2.3\">"
                             "<build code=\"v9\" date=\"2026\"/>"
                             "<update kind=\"full\" url=\"http://u\" md5=\"m\"/>"
                             "<optional url=\"http://o\"/></server>";
    const BootFlow::ServerEntry entry = BootFlow::ParseServerEntry(Parse(full));
    EXPECT_EQ(entry.version, 9);
    EXPECT_EQ(entry.versionText, "v9");
    EXPECT_EQ(entry.versionText2, "2026");
    EXPECT_EQ(entry.requiredVersion, 7);
    EXPECT_EQ(entry.appVersion, "1.2.3");
    EXPECT_EQ(entry.updateKind, "full");
    EXPECT_EQ(entry.updateText1, "http://u");
    // This field is optional, so a missing md5 stays distinct from an empty one; the lean entry
    // below expects nullopt here but "" for its missing addresses.
    EXPECT_EQ(entry.updateText2, std::optional<std::string>("m"));
    EXPECT_EQ(entry.optionalText3, "http://o");

    // A required version that is not a number, here "soon", reads as 0 and does not throw. Leaving
    // the attribute out altogether does throw, as the second failing text shows.
    const BootFlow::ServerEntry lean = BootFlow::ParseServerEntry(
        Parse("<server version=\"9\" required=\"soon\" app=\"1.0.0\"><build code=\"a\" date=\"b\"/>"
              "<update kind=\"none\"/></server>"));
    EXPECT_EQ(lean.requiredVersion, 0);
    EXPECT_EQ(lean.updateText1, "");
    EXPECT_EQ(lean.updateText2, std::nullopt);
    EXPECT_EQ(lean.optionalText3, "");

    // Each text lacks exactly one required piece, in this order: the update element, the required
    // attribute, app, the build date and the update kind.
    const char* failing[] = {
        "<server version=\"9\" required=\"1\" app=\"1.0.0\"><build code=\"a\" date=\"b\"/></server>",
        "<server version=\"9\" app=\"1.0.0\"><build code=\"a\" date=\"b\"/><update kind=\"k\"/></server>",
        "<server version=\"9\" required=\"1\"><build code=\"a\" date=\"b\"/><update kind=\"k\"/></server>",
        "<server version=\"9\" required=\"1\" app=\"1\"><build code=\"a\"/><update kind=\"k\"/></server>",
        "<server version=\"9\" required=\"1\" app=\"1\"><build code=\"a\" date=\"b\"/><update/></server>",
    };
    for (const char* text : failing)
        EXPECT_THROW(BootFlow::ParseServerEntry(Parse(text)), ConfigNullError) << text;
}

TEST_F(ClientConfigTest, UpdateFlagFile)
{
    TestTempDir dir("update-flag");
    const std::string root = dir.Path().string();
    EXPECT_FALSE(BootFlow::IsUpdateFlagSet(root));
    BootFlow::WriteUpdateFlag(root, true);
    EXPECT_TRUE(BootFlow::IsUpdateFlagSet(root));
    // The marker is read in binary and compared whole, so even a trailing newline after the true
    // text would fail the test.
    std::ifstream in(DataVersionService::MarkerPath(root), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), ConfigText::kTrueText);
    BootFlow::WriteUpdateFlag(root, false);
    EXPECT_FALSE(BootFlow::IsUpdateFlagSet(root));
    // A data folder that cannot hold the flag is ignored.
    std::ofstream(dir.Path() / "plain").put('x');
    // The root given here is a regular file, so no marker can be created beneath it; the write
    // must fail without throwing.
    EXPECT_NO_THROW(BootFlow::WriteUpdateFlag((dir.Path() / "plain").string(), true));
}

// The same readers over files written by Python's xml.etree: its declaration, its escaping
// of &, < and quotes, and UTF-8 text outside ASCII.
TEST_F(ClientConfigTest, FilesWrittenByAnotherXmlWriter)
{
    TestTempDir temp("config_fixtures");
    ASSERT_FALSE(temp.Path().empty());
    const std::string out = (temp.Path() / "config").string();
    const std::string command = "/usr/bin/python3 " MOVRA_SOURCE_DIR
                                "/tests/game/systems/boot/fixtures/make_config_fixtures.py '" +
                                out + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "python3 could not write the fixtures: " << command;
    auto read = [&](const std::string& name) {
        std::ifstream in(std::filesystem::path(out) / name, std::ios::binary);
        EXPECT_TRUE(in) << name;
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    std::map<std::string, std::string> expected;
    {
        std::istringstream lines(read("expected.txt"));
        std::string line;
        while (std::getline(lines, line))
        {
            const size_t tab = line.find('\t');
            // Without this check a line lacking a tab would slip through: npos + 1 wraps to 0,
            // making the whole line both key and value.
            ASSERT_NE(tab, std::string::npos) << line;
            // Only the first tab splits the line, so a value may itself contain tabs: "a", tab,
            // "b", tab, "c" gives key "a" and the rest as its value.
            expected[line.substr(0, tab)] = line.substr(tab + 1);
        }
    }
    std::map<std::string, std::string> found;

    Files()["client.xml"] = read("client.xml");
    found["group"] = ClientConfig::GetGroupName();
    found["override"] = ClientConfig::GetGroupOverride();

    // The group read from client.xml is kept, so the demo file would be ignored without this
    // reset.
    ClientConfig::ResetForTests();
    Files()["client.xml"] = read("client_demo.xml");
    Files()["client_sections.xml"] = read("client_sections.xml");
    const XmlNode* active = ClientConfig::GetActiveSection();
    ASSERT_NE(active, nullptr);
    const std::string* host = active->Attribute("host");
    // A missing attribute is recorded as "(null)", which keeps it apart from an empty one and
    // avoids dereferencing a null pointer.
    found["active.host"] = host != nullptr ? *host : "(null)";
    const std::vector<DownloadEntry> entries = ClientConfig::ReadDownloadEntries();
    found["entries"] = std::to_string(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const std::string prefix = "entry" + std::to_string(i) + ".";
        found[prefix + "key"] = entries[i].key;
        found[prefix + "text2"] = entries[i].text2;
        found[prefix + "text3"] = entries[i].text3;
        found[prefix + "text4"] = entries[i].text4;
    }

    Files()["data_version.xml"] = read("data_version.xml");
    const BootFlow::LocalVersionInfo local = BootFlow::ReadLocalVersion();
    found["version"] = std::to_string(local.version);
    found["versionText"] = local.versionText;
    found["versionText2"] = local.versionText2;
    found["switch"] = BootFlow::ReadVersionSwitch() ? "1" : "0";

    const BootFlow::ServerEntry server = BootFlow::ParseServerEntry(Parse(read("server_entry.xml")));
    found["server.version"] = std::to_string(server.version);
    found["server.versionText"] = server.versionText;
    found["server.versionText2"] = server.versionText2;
    found["server.requiredVersion"] = std::to_string(server.requiredVersion);
    found["server.appVersion"] = server.appVersion;
    found["server.updateKind"] = server.updateKind;
    found["server.updateText1"] = server.updateText1;
    found["server.updateText2"] = server.updateText2 ? *server.updateText2 : "(null)";
    found["server.optionalText3"] = server.optionalText3;

    // Comparing whole maps catches a key present on only one side too, so a value added to the
    // script's expected.txt must also be recorded in found under the same name.
    EXPECT_EQ(found, expected);
}
