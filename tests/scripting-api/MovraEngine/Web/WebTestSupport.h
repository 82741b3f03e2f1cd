#pragma once
// Shared fixtures of the web tests: the run time with the engine's bindings, the
// loopback form server, and helpers for byte arrays and managed exceptions.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/tressel/Object.h"
#include "scripting-api/MovraEngine/Web/WWW.h"

namespace WebTestSupport
{
MovraEngine::ByteArray* Bytes(const std::string& data);
std::string Text(MovraEngine::ByteArray* bytes);
std::string Text(tressel::String* text);
tressel::String* Str(const char* utf8);
std::string Raised(const std::function<void()>& call);

// The engine's log lines since the last clear: "level:text".
std::vector<std::string>& LogLines();
// Release calls the WWW finaliser and DestroyWWW made: (object, explicit release).
std::vector<std::pair<void*, bool>>& Releases();

// Polls the web requests until the request is done (false after ten seconds).
bool WaitDone(MovraEngine::WWW* www);

// The Python form server on 127.0.0.1; Port() is 0 when it did not start.
class FormServer
{
public:
    FormServer();
    ~FormServer();
    int Port() const { return m_Port; }
    std::string Url(const char* path) const;

private:
    int m_Pid = -1;
    int m_Port = 0;
};
} // namespace WebTestSupport
