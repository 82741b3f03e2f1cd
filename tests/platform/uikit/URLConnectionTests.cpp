// The asynchronous URL send: the completion handler runs on the given queue with the response
// and the body, or with no response and the reason; cookies go through the application's
// shared cookie storage.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/uikit/DispatchQueue.h"
#include "platform/uikit/URLConnection.h"
#include "platform/uikit/URLStorage.h"
#include "tests/platform/http/HttpTestServer.h"

namespace
{
// Carries one answer from the queue's thread to the test's. The handler fills the fields under the
// lock and Wait returns only once finished is set, so the test may then read them without locking.
// The handler keeps a pointer to this object, so Wait has to be called before it goes out of
// scope.
struct Outcome
{
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    bool hadResponse = false;
    URLResponse response;
    std::string body;
    std::string error;
    std::thread::id thread;

    URLCompletionHandler Handler()
    {
        return [this](const URLResponse* answer, const std::vector<uint8_t>& data, const std::string& text) {
            std::lock_guard<std::mutex> guard(lock);
            // A null answer means that no response came. Otherwise it is copied, so that the test
            // doesn't depend on the pointer after the handler returns.
            hadResponse = answer != nullptr;
            if (answer != nullptr)
                response = *answer;
            body.assign(data.begin(), data.end());
            error = text;
            thread = std::this_thread::get_id();
            finished = true;
            // Notified with the lock still held: Wait can't return, and the Outcome can't be
            // destroyed, until the handler lets go of it.
            done.notify_all();
        };
    }
    void Wait()
    {
        std::unique_lock<std::mutex> guard(lock);
        // The predicate covers an answer that arrived before the wait began, as well as spurious
        // wakeups.
        done.wait(guard, [this] { return finished; });
    }
};
} // namespace

TEST(URLConnection, AsynchronousSendAnswersOnTheQueue)
{
    HttpTestServer server;
    ASSERT_EQ(server.Error(), "");
    WorkerPool queue("url test", 1);
    // A 404 is still an answer: it has a response and a body, and the error stays empty.
    struct Case
    {
        const char* path;
        int status;
        const char* body;
    } const cases[] = {{"/hello", 200, "hello world"}, {"/missing", 404, "nothing here"}};
    for (const Case& row : cases)
    {
        Outcome outcome;
        CustomSendAsynchronousRequest({server.Url(row.path), 0}, queue, outcome.Handler());
        outcome.Wait();
        EXPECT_TRUE(outcome.hadResponse) << row.path << ": " << outcome.error;
        EXPECT_EQ(outcome.response.status, row.status) << row.path;
        EXPECT_EQ(outcome.body, row.body) << row.path;
        EXPECT_EQ(outcome.error, "") << row.path;
        EXPECT_NE(outcome.thread, std::this_thread::get_id()) << row.path;
    }
}

TEST(URLConnection, AsynchronousSendReportsAFailure)
{
    WorkerPool queue("url test", 1);
    // An unsupported scheme, a missing host and an empty address: each must still call the
    // handler, or Wait would never return.
    for (const char* url : {"ftp://127.0.0.1/x", "http://", ""})
    {
        Outcome outcome;
        CustomSendAsynchronousRequest({url, 2000}, queue, outcome.Handler());
        outcome.Wait();
        EXPECT_FALSE(outcome.hadResponse) << url;
        EXPECT_NE(outcome.error, "") << url;
        EXPECT_EQ(outcome.body, "") << url;
    }
}

TEST(URLConnection, CookiesLiveInTheSharedStorage)
{
    HttpTestServer server;
    ASSERT_EQ(server.Error(), "");
    HTTPCookieStorage& cookies = HTTPCookieStorage::sharedStorage();
    // The storage is shared by the process, so cookies left by other tests are cleared before the
    // exact comparisons below.
    cookies.deleteAllCookies();
    auto get = [&server](const std::string& path) {
        URLResponse response;
        std::vector<uint8_t> data;
        std::string error;
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns
        // the body.
        EXPECT_TRUE(SendSynchronousRequest({server.Url(path), 0}, response, data, error)) << path << ": " << error;
        return std::string(data.begin(), data.end());
    };
    get("/setcookie?c=session%3Dabc%3B%20Path%3D%2F");
    // The Path attribute that came with the cookie is not part of the header; only its name and
    // value are.
    EXPECT_EQ(cookies.cookieHeader("127.0.0.1"), "session=abc");
    cookies.setCookie("127.0.0.1", "shared", "1");
    // A cookie put in by hand is sent along with the one the server set, joined in a single
    // header.
    EXPECT_NE(get("/headers").find("Cookie: session=abc; shared=1"), std::string::npos) << "sent from the storage";

    // Clearing the shared storage, as the in-game browser does, clears the requests' cookies.
    cookies.deleteAllCookies();
    EXPECT_EQ(get("/headers").find("Cookie:"), std::string::npos);
    get("/setcookie?c=novalue");
    EXPECT_EQ(cookies.cookieCount(), 0u) << "a field without a name and value keeps nothing";
}
