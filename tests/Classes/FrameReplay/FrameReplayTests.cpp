// The frame recording of a headless player run (MOVRA_FRAME_RECORD) and its
// replay by the frame replay program: the recording holds the programs the
// driver was given and the draws of each frame, the replay does the same draws,
// and a recording cut short or spoilt gets a message.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/TestTempDir.h"
#include "tests/ToolProcess.h"

namespace
{
namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; in >> field;)
        fields.push_back(field);
    return fields;
}

// What a recording holds, read the way its format is written: one record a
// line, a payload's bytes after the line that gives its size.
struct Contents
{
    bool wellFormed = false;
    std::map<std::string, int> records;
    std::set<long long> linkedPrograms;
    std::vector<long long> drawPrograms;
    int drawsBeforeFirstPresent = -1;
    int binaryPrograms = 0;
    // Sampler entries naming a texture, and those of them whose texture a record made before.
    int sampledTextures = 0;
    int sampledTexturesMadeBefore = 0;
    std::set<long long> texturesMade;
    // The bytes recorded for buffer stores, sub-uploads and client-side arrays and indices.
    std::map<std::string, long long> payloadBytes;
    bool vertexSourceWithMain = false;
    size_t firstPayloadRecordEnd = 0; // the offset just past the first shader line, 0 if none
};

Contents Read(const std::string& bytes)
{
    Contents contents;
    size_t at = 0;
    auto line = [&](std::string& into)
    {
        const size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            return false;
        into = bytes.substr(at, end - at);
        at = end + 1;
        return true;
    };
    auto skip = [&](long long count)
    {
        if (count < 0 || at + static_cast<size_t>(count) + 1 > bytes.size() || bytes[at + count] != '\n')
            return false;
        at += static_cast<size_t>(count) + 1;
        return true;
    };
    std::string text;
    if (!line(text) || text != "movra-frame-record 1")
        return contents;
    while (at < bytes.size())
    {
        if (!line(text))
            return contents;
        const std::vector<std::string> f = Fields(text);
        if (f.empty())
            return contents;
        ++contents.records[f[0]];
        if (f[0] == "shader")
        {
            if (contents.firstPayloadRecordEnd == 0)
                contents.firstPayloadRecordEnd = at;
            const std::string source = bytes.substr(at, static_cast<size_t>(std::stoll(f[3])));
            if (std::stoll(f[2]) == 0x8B31 /* vertex */ && source.find("void main") != std::string::npos)
                contents.vertexSourceWithMain = true;
            if (!skip(std::stoll(f[3])))
                return contents;
        }
        else if (f[0] == "program")
        {
            if (std::stoll(f[3]) == 1)
                contents.linkedPrograms.insert(std::stoll(f[1]));
            if (f[2] == "binary")
            {
                ++contents.binaryPrograms;
                for (long long i = 0; i < std::stoll(f[4]); ++i)
                    if (!line(text))
                        return contents;
                if (!skip(std::stoll(f[6])) || !skip(std::stoll(f[7])) || !skip(std::stoll(f[8])))
                    return contents;
            }
        }
        else if (f[0] == "draw")
            contents.drawPrograms.push_back(std::stoll(f[1]));
        else if ((f[0] == "buffer" && f.size() == 6 && f[5] == "1") || f[0] == "bufsub" || f[0] == "clientarray" ||
                 f[0] == "clientindices")
        {
            // The bytes written come after the line.
            const long long bytes = std::stoll(f[f[0] == "buffer" ? 3 : f[0] == "clientindices" ? 1 : f.size() - 1]);
            contents.payloadBytes[f[0]] += bytes;
            if (!skip(bytes))
                return contents;
        }
        else if (f[0] == "texture" || f[0] == "texstorage")
            contents.texturesMade.insert(std::stoll(f[1]));
        else if (f[0] == "samplers")
        {
            // NAME UNIT TARGET TEXTURE and nine sampling parameters per entry.
            if (f.size() != 3 + static_cast<size_t>(std::stoll(f[2])) * 13)
                return contents;
            for (size_t at = 3; at < f.size(); at += 13)
                if (const long long texture = std::stoll(f[at + 3]); texture != 0)
                {
                    ++contents.sampledTextures;
                    contents.sampledTexturesMadeBefore += static_cast<int>(contents.texturesMade.count(texture));
                }
        }
        else if (f[0] == "present" && contents.drawsBeforeFirstPresent < 0)
            contents.drawsBeforeFirstPresent = static_cast<int>(contents.drawPrograms.size());
    }
    contents.wellFormed = true;
    return contents;
}

// The counts of the replay's last line ("replayed: NAME COUNT ...").
std::map<std::string, long long> Replayed(const std::string& output)
{
    std::map<std::string, long long> counts;
    const size_t at = output.find("replayed: ");
    if (at == std::string::npos)
        return counts;
    const std::vector<std::string> f = Fields(output.substr(at + 10, output.find('\n', at) - at - 10));
    for (size_t i = 0; i + 1 < f.size(); i += 2)
        counts[f[i]] = std::stoll(f[i + 1]);
    return counts;
}

movra_test::ToolRun Replay(const fs::path& recording, const std::string& more = "")
{
    return movra_test::RunTool(MOVRA_FRAME_REPLAY_PEER_PATH, "'" + recording.string() + "' " + more);
}

// One recorded run of the player, shared by the suite: two display-link frames
// with empty caches, then the same again with the program cache the first run
// filled.
class FrameReplay : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Folder = new TestTempDir("frame-replay");
        for (const char* name : {"cold.rec", "warm.rec"})
        {
            setenv("MOVRA_FRAME_RECORD", (s_Folder->Path() / name).c_str(), 1);
            std::string error;
            const int status = DemoPlayerRun::Run(
                MOVRA_PLAYER_PATH, {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless", "--frames", "2"},
                s_Folder->Path() / "home", (s_Folder->Path() / "player.log").string(), error);
            unsetenv("MOVRA_FRAME_RECORD");
            s_Statuses.push_back(status);
            s_Errors.push_back(error);
        }
    }
    static void TearDownTestSuite()
    {
        delete s_Folder;
        s_Folder = nullptr;
    }
    void SetUp() override
    {
        ASSERT_FALSE(s_Folder->Path().empty());
        for (size_t i = 0; i < s_Statuses.size(); ++i)
            ASSERT_EQ(s_Statuses[i], 0) << s_Errors[i] << ReadBytes(s_Folder->Path() / "player.log");
    }
    static fs::path Cold() { return s_Folder->Path() / "cold.rec"; }
    static fs::path Warm() { return s_Folder->Path() / "warm.rec"; }

    static TestTempDir* s_Folder;
    static std::vector<int> s_Statuses;
    static std::vector<std::string> s_Errors;
};
TestTempDir* FrameReplay::s_Folder = nullptr;
std::vector<int> FrameReplay::s_Statuses;
std::vector<std::string> FrameReplay::s_Errors;

TEST_F(FrameReplay, TheRecordingHoldsTheProgramsAndTheDrawsOfEachFrame)
{
    Contents cold = Read(ReadBytes(Cold()));
    ASSERT_TRUE(cold.wellFormed);
    EXPECT_GT(cold.records["shader"], 0);
    EXPECT_TRUE(cold.vertexSourceWithMain);
    EXPECT_GT(cold.linkedPrograms.size(), 10u);
    EXPECT_GT(cold.records["texture"], 0);
    EXPECT_GT(cold.records["buffer"], 0);
    EXPECT_GT(cold.records["attach"], 0);
    // Both frames presented, each with draws before it, every draw with a program
    // linked before.
    EXPECT_GE(cold.records["present"], 2);
    EXPECT_GT(cold.drawsBeforeFirstPresent, 0);
    EXPECT_GT(cold.drawPrograms.size(), static_cast<size_t>(cold.drawsBeforeFirstPresent));
    for (long long program : cold.drawPrograms)
        ASSERT_TRUE(program == 0 || cold.linkedPrograms.count(program)) << "draw with program " << program;
    // The draws sample the textures the player made, and its render targets are resolved by
    // blits: the driver's work depends on both.
    EXPECT_GT(cold.records["samplers"], 0);
    EXPECT_GT(cold.sampledTextures, 0);
    EXPECT_EQ(cold.sampledTexturesMadeBefore, cold.sampledTextures);
    EXPECT_GT(cold.records["blit"], 0);
    // The bytes the draws read are recorded with their stores and client-side arrays, and the
    // uniform values they place them with.
    EXPECT_GT(cold.payloadBytes["buffer"], 0);
    EXPECT_GT(cold.payloadBytes["clientarray"], 0);
    EXPECT_GT(cold.records["uniforms"], 0);

    // The second start loads the programs the first one cached, and says so.
    Contents warm = Read(ReadBytes(Warm()));
    ASSERT_TRUE(warm.wellFormed);
    EXPECT_GT(warm.binaryPrograms, cold.binaryPrograms);
    EXPECT_GT(warm.records["draw"], 0);
}

TEST_F(FrameReplay, TheReplayDrawsWhatThePlayerDrew)
{
    Contents cold = Read(ReadBytes(Cold()));
    const movra_test::ToolRun all = Replay(Cold());
    ASSERT_EQ(all.status, 0) << all.output;
    std::map<std::string, long long> counts = Replayed(all.output);
    EXPECT_EQ(counts["draws"], static_cast<long long>(cold.drawPrograms.size())) << all.output;
    EXPECT_EQ(counts["presents"], cold.records["present"]);
    EXPECT_EQ(counts["programs"], cold.records["program"]);
    EXPECT_EQ(counts["clears"], cold.records["clear"]);
    EXPECT_EQ(counts["blits"], cold.records["blit"]);

    // One frame: the draws before the first present, and its time when asked for.
    setenv("MOVRA_FIRST_PRESENT_CLOCK", "1", 1);
    const movra_test::ToolRun first = Replay(Cold(), "--frames 1");
    unsetenv("MOVRA_FIRST_PRESENT_CLOCK");
    ASSERT_EQ(first.status, 0) << first.output;
    counts = Replayed(first.output);
    EXPECT_EQ(counts["draws"], cold.drawsBeforeFirstPresent);
    EXPECT_EQ(counts["presents"], 1);
    EXPECT_NE(first.output.find("first present: "), std::string::npos) << first.output;
}

TEST_F(FrameReplay, ProgramsThePlayerLoadedFromItsCacheComeFromTheReplaysOwn)
{
    Contents warm = Read(ReadBytes(Warm()));
    const fs::path cache = s_Folder->Path() / "replay-programs";
    fs::create_directories(cache);
    const std::string option = "--program-cache '" + cache.string() + "'";
    // The first replay builds them from their texts and keeps its binaries; the
    // next loads those.
    const movra_test::ToolRun building = Replay(Warm(), option);
    ASSERT_EQ(building.status, 0) << building.output;
    const movra_test::ToolRun loading = Replay(Warm(), option);
    ASSERT_EQ(loading.status, 0) << loading.output;
    EXPECT_LT(Replayed(building.output)["binaries"], warm.binaryPrograms);
    EXPECT_EQ(Replayed(loading.output)["binaries"], warm.binaryPrograms);
    EXPECT_EQ(Replayed(loading.output)["draws"], warm.records["draw"]);
    // Without a cache of its own every program is built from its texts.
    const movra_test::ToolRun none = Replay(Warm());
    ASSERT_EQ(none.status, 0) << none.output;
    EXPECT_EQ(Replayed(none.output)["binaries"], 0);
}

TEST_F(FrameReplay, ARecordingCutShortOrSpoiltGetsAMessage)
{
    const std::string bytes = ReadBytes(Cold());
    Contents cold = Read(bytes);
    ASSERT_GT(cold.firstPayloadRecordEnd, 0u);
    const size_t firstDraw = bytes.find("\ndraw ") + 1;
    const size_t firstDrawEnd = bytes.find('\n', firstDraw);
    struct Case
    {
        const char* what;
        std::string recording;
        const char* message;
    };
    const Case cases[] = {
        {"empty", "", "not a frame recording"},
        {"another kind of file", "P6\n1 1\n255\nabc", "not a frame recording"},
        {"only the first line", "movra-frame-record 1\n", "holds no present"},
        {"cut inside a shader's text", bytes.substr(0, cold.firstPayloadRecordEnd + 5), "payload is cut short"},
        {"cut inside a draw's line", bytes.substr(0, firstDraw + 7), "cut short"},
        {"cut after a draw's line", bytes.substr(0, firstDrawEnd + 1), "holds no present"},
        {"an unknown record", "movra-frame-record 1\nexplode 1 2 3\n", "unknown record"},
        {"a field that is not a number", "movra-frame-record 1\nclear 1 x\n", "is not a number"},
        {"a huge payload", "movra-frame-record 1\nshader 1 35633 99999999999\n", "payload of"},
        {"a draw with a program never made",
         "movra-frame-record 1\ndraw 7 0 4 0 3 0 0 0 1 0 1 0 1 0 32774 32774 1 "
         "515 1 0 1029 15 0 0 0 0 0 8 8 0\n",
         "no earlier record made"},
        {"a write past a buffer's end",
         "movra-frame-record 1\nbuffer 3 34962 16 35044 0\nbufsub 3 34962 8 16\n" + std::string(16, 'x') + "\n",
         "past the end"},
        {"a write into a buffer deleted before",
         "movra-frame-record 1\nbuffer 3 34962 16 35044 0\ndelete buffer 3\nbufsub 3 34962 0 4\nxxxx\n",
         "no earlier record made"},
        {"a buffer's bytes cut short", "movra-frame-record 1\nbuffer 3 34962 16 35044 1\nxxxx\n",
         "payload is cut short"},
        {"a client-side array cut short", "movra-frame-record 1\nclientarray 0 64\nxxxx", "payload is cut short"},
        {"a delete of no known kind", "movra-frame-record 1\ndelete widget 3\n", "a delete of"},
        {"a blit of no known mask", "movra-frame-record 1\nblit 0 0 1 0 0 4 4 0 0 4 4 7 9728\n", "a blit of mask"},
        {"a blit between framebuffers never made", "movra-frame-record 1\nblit 5 6 1 0 0 4 4 0 0 4 4 16384 9728\n",
         "no earlier record made"},
        {"samplers with an entry cut off", "movra-frame-record 1\nsamplers 3 1 _MainTex 0 3553 0\n", "fields, not"},
        {"a sampler of no known target",
         "movra-frame-record 1\nsamplers 3 1 _MainTex 0 7 0 9729 9729 33071 33071 33071 0 515 0 1000\n",
         "a sampler of target"},
        {"a uniform of no known type", "movra-frame-record 1\nuniforms 3 1 _Color 7 1 2 3 4\n", "a uniform of type"},
        {"a uniform value that is not a number", "movra-frame-record 1\nuniforms 3 1 _Color 35666 1 2 x 4\n",
         "is not a number"},
        {"uniforms with values left over", "movra-frame-record 1\nuniforms 3 1 _Scale 5126 1 2\n", "too many"},
        {"a texture of absurd size",
         "movra-frame-record 1\ntexture 1 3553 0 32856 99999 4 1 6408 5121 0 "
         "64\n",
         "out of range"},
    };
    for (const Case& c : cases)
    {
        const fs::path path = s_Folder->Path() / "spoilt.rec";
        WriteBytes(path, c.recording);
        const movra_test::ToolRun run = Replay(path);
        EXPECT_EQ(run.status, 2) << c.what << ": " << run.output;
        EXPECT_NE(run.output.find("frame replay: "), std::string::npos) << c.what << ": " << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.what << ": " << run.output;
    }
    const movra_test::ToolRun missing = Replay(s_Folder->Path() / "no-such.rec");
    EXPECT_EQ(missing.status, 2) << missing.output;
    EXPECT_NE(missing.output.find("cannot open"), std::string::npos) << missing.output;
}
} // namespace
