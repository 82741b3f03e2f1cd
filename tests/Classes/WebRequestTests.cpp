// Web requests against a loopback server: the version header, GET and POST, status errors,
// progress, cancelling and a container download turning into a web stream.
#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Classes/WebRequest.h"
#include "Runtime/Player/Web/WebStream.h"
#include "Runtime/Player/Web/WebStreamWriter.h"
#include "base/SystemFolders.h"
#include "tests/TestTempDir.h"
#include "tests/platform/http/HttpTestServer.h"

namespace
{
// Holds the one reference that InitWWW hands out and gives it back at scope end, so a test that
// leaves early through an ASSERT still releases its request. Don't copy one: both copies would
// release the same reference. Get's result is built in place, without a copy.
struct Request
{
    iPhoneWWW* www;
    explicit Request(iPhoneWWW* w) : www(w) {}
    ~Request() { www->Release(); }
    iPhoneWWW* operator->() { return www; }
};

// A null body with length -1 makes a plain GET. The crc goes last to InitWWW and matters for
// container downloads.
Request Get(const std::string& url, const WWW::Headers& headers = {}, uint32_t crc = 0)
{
    return Request(WWWImpl::InitWWW(url.c_str(), nullptr, -1, headers, false, 0, crc));
}

// Pumps the transfers until the request is done; the limit only keeps a lost request from
// hanging the suite, and is long enough for a loaded machine.
::testing::AssertionResult WaitDone(WWW* www, int seconds = 300)
{
    // The steady clock keeps the limit right when the system time is changed during a run.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Nothing arrives unless the test pumps: one call moves the transfers, the other the web
    // streams that container downloads feed. Both are needed, as this helper serves both kinds of
    // request.
    while (!www->IsDone() && std::chrono::steady_clock::now() < until)
    {
        WebRequestPoll(20);
        UpdateWebStreams();
    }
    // Asks the request again, not the clock, so one that finished in the very last poll still
    // counts as done.
    if (www->IsDone())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the request for " << www->GetUrl() << " was not done within " << seconds
                                         << " s (" << www->GetSize() << " bytes so far)";
}

// A null data pointer gives an empty string, since building a std::string from null is undefined.
// The explicit size keeps zero bytes inside a body.
std::string Body(WWW* www)
{
    const uint8_t* data = www->GetData();
    return data != nullptr ? std::string(reinterpret_cast<const char*>(data), size_t(www->GetSize())) : std::string();
}

// A macro and not a function, because ASSERT_EQ returns from the function it stands in: here that
// ends the test itself. The server becomes a local of the test, and as it is declared before the
// requests it is destroyed after them.
#define START_SERVER(server, ...)                              \
    HttpTestServer server{__VA_ARGS__};                        \
    ASSERT_EQ(server.Error(), "") << "loopback test server";
} // namespace

TEST(WebRequestTest, VersionHeaderOnHttpUrlsOnly)
{
    START_SERVER(server);
    // /headers sends the request's headers back as the body. The caller's own X-Movra-Version must
    // lose to the player's value, while an unrelated header passes through untouched.
    Request request = Get(server.Url("/headers"), {{"X-Movra-Version", "9.9"}, {"X-Mine", "yes"}});
    ASSERT_TRUE(WaitDone(request.www));
    EXPECT_EQ(request->GetError(), nullptr);
    const std::string body = Body(request.www);
    EXPECT_NE(body.find("X-Movra-Version: 2.6.3r1\n"), std::string::npos) << body;
    EXPECT_EQ(body.find("9.9"), std::string::npos);
    EXPECT_NE(body.find("X-Mine: yes\n"), std::string::npos);

    // A scheme in capitals gets no version header (and still reaches the server).
    std::string upper = server.Url("/headers");
    // Swaps the four letters of "http" in place; host, port and path stay the same.
    upper.replace(0, 4, "HTTP");
    Request capitals = Get(upper);
    ASSERT_TRUE(WaitDone(capitals.www));
    EXPECT_EQ(Body(capitals.www).find("X-Movra-Version"), std::string::npos) << Body(capitals.www);

    // One letter shorter than "http", so a prefix test on the scheme meets a string that ends too
    // soon. The request must still finish, with an error.
    Request shortUrl = Get("htt");
    ASSERT_TRUE(WaitDone(shortUrl.www));
    EXPECT_NE(shortUrl->GetError(), nullptr);
}

TEST(WebRequestTest, PostAndEmptyBodies)
{
    START_SERVER(server);
    const std::string payload = "name=value&x=1";
    // The payload is 14 bytes long: 10 for "name=value", 1 for "&" and 3 for "x=1". That is the
    // X-Got-Length expected below.
    Request post(WWWImpl::InitWWW(server.Url("/echo").c_str(), reinterpret_cast<const uint8_t*>(payload.data()),
                                  int(payload.size()), {}, false, 0, 0));
    ASSERT_TRUE(WaitDone(post.www));
    EXPECT_EQ(post->GetError(), nullptr) << post->GetError();
    EXPECT_EQ(Body(post.www), payload);
    EXPECT_NE(post->GetResponseHeaders().find("X-Got-Length: 14\n"), std::string::npos) << post->GetResponseHeaders();
    EXPECT_FLOAT_EQ(post->GetUploadProgress(), 1.0f);

    // A length the caller gives is replaced by the body's, not sent beside it.
    Request given(WWWImpl::InitWWW(server.Url("/echo").c_str(), reinterpret_cast<const uint8_t*>(payload.data()),
                                   int(payload.size()), {{"Content-Length", "3"}}, false, 0, 0));
    ASSERT_TRUE(WaitDone(given.www));
    EXPECT_EQ(Body(given.www), payload);
    EXPECT_NE(given->GetResponseHeaders().find("X-Got-Length: 14\n"), std::string::npos) << given->GetResponseHeaders();

    // A body of length 0 makes a GET without a length.
    Request empty(WWWImpl::InitWWW(server.Url("/headers").c_str(), reinterpret_cast<const uint8_t*>(payload.data()), 0,
                                   {}, false, 0, 0));
    ASSERT_TRUE(WaitDone(empty.www));
    EXPECT_EQ(Body(empty.www).find("Content-Length"), std::string::npos);
}

TEST(WebRequestTest, ResponseHeadersProgressAndStatusErrors)
{
    START_SERVER(server);
    Request hello = Get(server.Url("/hello?x=1"));
    ASSERT_TRUE(WaitDone(hello.www));
    const std::string headers = hello->GetResponseHeaders();
    EXPECT_NE(headers.find("X-Test: one\n"), std::string::npos) << headers;
    EXPECT_NE(headers.find("X-Query: x=1\n"), std::string::npos) << headers;
    // Even the last header line ends in a newline, which lets the searches here include "\n" and
    // so match whole values.
    EXPECT_EQ(headers.back(), '\n');
    EXPECT_EQ(hello->GetExpectedLength(), 11u);
    EXPECT_FLOAT_EQ(hello->GetProgress(), 1.0f);
    EXPECT_EQ(hello->GetETA(), 0.0);
    EXPECT_EQ(hello->GetWebStream(), nullptr);

    // A status error still ends the request: the text is the code and the reason, the size stays
    // 0, and the progress reads 1 because the request is over, not because a body came.
    Request missing = Get(server.Url("/missing"));
    ASSERT_TRUE(WaitDone(missing.www));
    ASSERT_NE(missing->GetError(), nullptr);
    EXPECT_STREQ(missing->GetError(), "404: Not Found");
    EXPECT_EQ(missing->GetSize(), 0);
    EXPECT_FLOAT_EQ(missing->GetProgress(), 1.0f);

    // Without an announced length there is nothing to divide by: the expected length stays 0, and
    // the progress is 0 at the start and 1 once the request is done.
    Request noLength = Get(server.Url("/nolength?n=5000"));
    EXPECT_FLOAT_EQ(noLength->GetProgress(), 0.0f);
    ASSERT_TRUE(WaitDone(noLength.www));
    EXPECT_EQ(noLength->GetExpectedLength(), 0u);
    EXPECT_EQ(noLength->GetSize(), 5000);
    EXPECT_FLOAT_EQ(noLength->GetProgress(), 1.0f);
}

TEST(WebRequestTest, CancelEndsTheRequestWithAnError)
{
    START_SERVER(server);
    Request paused = Get(server.Url("/pause"));
    // WaitDone won't do here, as the server holds back the rest of the body until /release is
    // asked for. The loop stops at the first bytes.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (paused->GetSize() == 0 && std::chrono::steady_clock::now() < until)
        WebRequestPoll(20);
    ASSERT_EQ(Body(paused.www), "first");
    EXPECT_FALSE(paused->IsDone());
    // "first" is 5 bytes and the progress is half, so the response announced 10.
    EXPECT_FLOAT_EQ(paused->GetProgress(), 0.5f);
    // More bytes than the response announced: the progress goes above 1.
    iPhoneWWW::OnResponse(paused.www, 200, 2, nullptr);
    // The call above sets the announced length to 2, and 5 bytes received / 2 = 2.5: the value is
    // not clamped.
    EXPECT_FLOAT_EQ(paused->GetProgress(), 2.5f);
    paused->Cancel();
    EXPECT_TRUE(paused->IsDone());
    EXPECT_STREQ(paused->GetError(), "Request cancelled");
    Request release = Get(server.Url("/release"));
    ASSERT_TRUE(WaitDone(release.www));
    // Gives the server's remaining bytes time to arrive after /release; the cancelled request must
    // not take them in.
    for (int i = 0; i < 10; ++i)
        WebRequestPoll(10);
    EXPECT_EQ(Body(paused.www), "first");

    // Cancel after the end changes nothing.
    release->Cancel();
    EXPECT_EQ(release->GetError(), nullptr);
    EXPECT_EQ(Body(release.www), "ok");
}

TEST(WebRequestTest, ContainerDownloadBecomesAWebStream)
{
    std::vector<WebStreamWriterFile> files = {{"CAB-a", std::vector<uint8_t>(200000, 7)}, {"b", {1, 2, 3}}};
    std::vector<uint8_t> container;
    std::string error;
    ASSERT_TRUE(BuildWebStreamContainer(files, {}, container, error)) << error;
    std::string pattern = (TestProcessTempDir() / "movra-www-XXXXXX").string();
    // mkdtemp writes the folder's real name over the X's, so it needs the string's own writable
    // buffer, and the name is read from it afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string dir = pattern;
    {
        // The inner scope closes the stream, which flushes the file before the server can be asked
        // for it.
        std::ofstream out(dir + "/c.web", std::ios::binary);
        out.write(reinterpret_cast<const char*>(container.data()), std::streamsize(container.size()));
    }
    START_SERVER(server, false, dir);
    // The checksum runs over the unpacked files' bytes in their order, 200000 and then 3, not over
    // the container as it is sent.
    uLong crc = crc32(0, nullptr, 0);
    for (const auto& f : files)
        crc = crc32(crc, f.bytes.data(), uInt(f.bytes.size()));

    Request download = Get(server.Url("/file/c.web"), {}, uint32_t(crc));
    ASSERT_TRUE(WaitDone(download.www));
    ASSERT_NE(download->GetWebStream(), nullptr);
    EXPECT_EQ(download->GetError(), nullptr) << download->GetError();
    download->FinishWebStream();
    WebStream* stream = download->GetWebStream();
    EXPECT_TRUE(stream->IsDone());
    ASSERT_NE(stream->GetFileStream(), nullptr);
    EXPECT_EQ(stream->GetFileStream()->GetFiles().size(), 2u);
    // The size still counts the container's downloaded bytes, not the unpacked contents.
    EXPECT_EQ(download->GetSize(), int(container.size()));
    EXPECT_FALSE(download->IsCached());

    // A wrong checksum: the stream's error with the URL.
    Request wrong = Get(server.Url("/file/c.web"), {}, uint32_t(crc) ^ 1u);
    ASSERT_TRUE(WaitDone(wrong.www));
    ASSERT_NE(wrong->GetError(), nullptr);
    EXPECT_NE(std::string(wrong->GetError()).find("CRC Mismatch."), std::string::npos) << wrong->GetError();
    EXPECT_NE(std::string(wrong->GetError()).find(" URL: " + server.Url("/file/c.web")), std::string::npos);

    // A checksum of 0 means no check: the container still becomes a web stream.
    Request unchecked = Get(server.Url("/file/c.web"));
    ASSERT_TRUE(WaitDone(unchecked.www));
    EXPECT_EQ(unchecked->GetError(), nullptr) << unchecked->GetError();
    ASSERT_NE(unchecked->GetWebStream(), nullptr);
    unchecked->FinishWebStream();
    WebStream* uncheckedStream = unchecked->GetWebStream();
    EXPECT_TRUE(uncheckedStream->IsDone());
    ASSERT_NE(uncheckedStream->GetFileStream(), nullptr);
    EXPECT_EQ(uncheckedStream->GetFileStream()->GetFiles().size(), 2u);
    EXPECT_EQ(unchecked->GetSize(), int(container.size()));
    std::filesystem::remove_all(dir);
}

// A file: address reads a file of the application's folder in pieces, as a transfer would;
// other paths, hosts and forms are refused with an error, and nothing else is read.
TEST(WebRequestTest, FileAddressesReadOnlyTheApplicationsFolder)
{
    TestTempDir app("movra-web-app");
    TestTempDir outside("movra-web-outside");
    std::filesystem::create_directories(app / "Data/Raw");
    // A running alphabet instead of one repeated letter, so that pieces joined in the wrong order
    // or at a wrong offset show up when the whole body is compared.
    std::string big(40000, 'a');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char('a' + i % 26);
    std::ofstream(app / "Data/Raw/big file.bin", std::ios::binary) << big;
    std::ofstream(app / "Data/Raw/empty.txt", std::ios::binary);
    std::ofstream(outside / "secret.txt", std::ios::binary) << "secret";
    // The link's own path lies inside the folder and its target outside, so comparing the path's
    // text alone would let it through.
    std::filesystem::create_symlink(outside / "secret.txt", app / "Data/Raw/link.txt");
    // The application folder is a global setting, kept here and put back at the end for the tests
    // that follow.
    const std::string previous = GetApplicationFolder();
    SetApplicationFolder(app.Path());

    const std::string raw = (app / "Data/Raw").string();
    {
        Request request = Get("file://" + raw + "/big%20file.bin");
        // The first poll answers with the size; the bytes come a piece a poll after it.
        WebRequestPoll(0);
        EXPECT_FALSE(request->IsDone());
        EXPECT_EQ(request->GetExpectedLength(), big.size());
        WebRequestPoll(0);
        EXPECT_GT(request->GetSize(), 0);
        EXPECT_LT(request->GetSize(), int(big.size()));
        EXPECT_GT(request->GetProgress(), 0.0f);
        ASSERT_TRUE(WaitDone(request.www));
        EXPECT_EQ(request->GetError(), nullptr);
        EXPECT_EQ(Body(request.www), big);
        EXPECT_EQ(request->GetProgress(), 1.0f);
        EXPECT_EQ(request->GetResponseHeaders(), "");
        EXPECT_EQ(request->GetUrl(), "file://" + raw + "/big%20file.bin");
    }
    {
        // The scheme in capitals and the host "localhost" are both accepted, and an empty file is
        // a success with 0 bytes, not an error.
        Request request = Get("FILE://localhost" + raw + "/empty.txt");
        ASSERT_TRUE(WaitDone(request.www));
        EXPECT_EQ(request->GetError(), nullptr);
        EXPECT_EQ(request->GetSize(), 0);
    }
    // Each address is paired with a part of its expected message. The "../../../" entry climbs
    // from Raw over Data and the application's folder to their parent, then goes down into the
    // other temporary folder.
    const struct
    {
        std::string url;
        const char* error;
    } refused[] = {
        {"file://" + (outside / "secret.txt").string(), "only inside the application's folder"},
        {"file://" + raw + "/link.txt", "only inside the application's folder"},
        {"file://" + raw + "/../../../" + outside.Path().filename().string() + "/secret.txt",
         "only inside the application's folder"},
        {"file://" + raw + "/missing.txt", "could not be opened"},
        {"file://" + raw, "could not be opened"}, // a folder
        {"file://example.com" + raw + "/empty.txt", "another host"},
        {"file:Data/Raw/empty.txt", "absolute path"},
    };
    for (const auto& entry : refused)
    {
        Request request = Get(entry.url);
        ASSERT_TRUE(WaitDone(request.www)) << entry.url;
        // Must be an ASSERT, as the next check builds a std::string from the pointer.
        ASSERT_NE(request->GetError(), nullptr) << entry.url;
        EXPECT_NE(std::string(request->GetError()).find(entry.error), std::string::npos)
            << entry.url << ": " << request->GetError();
        EXPECT_EQ(request->GetSize(), 0) << entry.url;
    }
    {
        // A request dropped before its first poll leaves nothing for the poll to reach.
        iPhoneWWW* dropped = WWWImpl::InitWWW(("file://" + raw + "/big%20file.bin").c_str(), nullptr, -1, {}, false, 0, 0);
        // Gives up the sole reference while the request still waits for its first poll.
        dropped->Release();
        WebRequestPoll(0);
        Request cancelled = Get("file://" + raw + "/big%20file.bin");
        cancelled->Cancel();
        EXPECT_TRUE(cancelled->IsDone());
        WebRequestPoll(0);
        EXPECT_EQ(cancelled->GetSize(), 0);
    }
    SetApplicationFolder(previous);
}
