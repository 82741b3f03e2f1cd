// Starts browser_server.py for one test; closing its standard input ends it.
#pragma once
#include "tests/PythonTestServer.h"

class BrowserTestServer : public PythonTestServer
{
public:
    BrowserTestServer() : PythonTestServer("tests/QuarnEngine/SDK/TKUtil/browser_server.py", "the browser test server") {}
};
