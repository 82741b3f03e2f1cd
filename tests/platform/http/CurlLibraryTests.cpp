// The loader of libcurl: a missing library or function gives one error line on first use,
// and every request of the web layer then fails with its text, without a crash.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/FormatString.h"
#include "base/Logging.h"
#include "platform/http/CurlLibrary.h"
#include "platform/http/HttpConnection.h"

namespace
{
std::vector<std::string> g_LoaderConsole;

int CaptureLoaderConsole(int, const char* format, va_list args)
{
    g_LoaderConsole.push_back(VFormatString(format, args));
    return 0;
}

size_t LinesWith(const std::string& text)
{
    size_t count = 0;
    for (const std::string& line : g_LoaderConsole)
        if (line.find(text) != std::string::npos)
            ++count;
    return count;
}

struct EndRecorder : HttpConnectionClient
{
    bool responded = false, finished = false, failed = false;
    std::string failure;
    void OnHttpResponse(int, uint64_t, const std::vector<std::pair<std::string, std::string>>&) override
    {
        responded = true;
    }
    void OnHttpData(const uint8_t*, size_t) override {}
    void OnHttpBodySent(uint64_t, uint64_t) override {}
    void OnHttpFinished() override { finished = true; }
    void OnHttpFailed(const std::string& text) override
    {
        failed = true;
        failure = text;
    }
};

class CurlLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_LoaderConsole.clear();
        SetConsoleOutputHook(CaptureLoaderConsole);
    }
    // The next test of the process loads the real library again.
    void TearDown() override
    {
        CurlLibraryNameForTesting(nullptr);
        SetConsoleOutputHook(nullptr);
    }
};

struct MissingCase
{
    const char* library;
    const char* reason; // part of the system's own text
};

const MissingCase kMissingCases[] = {
    {"libmovra-no-such-curl.so.9", "cannot open shared object file"},
    // A real library without libcurl's functions: the first one looked up is missing.
    {"libz.so.1", "undefined symbol: curl_global_init"},
};
} // namespace

TEST_F(CurlLoaderTest, MissingLibraryOrFunctionFailsEveryRequestWithOneErrorLine)
{
    for (const MissingCase& test : kMissingCases)
    {
        SCOPED_TRACE(test.library);
        g_LoaderConsole.clear();
        CurlLibraryNameForTesting(test.library);
        const int transfersBefore = HttpActiveTransferCount();

        // Two requests, a GET and a POST; nothing listens on the port, nothing is tried.
        EndRecorder first, second;
        HttpRequest get, post;
        get.url = "http://127.0.0.1:1/first";
        post.method = "POST";
        post.url = "http://127.0.0.1:1/second";
        post.body = {1, 2, 3};
        HttpConnection a(get, &first);
        HttpConnection b(post, &second);
        EXPECT_FALSE(a.IsActive());
        // Reported by the poll, not inside the creator.
        EXPECT_FALSE(first.failed);
        for (int i = 0; i < 3 && !(first.failed && second.failed); ++i)
            HttpPoll(0);

        const std::string error = CurlLoadError();
        EXPECT_EQ(error.rfind(std::string("cannot load ") + test.library + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(test.reason), std::string::npos) << error;
        for (const EndRecorder* client : {&first, &second})
        {
            EXPECT_TRUE(client->failed);
            EXPECT_FALSE(client->responded || client->finished);
            EXPECT_EQ(client->failure, error);
        }
        EXPECT_EQ(Curl(), nullptr);
        EXPECT_EQ(HttpActiveTransferCount(), transfersBefore);
        EXPECT_EQ(HttpPoll(0), 0);
        // One line for the layer, however many requests failed.
        EXPECT_EQ(LinesWith(std::string("web: cannot load ") + test.library + ": "), 1u);
        EXPECT_EQ(LinesWith("web: "), 1u);
    }
}

TEST_F(CurlLoaderTest, ConcurrentFirstUsesLoadOnceAndReportOnce)
{
    CurlLibraryNameForTesting("libmovra-no-such-curl.so.9");
    std::atomic<int> loaded{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (Curl() != nullptr)
                loaded.fetch_add(1);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(loaded.load(), 0);
    EXPECT_EQ(LinesWith("web: cannot load libmovra-no-such-curl.so.9"), 1u);

    // The real library from the same threads: one table for all, no error line.
    CurlLibraryNameForTesting(nullptr);
    g_LoaderConsole.clear();
    std::vector<const CurlApi*> tables(8, nullptr);
    threads.clear();
    for (size_t i = 0; i < tables.size(); ++i)
        threads.emplace_back([&tables, i] { tables[i] = Curl(); });
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_NE(tables[0], nullptr) << CurlLoadError();
    for (const CurlApi* table : tables)
        EXPECT_EQ(table, tables[0]);
    EXPECT_EQ(CurlLoadError(), "");
    EXPECT_EQ(LinesWith("web: "), 0u);
    // The variadic entries take libcurl's own argument types.
    CURL* handle = tables[0]->easy_init();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(tables[0]->easy_setopt(handle, CURLOPT_URL, "http://127.0.0.1:1/"), CURLE_OK);
    char* url = nullptr;
    EXPECT_EQ(tables[0]->easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &url), CURLE_OK);
    tables[0]->easy_cleanup(handle);
    EXPECT_STREQ(tables[0]->easy_strerror(CURLE_OK), "No error");
}
