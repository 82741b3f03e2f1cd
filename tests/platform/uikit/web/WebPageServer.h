// Starts web_page_server.py for one test; closing its standard input ends it.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/http/HttpConnection.h"
#include "tests/PythonTestServer.h"

class WebPageServer : public PythonTestServer
{
public:
    WebPageServer() : PythonTestServer("tests/platform/uikit/web/web_page_server.py", "the page server") {}
    // Over https with the certificate and its key.
    WebPageServer(const std::string& certificate, const std::string& key)
        : PythonTestServer("tests/platform/uikit/web/web_page_server.py", "the https page server",
                           {"--tls", certificate, key}, true)
    {
    }
    // Nothing is put between the two parts, so the path has to begin with a slash.
    std::string Url(const std::string& path) const { return Base() + path; }
    // The text at the path, fetched over the HTTP layer (the server's log, say).
    std::string Fetch(const std::string& path) const
    {
        struct Reader : HttpConnectionClient
        {
            // The status and headers are dropped, so an error answer's body comes back like any
            // other text.
            void OnHttpResponse(int, uint64_t, const std::vector<std::pair<std::string, std::string>>&) override {}
            void OnHttpData(const uint8_t* bytes, size_t length) override
            {
                text.append(reinterpret_cast<const char*>(bytes), length);
            }
            void OnHttpBodySent(uint64_t, uint64_t) override {}
            void OnHttpFinished() override { done = true; }
            void OnHttpFailed(const std::string& why) override
            {
                // Replaces whatever had arrived. The result is then never empty, so a test that
                // expects an empty log cannot pass on a failed fetch.
                text = "(failed: " + why + ")";
                done = true;
            }
            std::string text;
            bool done = false;
        } reader;
        HttpRequest request;
        request.url = Url(path);
        request.timeoutMs = 20000;
        // Declared after the reader it reports to, so it is destroyed first.
        HttpConnection connection(request, &reader);
        // Only the finished and failed reports end this loop, which is why both set done.
        while (!reader.done)
            HttpPoll(20);
        return reader.text;
    }
};
