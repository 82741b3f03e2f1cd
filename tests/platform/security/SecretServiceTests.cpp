// Keychain items in a Secret Service: a private session bus and a keyring daemon started for
// the test, read back by another process (secret-tool).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/security/KeychainItem.h"
#include "platform/security/SealedBox.h"
#include "platform/security/SecretServiceStore.h"

extern char** environ;

using namespace Security;

namespace secretservicetest
{
std::string Shell(const std::string& command)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    char buf[4096];
    size_t n;
    while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    if (p)
        ::pclose(p);
    return out;
}

bool OnPath(const char* tool) { return !Shell(std::string("command -v ") + tool).empty(); }

// Starts argv with stdin from `input` and stdout into a pipe; returns the pid (0 on failure).
pid_t Spawn(const std::vector<std::string>& args, const std::string& input, int* out)
{
    int in[2], o[2];
    if (::pipe(in) != 0 || ::pipe(o) != 0)
        return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, o[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, o[0]);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(o[1]);
    if (!input.empty() && ::write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        std::fprintf(stderr, "could not hand %s its input\n", argv[0]);
    ::close(in[1]);
    *out = o[0];
    return pid;
}

std::string ReadLine(int fd)
{
    std::string line;
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

class SecretServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"dbus-daemon", "gnome-keyring-daemon", "secret-tool"})
            ASSERT_TRUE(OnPath(tool)) << tool << " is missing (dbus-daemon, gnome-keyring, libsecret-tools)";
        m_Root = ::testing::TempDir() + "secret-service-" + std::to_string(::getpid());
        Shell("rm -rf '" + m_Root + "' && mkdir -p '" + m_Root + "/run' '" + m_Root + "/kc' && chmod 700 '" + m_Root +
              "/run'");
        ::setenv("HOME", m_Root.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_Root + "/data").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (m_Root + "/run").c_str(), 1);
        // A bus of our own that activates nothing: only the daemon started below offers the service.
        std::ofstream(m_Root + "/bus.conf")
            << "<busconfig><type>session</type><listen>unix:tmpdir=" << m_Root
            << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        int busOut = -1;
        m_Bus = Spawn({"dbus-daemon", "--config-file=" + m_Root + "/bus.conf", "--nofork", "--nopidfile",
                       "--print-address=1"},
                      "", &busOut);
        ASSERT_NE(m_Bus, 0) << "dbus-daemon did not start";
        const std::string address = ReadLine(busOut);
        ::close(busOut);
        ASSERT_FALSE(address.empty()) << "dbus-daemon printed no address";
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        int keyringOut = -1;
        // --unlock makes and opens the login keyring with this password (read from stdin).
        m_Keyring = Spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, "pw",
                          &keyringOut);
        ASSERT_NE(m_Keyring, 0) << "gnome-keyring-daemon did not start";
        ::close(keyringOut);
        bool up = false;
        for (int i = 0; i < 100 && !up; ++i)
        {
            SetKeychainStore(KeychainStore::kAuto);
            up = KeychainUsesSecretService();
            if (!up)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(up) << "the keyring daemon did not appear on the private bus";
    }

    void TearDown() override
    {
        SetKeychainStore(KeychainStore::kAuto);
        for (pid_t pid : {m_Keyring, m_Bus})
            if (pid > 0)
            {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        SetKeychainStore(KeychainStore::kAuto);
    }

    std::string Lookup(const std::string& folder, const std::string& item, const std::string& attr)
    {
        return Shell("secret-tool lookup folder '" + folder + "' item '" + item + "' attr '" + attr + "' 2>/dev/null");
    }

    std::string m_Root;
    pid_t m_Bus = 0;
    pid_t m_Keyring = 0;
};
} // namespace secretservicetest

using secretservicetest::SecretServiceTest;

TEST_F(SecretServiceTest, ItemsLiveInTheServiceAndMoveOverFromFilesOrStayInFiles)
{
    const std::string folder = m_Root + "/kc";
    const std::string secret = "token-0123456789abcdef";
    KeychainItem item(folder, "Tarnek_1001");
    EXPECT_FALSE(item.Exists());
    ASSERT_TRUE(item.SetValueData(secret));
    ASSERT_TRUE(item.SetAttribute(kAttrAccount, "guest42|uuid-1"));
    EXPECT_EQ(item.GetValueData(), secret);
    EXPECT_TRUE(item.Exists());
    // No file holds the item; another process reads each attribute back.
    EXPECT_NE(::access(item.GetPath().c_str(), F_OK), 0);
    EXPECT_EQ(Lookup(folder, "Tarnek_1001", kAttrValueData), secret);
    EXPECT_EQ(Lookup(folder, "Tarnek_1001", kAttrAccount), "guest42|uuid-1");
    // Another folder is another installation: its item is apart.
    EXPECT_EQ(KeychainItem(m_Root + "/other", "Tarnek_1001").GetValueData(), "");

    // An item left in a file by the file store is read from it, and moves over on the next write.
    SetKeychainStore(KeychainStore::kFiles);
    KeychainItem old(folder, "Tarnek_1002");
    ASSERT_TRUE(old.SetValueData("file-token"));
    ASSERT_TRUE(old.SetAttribute(kAttrService, "svc"));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(old.GetPath(), bytes));
    SetKeychainStore(KeychainStore::kAuto);
    ASSERT_TRUE(KeychainUsesSecretService());
    EXPECT_EQ(old.GetValueData(), "file-token");
    ASSERT_TRUE(old.SetAttribute(kAttrAccount, "acct2"));
    EXPECT_NE(::access(old.GetPath().c_str(), F_OK), 0);
    EXPECT_EQ(Lookup(folder, "Tarnek_1002", kAttrValueData), "file-token");
    EXPECT_EQ(Lookup(folder, "Tarnek_1002", kAttrService), "svc");

    // Values are bytes: a zero byte survives.
    const std::string binary("a\0b", 3);
    ASSERT_TRUE(item.SetAttribute("bin", binary));
    EXPECT_EQ(item.GetAttribute("bin"), binary);

    EXPECT_TRUE(item.Remove());
    EXPECT_FALSE(item.Exists());
    EXPECT_EQ(item.GetValueData(), "");
    EXPECT_EQ(Lookup(folder, "Tarnek_1001", kAttrValueData), "");
    EXPECT_EQ(Lookup(folder, "Tarnek_1002", kAttrAccount), "acct2");

    // GLib keeps one session bus a process: the file store and the bus without a service are
    // checked on the same bus.
    SetKeychainStore(KeychainStore::kFiles);
    EXPECT_FALSE(KeychainUsesSecretService());
    KeychainItem inFile(m_Root + "/kc", "files");
    ASSERT_TRUE(inFile.SetValueData("v"));
    EXPECT_EQ(::access(inFile.GetPath().c_str(), F_OK), 0);
    EXPECT_EQ(Lookup(m_Root + "/kc", "files", kAttrValueData), "");
    // The keyring gone, the bus alone offers no service.
    ::kill(m_Keyring, SIGTERM);
    ::waitpid(m_Keyring, nullptr, 0);
    m_Keyring = 0;
    SetKeychainStore(KeychainStore::kAuto);
    EXPECT_FALSE(KeychainUsesSecretService());
    EXPECT_EQ(inFile.GetValueData(), "v");
}
