// The hardware report in runs of the real player against a loopback receiver: sent once per
// installation (a second start sends nothing, removing the preferences sends it again),
// never without a configured address, and its form as Python's parser reads it.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/TestTempDir.h"

namespace
{
namespace fs = std::filesystem;

class Receiver
{
public:
    explicit Receiver(const std::string& out)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_Pid = fork();
        if (m_Pid == 0)
        {
            dup2(fds[1], 1);
            close(fds[0]);
            execl("/usr/bin/python3", "python3", "tests/Classes/hwstats_server.py", out.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        FILE* in = fdopen(fds[0], "r");
        if (in == nullptr || std::fscanf(in, "%d", &m_Port) != 1)
            m_Port = 0;
        if (in != nullptr)
            std::fclose(in);
    }
    ~Receiver()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            waitpid(m_Pid, nullptr, 0);
        }
    }
    int Port() const { return m_Port; }

private:
    int m_Pid = -1;
    int m_Port = 0;
};

std::string ReadStatsFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t LineCount(const std::string& text)
{
    size_t n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}
} // namespace

TEST(HardwareStatsPlayer, OncePerInstallOnlyToTheConfiguredAddress)
{
    TestTempDir dir("hwstats-player");
    ASSERT_FALSE(dir.Path().empty());
    const fs::path received = dir.Path() / "received.jsonl";
    Receiver receiver(received.string());
    ASSERT_GT(receiver.Port(), 0) << "python3 receiver did not start";
    const fs::path home = dir.Path() / "home";
    fs::create_directories(home);
    const char* oldHome = getenv("HOME");
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    setenv("HOME", home.c_str(), 1);
    setenv("MOVRA_HWSTATS_SALT", "abcdefghijklmnopqrstuvwxyz12", 1);
    const std::string url = "http://127.0.0.1:" + std::to_string(receiver.Port()) + "/HWStats.cgi";
    auto run = [&](const char* name, bool withAddress) {
        if (withAddress)
            setenv("MOVRA_HWSTATS_URL", url.c_str(), 1);
        else
            unsetenv("MOVRA_HWSTATS_URL");
        std::string error;
        const std::string out = (dir.Path() / (std::string(name) + ".out")).string();
        const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH,
                                              {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--frames", "5",
                                               "--capture-framerate", "30"},
                                              home, out, error);
        EXPECT_EQ(status, 0) << name << ": " << error << ReadStatsFile(out);
    };
    run("no-address", false);
    EXPECT_EQ(LineCount(ReadStatsFile(received)), 0u) << "nothing without an address";
    run("first", true);
    // The post is started and not waited for; the player's shutdown still sends it out.
    EXPECT_EQ(LineCount(ReadStatsFile(received)), 1u);
    run("second", true);
    EXPECT_EQ(LineCount(ReadStatsFile(received)), 1u) << "a second start sends nothing";
    // The user defaults, wherever the player's sandbox keeps them.
    int removed = 0;
    for (const auto& entry : fs::recursive_directory_iterator(home))
        if (entry.path().filename() == "UserDefaults.plist")
        {
            fs::remove(entry.path());
            ++removed;
        }
    EXPECT_EQ(removed, 1);
    run("after-reset", true);
    EXPECT_EQ(LineCount(ReadStatsFile(received)), 2u) << "without the preference the report goes again";
    unsetenv("MOVRA_HWSTATS_URL");
    unsetenv("MOVRA_HWSTATS_SALT");
    if (oldHome != nullptr)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");

    const std::string text = ReadStatsFile(received);
    EXPECT_NE(text.find("\"path\": \"/HWStats.cgi\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"type\": \"application/x-www-form-urlencoded\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"platform\": \"8\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"movra\": \"2.6.3r1\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"screen\": \"1136 x 640\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"gfxvendor\": \"Mesa"), std::string::npos) << text;
    // The OpenGL ES record's driver text ("Mesa" and its version) goes out on its own and is
    // cut from the version text; the video memory size is derived from the physical memory.
    EXPECT_NE(text.find("\"gfxdriver\": \"Mesa "), std::string::npos) << text;
    EXPECT_NE(text.find("\"gfxversion\": \"OpenGL ES 3.2\""), std::string::npos) << text;
    EXPECT_EQ(text.find("\"vram\": \"0\""), std::string::npos) << text;
}
