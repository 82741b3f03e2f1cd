// Without libcurl, the patcher's download slot fails as a network failure does: the net
// error event with the library's code, no file written, no crash.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/app/patcher/PatcherBridge.h"
#include "game/app/patcher/PatcherHttp.h"
#include "platform/http/CurlLibrary.h"
#include "tests/TestTempDir.h"

using namespace Game;

// Both ways into a download run against the missing library: first the bridge with its event
// table, then PatcherHttp directly.
TEST(PatcherWithoutCurl, DownloadSlotReportsANetworkFailure)
{
    TestTempDir temp("patcher-nocurl");
    ASSERT_FALSE(temp.Path().empty());
    // Set ahead of both calls, so that neither finds a usable library.
    CurlLibraryNameForTesting("libmovra-no-such-curl.so.9");
    // The next test of the process loads the real library again.
    struct Restore
    {
        ~Restore() { CurlLibraryNameForTesting(nullptr); }
    } restore;
    struct Events
    {
        int started = 0, done = 0, net = 0, ret = 0;
        // The -1 start values show that the handler really stored its numbers: an http of 0 at the
        // end can't be a leftover.
        int32_t code = -1, http = -1;
    } ev;
    PatcherSpace::DownloadEventTable table{
        [](void* u, uint64_t) { static_cast<Events*>(u)->started++; },
        [](void* u) { static_cast<Events*>(u)->done++; },
        [](void*, uint64_t) { return true; },
        [](void* u, int32_t) { static_cast<Events*>(u)->ret++; },
        [](void* u, int32_t code, int32_t http) {
            Events* e = static_cast<Events*>(u);
            e->net++;
            e->code = code;
            e->http = http;
        }};
    const std::string dest = (temp.Path() / "file.bin").string();
    // The call returns 0 and the reason travels in the net event. CURLE_FAILED_INIT also tells
    // this case from a refused connection, which libcurl reports with another code.
    EXPECT_EQ(PatcherBridge::OnDownloadFile("http://127.0.0.1:1/file.bin", dest.c_str(), 1000, &ev, &table), 0);
    EXPECT_EQ(ev.net, 1);
    EXPECT_EQ(ev.code, static_cast<int32_t>(CURLE_FAILED_INIT));
    EXPECT_EQ(ev.http, 0);
    // The counters only go up, so a sum of 0 means that none of the three handlers ran.
    EXPECT_EQ(ev.started + ev.done + ev.ret, 0);
    EXPECT_FALSE(std::filesystem::exists(dest));

    const PatcherHttp::Result result =
        PatcherHttp::Download("http://127.0.0.1:1/file.bin", dest, 1000, nullptr, nullptr);
    EXPECT_EQ(result.kind, PatcherHttp::Result::kWeb);
    EXPECT_EQ(result.text, CurlLoadError());
    EXPECT_NE(result.text.find("cannot load libmovra-no-such-curl.so.9: "), std::string::npos) << result.text;
    EXPECT_FALSE(std::filesystem::exists(dest));
}
