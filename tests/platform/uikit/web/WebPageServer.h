// Starts web_page_server.py for one test; closing its standard input ends it.
#pragma once
#include <string>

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
    std::string Url(const std::string& path) const { return Base() + path; }
};
