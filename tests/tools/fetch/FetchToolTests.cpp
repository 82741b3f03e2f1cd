// movra-fetch as a user runs it: the demo pack fetched from lighttpd and checked against
// md5sum, a transfer cut at 512 KiB by the fault server and resumed, a content pack
// downloaded into a data folder, and the client package updater's run.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/TestTempDir.h"
#include "tests/platform/http/HttpTestServer.h"
#include "tests/platform/http/LighttpdTestServer.h"

namespace
{
namespace fs = std::filesystem;

// Runs movra-fetch through the shell and checks its exit status, its printed lines and the files
// it leaves. SetUp generates the demo pack in a folder that two local servers share: lighttpd
// serves plain downloads, and the fault server can cut a transfer short. The pack's digest is
// taken with md5sum, so the tool's own digest is compared with an independent one. Tests that run
// the tool repeatedly on one target or folder rely on what the earlier run left there.
struct ToolRun
{
    // Stays -1 when the command could not be started or was ended by a signal. An exit status is 0
    // to 255, so the two cannot be confused.
    int status = -1;
    std::string out;
};

ToolRun Command(const std::string& command)
{
    ToolRun run;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r"))
    {
        char buffer[512];
        // fgets returns at most 511 characters at a time, and appending joins the pieces of a
        // longer line again. Reading to the end before pclose keeps the child from blocking on a
        // full pipe.
        while (std::fgets(buffer, sizeof buffer, pipe))
            run.out += buffer;
        const int status = pclose(pipe);
        // pclose returns a wait status, not the exit code, and WEXITSTATUS has a meaning only
        // after a normal exit.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}

// The status and result lines alone, in order (log lines may come between them).
std::string StatusLines(const std::string& out)
{
    std::string lines, line;
    std::istringstream in(out);
    while (std::getline(in, line))
        if (line.rfind("status ", 0) == 0 || line.rfind("result ", 0) == 0)
            lines += line + "\n";
    return lines;
}

ToolRun Fetch(const std::string& args) { return Command(std::string(MOVRA_FETCH_TOOL) + " " + args); }

class FetchToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The servers are members and already exist when SetUp runs, so the pack is created in the
        // folder they were given.
        m_Pack = (m_Www.Path() / "demo_pack.bin").string();
        ASSERT_EQ(Command("python3 '" + std::string(MOVRA_SOURCE_DIR) + "/data/demo/www/make_demo_pack.py' '" + m_Pack + "'").status, 0);
        // md5sum prints the 32 digits first and the file name after them. The length check below
        // catches output that is too short to hold a digest.
        m_Md5 = Command("md5sum '" + m_Pack + "'").out.substr(0, 32);
        ASSERT_EQ(m_Md5.size(), 32u) << "md5sum is needed for this test";
        ASSERT_EQ(m_Lighttpd.Error(), "");
        ASSERT_EQ(m_Fault.Error(), "");
    }

    // Order matters: the servers' initialisers read m_Www, so the folder must be declared before
    // them. Members are destroyed in reverse, so the servers also go before the folder they serve.
    TestTempDir m_Www{"fetch-www"};
    TestTempDir m_Work{"fetch-work"};
    LighttpdTestServer m_Lighttpd{m_Www.Path().string()};
    HttpTestServer m_Fault{false, m_Www.Path().string()};
    std::string m_Pack, m_Md5;
};
} // namespace

TEST_F(FetchToolTest, ShippedDemoPackDigestMatchesTheConfiguration)
{
    std::ifstream config(std::string(MOVRA_SOURCE_DIR) + "/data/demo/config/client_sections.xml");
    const std::string text((std::istreambuf_iterator<char>(config)), {});
    EXPECT_NE(text.find("name=\"demo_pack\""), std::string::npos);
    // Ties the generator script to the configuration: if the script starts to produce other bytes,
    // the md5 in the XML must change with it. An unreadable file gives empty text and fails here
    // as well.
    EXPECT_NE(text.find("md5=\"" + m_Md5 + "\""), std::string::npos) << m_Md5;
}

TEST_F(FetchToolTest, GetPrintsProgressAndTheDigest)
{
    const std::string target = (m_Work.Path() / "pack.bin").string();
    const ToolRun run = Fetch("get '" + m_Lighttpd.Url("/demo_pack.bin") + "' '" + target + "' --md5 " + m_Md5);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("100%\n"), std::string::npos) << run.out;
    // 1048576 bytes is the whole pack, 1 MiB.
    EXPECT_NE(run.out.find("complete 1048576 " + m_Md5 + "\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("resumed at"), std::string::npos) << run.out;

    // The same download with a digest of the right length that is not the pack's, so the run must
    // end in the mismatch message and status 1.
    const ToolRun wrong = Fetch("get '" + m_Lighttpd.Url("/demo_pack.bin") + "' '" + target + "' --md5 " +
                            std::string(32, '0'));
    EXPECT_EQ(wrong.status, 1) << wrong.out;
    EXPECT_NE(wrong.out.find("md5 mismatch"), std::string::npos) << wrong.out;
}

TEST_F(FetchToolTest, CutTransferResumes)
{
    const std::string target = (m_Work.Path() / "pack.bin").string();
    // The server stops after 524288 of 1048576 bytes, exactly half. The tool must report failure
    // yet keep the partial file, since the next run continues from it.
    const ToolRun cut = Fetch("get '" + m_Fault.Url("/ranged/demo_pack.bin?cut=524288") + "' '" + target + "'");
    EXPECT_EQ(cut.status, 1) << cut.out;
    EXPECT_NE(cut.out.find("failed:"), std::string::npos) << cut.out;
    // The shared target path links the two runs; the address differs, as the cut parameter is
    // gone. The remaining 524288 bytes are fetched, and the digest must cover both halves.
    const ToolRun resumed = Fetch("get '" + m_Fault.Url("/ranged/demo_pack.bin") + "' '" + target + "' --md5 " + m_Md5);
    EXPECT_EQ(resumed.status, 0) << resumed.out;
    // Compares at position 0, so the resume notice must be the first thing printed.
    EXPECT_EQ(resumed.out.rfind("resumed at 524288\n", 0), 0u) << resumed.out;
    EXPECT_NE(resumed.out.find("complete 1048576 " + m_Md5 + "\n"), std::string::npos) << resumed.out;
    // Checks the file on disk with md5sum, apart from the digest that the tool reports about
    // itself.
    EXPECT_EQ(Command("md5sum '" + target + "'").out.substr(0, 32), m_Md5);
}

TEST_F(FetchToolTest, PacksDownloadIntoTheDataFolder)
{
    const fs::path data = m_Work.Path() / "data";
    fs::create_directories(data / "config");
    // client.xml selects the section "demo", which the second file defines. Both streams are
    // temporaries that close at the end of their statement, so the files are complete before the
    // tool reads them.
    std::ofstream(data / "config" / "client.xml") << "<client section=\"demo\"/>";
    std::ofstream(data / "config" / "client_sections.xml")
        << "<sections><demo><packs><pack name=\"demo_pack\" code=\"1\" url=\"" << m_Lighttpd.Url("/demo_pack.bin")
        << "\" md5=\"" << m_Md5 << "\"/></packs></demo></sections>";
    const std::string base = "packs --data '" + data.string() + "' ";
    ToolRun run = Fetch(base + "state demo_pack");
    // The whole output is compared, so a stray log line would fail the test. The state is 0 before
    // the download, 1 after it and -1 for a name not in the configuration.
    EXPECT_EQ(run.out, "pack demo_pack state 0\n");
    run = Fetch(base + "start demo_pack");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "PackChanged demo_pack completed\npack demo_pack state 1\n");
    // A new process, so state 1 must come from what the download left on disk and not from memory.
    run = Fetch(base + "state demo_pack");
    EXPECT_EQ(run.out, "pack demo_pack state 1\n");
    // Already downloaded: not started again.
    run = Fetch(base + "start demo_pack");
    EXPECT_EQ(run.status, 1);
    run = Fetch(base + "state unknown");
    EXPECT_EQ(run.out, "pack unknown state -1\n");
}

TEST_F(FetchToolTest, ClientPackageRun)
{
    const std::string folder = (m_Work.Path() / "update").string();
    const std::string args = "client --version 12 --url '" + m_Lighttpd.Url("/demo_pack.bin") + "' --md5 " + m_Md5 +
                             " --folder '" + folder + "'";
    ToolRun run = Fetch(args);
    EXPECT_EQ(run.status, 0) << run.out;
    // Status texts are polled as a frame would poll them: a fast transfer may show only the last.
    const std::string first = StatusLines(run.out);
    EXPECT_TRUE(first == "status update_downloading\nstatus update_verifying\nresult 1\n" ||
                first == "status update_verifying\nresult 1\n")
        << run.out;
    // The file is named after the value of --version, 12 here, and has the full size of the pack.
    EXPECT_EQ(fs::file_size(folder + "/client_package_12"), 1048576u);
    // Present and verified: checked again, not downloaded; this platform does not launch it.
    run = Fetch(args);
    EXPECT_EQ(StatusLines(run.out), "status update_verifying\nresult 1\n") << run.out;
    // A version that is not a number gives status 2, distinct from the 1 that a failed transfer
    // returns.
    EXPECT_EQ(Fetch("client --version x").status, 2);
}
