// The libcurl layer against a loopback server: responses, bodies, failures, TLS, credentials.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "platform/http/HttpConnection.h"
#include "tests/platform/http/HttpTestServer.h"

namespace
{
// Checks HttpConnection and its URL parser against a server process started for each test. A test
// builds a Recorder and a request, creates the connection, then polls until the Recorder has seen
// a finish or a failure, and compares what the callbacks stored. The Recorder is declared before
// the connection it serves, so it is destroyed after it and the callbacks have a live target. The
// response size limit and the extra CA file are set through free functions and outlast a
// connection, so the tests that change them set them again before they end.
struct Recorder : HttpConnectionClient
{
    // Stays -1 until a response callback runs, so a test can tell "no response" from a real
    // status.
    int status = -1;
    uint64_t expected = 0;
    std::vector<std::pair<std::string, std::string>> fields;
    std::string body;
    uint64_t sent = 0, toSend = 0;
    int responses = 0;
    bool finished = false;
    std::string failure;
    bool failed = false;
    bool cancelOnResponse = false;
    // Points at the test's own unique_ptr, not at the connection, so that the callback can destroy
    // the connection and leave that pointer null.
    std::unique_ptr<HttpConnection>* owner = nullptr;

    void OnHttpResponse(int s, uint64_t e, const std::vector<std::pair<std::string, std::string>>& f) override
    {
        ++responses;
        status = s;
        expected = e;
        fields = f;
        // This comes last because reset() destroys the connection that is making this call. The
        // fields were copied above, so the record does not depend on anything the connection held.
        if (cancelOnResponse && owner != nullptr)
            owner->reset();
    }
    // Appends by length, because a body may come in several pieces and may hold zero bytes, as the
    // POST test's body does.
    void OnHttpData(const uint8_t* bytes, size_t length) override { body.append(reinterpret_cast<const char*>(bytes), length); }
    void OnHttpBodySent(uint64_t w, uint64_t e) override
    {
        sent = w;
        toSend = e;
    }
    void OnHttpFinished() override { finished = true; }
    void OnHttpFailed(const std::string& text) override
    {
        failed = true;
        failure = text;
    }
    // A cancelled connection reports neither end, so this stays false for it and RunUntilEnded
    // would wait out its whole time.
    bool Ended() const { return finished || failed; }
    // The name must match exactly, including case. If a field occurs twice, the first one is
    // returned.
    std::string Field(const std::string& name) const
    {
        for (const auto& f : fields)
            if (f.first == name)
                return f.second;
        return "";
    }
};

// Polls until the recorder saw an end (or ten seconds pass).
void RunUntilEnded(Recorder& recorder, double seconds = 10)
{
    // The steady clock keeps the limit right if the system time is changed. Fractions work too:
    // 0.5 seconds becomes 500 milliseconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
    // Running out of time is not reported here: both flags simply stay false, which is why callers
    // check finished or failed afterwards.
    while (!recorder.Ended() && std::chrono::steady_clock::now() < until)
        HttpPoll(20);
}

// Returns whatever body arrived, without looking at the status or at a failure, so a caller has to
// compare the text itself.
std::string Fetch(const std::string& url)
{
    Recorder recorder;
    HttpRequest request;
    request.url = url;
    HttpConnection connection(request, &recorder);
    RunUntilEnded(recorder);
    return recorder.body;
}

// A macro rather than a function, because the server must live in the test's own scope and
// ASSERT_EQ has to return from the test itself. Further arguments go to the constructor:
// START_SERVER(tls, true) declares HttpTestServer tls{true}.
#define START_SERVER(server, ...)                              \
    HttpTestServer server{__VA_ARGS__};                        \
    ASSERT_EQ(server.Error(), "") << "loopback test server";
} // namespace

TEST(HttpUrlTest, ParsesAndDropsCredentialsOnly)
{
    HttpUrl url;
    ASSERT_TRUE(ParseHttpUrl("https://bob:pw@example.org:8080/a/b.bin?x=1&y=2#frag", url));
    EXPECT_EQ(url.scheme, "https");
    EXPECT_EQ(url.user, "bob");
    EXPECT_EQ(url.password, "pw");
    EXPECT_EQ(url.host, "example.org");
    EXPECT_EQ(url.port, "8080");
    EXPECT_EQ(url.path, "/a/b.bin");
    EXPECT_EQ(url.query, "x=1&y=2");
    EXPECT_EQ(url.fragment, "frag");
    EXPECT_EQ(url.WithoutCredentials(), "https://example.org:8080/a/b.bin?x=1&y=2#frag");
    ASSERT_TRUE(ParseHttpUrl("http://host", url));
    EXPECT_EQ(url.WithoutCredentials(), "http://host/");
    EXPECT_FALSE(ParseHttpUrl("file:///etc/passwd", url));
    EXPECT_FALSE(ParseHttpUrl("no scheme", url));
    EXPECT_FALSE(ParseHttpUrl("http://", url));
}

TEST(HttpUrlTest, RefusesMalformedHostsAndPortsWithAReason)
{
    const struct
    {
        const char* url;
        const char* problem;
    } refused[] = {
        {"https://host:8443:/path", "its host holds a colon outside brackets"},
        {"http://a:b:c/", "its host holds a colon outside brackets"},
        {"https://bob:pw@host:8443:/", "its host holds a colon outside brackets"},
        {"https://host:/path", "its port is empty"},
        {"http://host:80x/", "its port is not a number from 0 to 65535"},
        {"http://host:65536/", "its port is not a number from 0 to 65535"},
        {"http://host:-1/", "its port is not a number from 0 to 65535"},
        {"http://[::1/", "its host has no closing bracket"},
        {"http://[::1]x:80/", "its host goes on after the closing bracket"},
        {"http://:80/", "its host is empty"},
        {"ftp://host/", "it is not an absolute http or https URL"},
    };
    for (const auto& c : refused)
    {
        // Both are fresh for each row, so a reason left by the row before cannot satisfy the
        // comparison.
        HttpUrl url;
        std::string problem;
        EXPECT_FALSE(ParseHttpUrl(c.url, url, &problem)) << c.url;
        EXPECT_EQ(problem, c.problem) << c.url;
    }
    // The brackets stay part of an IPv6 host, 65535 is the highest port accepted (65536 is refused
    // above), and a colon inside the query does not start a port, even when no slash comes before
    // the question mark.
    const struct
    {
        const char* url;
        const char* host;
        const char* port;
    } accepted[] = {
        {"http://[::1]:8080/a", "[::1]", "8080"},
        {"http://[fe80::1]/", "[fe80::1]", ""},
        {"https://bob:pw@example.org:65535/", "example.org", "65535"},
        {"http://example.org?q=a:b", "example.org", ""},
    };
    for (const auto& c : accepted)
    {
        HttpUrl url;
        ASSERT_TRUE(ParseHttpUrl(c.url, url)) << c.url;
        EXPECT_EQ(url.host, c.host) << c.url;
        EXPECT_EQ(url.port, c.port) << c.url;
    }
}

TEST(HttpConnectionTest, AURLWithASecondColonFailsWithoutARequest)
{
    // Read as host "127.0.0.1:PORT" on the default port, the URL was rebuilt into one that
    // reached the server on PORT.
    START_SERVER(server);
    Recorder recorder;
    HttpRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(server.Port()) + ":/hello";
    // The constructor accepts even an unusable URL. The refusal arrives through OnHttpFailed, like
    // a network failure, with the parser's reason after a fixed prefix.
    HttpConnection connection(request, &recorder);
    RunUntilEnded(recorder);
    EXPECT_TRUE(recorder.failed);
    EXPECT_EQ(recorder.failure, "unsupported URL: its host holds a colon outside brackets");
    // The server is listening on that very port, so a lenient reading of the URL would show up
    // here as a response.
    EXPECT_EQ(recorder.responses, 0);
}

TEST(HttpConnectionTest, GetWithHeadersAndQuery)
{
    START_SERVER(server);
    Recorder recorder;
    HttpRequest request;
    request.url = server.Url("/hello?a=1&b=two");
    request.headers = {{"X-Movra-Version", "2.6.3r1"}};
    HttpConnection connection(request, &recorder);
    RunUntilEnded(recorder);
    ASSERT_TRUE(recorder.finished) << recorder.failure;
    EXPECT_EQ(recorder.status, 200);
    // The announced length: "hello world" is 11 bytes.
    EXPECT_EQ(recorder.expected, 11u);
    EXPECT_EQ(recorder.body, "hello world");
    EXPECT_EQ(recorder.Field("X-Test"), "one");
    EXPECT_EQ(recorder.Field("X-Query"), "a=1&b=two");
    EXPECT_EQ(recorder.responses, 1);
}

// Fetches the same address with this client and with the curl command, and compares the header
// lines the server saw from each.
TEST(HttpConnectionTest, SentHeadersMatchTheCurlCommand)
{
    START_SERVER(server);
    HttpRequest request;
    request.url = server.Url("/headers");
    request.headers = {{"X-Movra-Version", "2.6.3r1"}, {"X-Other", "a b"}};
    Recorder recorder;
    HttpConnection connection(request, &recorder);
    RunUntilEnded(recorder);
    ASSERT_TRUE(recorder.finished) << recorder.failure;
    // The shell runs this, so single quotes keep each header with its spaces in one argument. The
    // trace of -v goes to standard error and is thrown away, which leaves only the body in the
    // pipe.
    const std::string command = "curl -s -v -H 'X-Movra-Version: 2.6.3r1' -H 'X-Other: a b' -A '' '" +
                                server.Url("/headers") + "' 2>/dev/null";
    std::string reference;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[1024];
    size_t got = 0;
    // Reads to the end of the output before pclose, so the command is not cut off while still
    // writing.
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        reference.append(buffer, got);
    pclose(pipe);
    // Both send the same header lines (the command line tool sends no agent with -A '').
    EXPECT_EQ(recorder.body, reference);
    // Equality alone would also hold if both texts lacked the header, so one expected line is
    // looked for by itself.
    EXPECT_NE(recorder.body.find("X-Movra-Version: 2.6.3r1\n"), std::string::npos);
}

TEST(HttpConnectionTest, PostEchoAndBodyProgress)
{
    START_SERVER(server);
    Recorder recorder;
    HttpRequest request;
    request.method = "POST";
    request.url = server.Url("/echo");
    request.body.assign(100000, 'p');
    // A zero byte in front shows that the body travels by length: handled as a C string it would
    // be empty.
    request.body[0] = 0;
    HttpConnection connection(request, &recorder);
    RunUntilEnded(recorder);
    ASSERT_TRUE(recorder.finished) << recorder.failure;
    EXPECT_EQ(recorder.body.size(), 100000u);
    EXPECT_EQ(recorder.body[0], '\0');
    EXPECT_EQ(recorder.Field("X-Got-Length"), "100000");
    // Each progress call overwrites the last, so these are the values of the final report, where
    // the bytes sent have reached the total.
    EXPECT_EQ(recorder.sent, 100000u);
    EXPECT_EQ(recorder.toSend, 100000u);
}

TEST(HttpConnectionTest, StatusNoLengthAndFailures)
{
    START_SERVER(server);
    {
        Recorder recorder;
        HttpRequest request;
        request.url = server.Url("/missing");
        HttpConnection connection(request, &recorder);
        RunUntilEnded(recorder);
        // An error status is still a response: it arrives through OnHttpResponse with its number.
        EXPECT_EQ(recorder.status, 404);
        EXPECT_STREQ(HttpStatusPhrase(404), "Not Found");
    }
    {
        Recorder recorder;
        HttpRequest request;
        request.url = server.Url("/nolength?n=70000");
        HttpConnection connection(request, &recorder);
        RunUntilEnded(recorder);
        ASSERT_TRUE(recorder.finished) << recorder.failure;
        // Zero stands for an unknown length here, since 70000 bytes follow all the same.
        EXPECT_EQ(recorder.expected, 0u);
        EXPECT_EQ(recorder.body.size(), 70000u);
    }
    // The ftp address is refused for its scheme, while the others have an http URL that parses.
    // Each must end in OnHttpFailed with some text, whatever the wording.
    for (const std::string& url : {std::string("http://127.0.0.1:1/"), std::string("ftp://127.0.0.1/x"),
                                  server.Url("/announce?n=100")})
    {
        Recorder recorder;
        HttpRequest request;
        request.url = url;
        HttpConnection connection(request, &recorder);
        RunUntilEnded(recorder);
        EXPECT_TRUE(recorder.failed) << url;
        EXPECT_FALSE(recorder.failure.empty()) << url;
    }
}

TEST(HttpConnectionTest, ResponseSizeCap)
{
    START_SERVER(server);
    // The limit applies to later connections too, so the old value is kept and put back at the
    // end.
    const uint64_t saved = HttpGetMaxResponseSize();
    HttpSetMaxResponseSize(50000);
    // The second path gives no length in advance, so its limit can only be enforced by counting
    // the bytes as they arrive.
    for (const char* path : {"/big?n=60000", "/nolength?n=60000"})
    {
        Recorder recorder;
        HttpRequest request;
        request.url = server.Url(path);
        HttpConnection connection(request, &recorder);
        RunUntilEnded(recorder);
        EXPECT_TRUE(recorder.failed) << path;
        EXPECT_EQ(recorder.failure, "The response is larger than allowed.") << path;
        // Part of the body may have been delivered before the failure, but not more than the
        // limit.
        EXPECT_LE(recorder.body.size(), 50000u);
    }
    Recorder fits;
    HttpRequest request;
    // Exactly 50000 bytes must pass: the limit itself is still allowed.
    request.url = server.Url("/big?n=50000");
    HttpConnection connection(request, &fits);
    RunUntilEnded(fits);
    EXPECT_TRUE(fits.finished) << fits.failure;
    // Reached even when a check above fails, because those are EXPECT checks, which do not leave
    // the test.
    HttpSetMaxResponseSize(saved);
}

TEST(HttpConnectionTest, CancelStopsCallbacks)
{
    START_SERVER(server);
    Recorder recorder;
    HttpRequest request;
    request.url = server.Url("/pause");
    auto connection = std::make_unique<HttpConnection>(request, &recorder);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits for the first bytes instead of an end, so that the cancel happens in the middle of a
    // transfer.
    while (recorder.body.empty() && std::chrono::steady_clock::now() < until)
        HttpPoll(20);
    ASSERT_EQ(recorder.body, "first");
    connection->Cancel();
    // Checked without another poll: Cancel must have removed the transfer by the time it returns.
    EXPECT_EQ(HttpActiveTransferCount(), 0);
    EXPECT_EQ(Fetch(server.Url("/release")), "ok");
    // More polls give any late callback a chance to run before the record is compared.
    for (int i = 0; i < 10; ++i)
        HttpPoll(10);
    EXPECT_EQ(recorder.body, "first");
    EXPECT_FALSE(recorder.Ended());

    // Destroyed from inside its own response callback.
    Recorder self;
    // Declared after self, so it is destroyed first if the callback never came.
    std::unique_ptr<HttpConnection> owned;
    self.cancelOnResponse = true;
    self.owner = &owned;
    request.url = server.Url("/hello");
    // The pointer has to hold the connection before the first poll, because the callback resets it
    // through owner.
    owned = std::make_unique<HttpConnection>(request, &self);
    // RunUntilEnded would not do here: once the connection is destroyed no end is reported, so the
    // loop watches the response count and gives up after 100 polls.
    for (int i = 0; i < 100 && self.responses == 0; ++i)
        HttpPoll(20);
    EXPECT_EQ(self.responses, 1);
    EXPECT_EQ(owned, nullptr);
    for (int i = 0; i < 5; ++i)
        HttpPoll(10);
    EXPECT_EQ(HttpActiveTransferCount(), 0);
}

TEST(HttpConnectionTest, CertificatesAreChecked)
{
    START_SERVER(server, true);
    HttpSetExtraCaFile("");
    Recorder untrusted;
    HttpRequest request;
    request.url = server.Url("/hello");
    {
        HttpConnection connection(request, &untrusted);
        RunUntilEnded(untrusted);
    }
    EXPECT_TRUE(untrusted.failed);
    EXPECT_FALSE(untrusted.failure.empty());

    // Now the server's own certificate is the extra CA file. The same request that failed above
    // must succeed, so trust was the only difference.
    HttpSetExtraCaFile(server.CaFile());
    Recorder trusted;
    {
        HttpConnection connection(request, &trusted);
        RunUntilEnded(trusted);
    }
    EXPECT_TRUE(trusted.finished) << trusted.failure;
    EXPECT_EQ(trusted.body, "hello world");
    HttpSetExtraCaFile("");
}

TEST(HttpConnectionTest, CredentialsOnlyOverTlsOnceAndNeverAfterARedirect)
{
    START_SERVER(tls, true);
    START_SERVER(plain);
    HttpSetExtraCaFile(tls.CaFile());
    // Asks the server for its count with a URL that carries no user, so reading the count offers
    // no credentials itself.
    auto attempts = [&](HttpTestServer& server) { return Fetch(server.Url("/attempts")); };
    struct Case
    {
        const char* what;
        HttpTestServer* server;
        std::string path;
        std::string user;
        int status;
        // The count is the server's running total, so the order of the cases matters. On the TLS
        // server the right password brings it to 1 and the wrong one to 2; the empty password and
        // the redirect leave it at 2. The plain server stays at 0.
        const char* attemptsAfter;
    };
    const Case cases[] = {
        {"https with the right password", &tls, "/basic", "user:secret", 200, "1"},
        {"https with a wrong password is offered once", &tls, "/basic", "user:wrong", 401, "2"},
        {"https with an empty password", &tls, "/basic", "user:", 401, "2"},
        {"https redirect", &tls, "/redirect?to=/basic", "user:secret", 401, "2"},
        {"plain http", &plain, "/basic", "user:secret", 401, "0"},
    };
    for (const Case& c : cases)
    {
        Recorder recorder;
        HttpRequest request;
        std::string url = c.server->Url(c.path);
        url.insert(url.find("://") + 3, c.user + "@");
        request.url = url;
        HttpConnection connection(request, &recorder);
        RunUntilEnded(recorder);
        // A refused login is a finished request with status 401, not a failure.
        EXPECT_TRUE(recorder.finished) << c.what << recorder.failure;
        EXPECT_EQ(recorder.status, c.status) << c.what;
        // The connection's URL must not show the user name, even when the request was given one.
        EXPECT_EQ(connection.GetUrl().find("user"), std::string::npos);
        EXPECT_EQ(attempts(*c.server), c.attemptsAfter) << c.what;
    }
    HttpSetExtraCaFile("");
}

TEST(HttpConnectionTest, RedirectIsFollowed)
{
    START_SERVER(server);
    Recorder recorder;
    HttpRequest request;
    // %3F and %3D are an escaped question mark and equals sign. They keep the target's query
    // inside the value of "to", so the redirect leads to /hello?q=1.
    request.url = server.Url("/redirect?to=/hello%3Fq%3D1");
    HttpConnection connection(request, &recorder);
    RunUntilEnded(recorder);
    ASSERT_TRUE(recorder.finished) << recorder.failure;
    EXPECT_EQ(recorder.status, 200);
    EXPECT_EQ(recorder.body, "hello world");
    // Only the final response reaches the client; the redirect's own is swallowed but counted by
    // GetRedirectCount.
    EXPECT_EQ(recorder.responses, 1);
    EXPECT_EQ(connection.GetRedirectCount(), 1);
    EXPECT_EQ(connection.GetUrl(), server.Url("/hello?q=1"));
}
