// Starts web_page_server.py for one test; closing its standard input ends it.
#pragma once
#include <string>

#include "tests/PythonTestServer.h"

class WebPageServer : public PythonTestServer
{
public:
    WebPageServer() : PythonTestServer("tests/platform/uikit/web/web_page_server.py", "the page server") {}
    std::string Url(const std::string& path) const { return Base() + path; }
};
