#pragma once
// Fixture and helpers of the push message tests: the run time started once, byte
// strings from text and hex, and writing or reading a value through PushSerializer.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/push/PushSerializer.h"
#include "platform/tressel/Runtime.h"

namespace PushTest
{
using namespace Game::push_interface;
using ByteList = std::vector<uint8_t>;

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override;
};

// "0a 00" or "0a00" to bytes, and back (lower case, no spaces).
ByteList FromHex(const std::string& hex);
std::string ToHex(const ByteList& bytes);
std::string ToHex(const ByteArray* bytes);
// A managed byte string holding the characters (or the bytes) given.
ByteArray* B(const std::string& text);
ByteArray* B(const ByteList& bytes);
std::string Text(const ByteArray* bytes);

template <class M>
M* Make(const std::function<void(M*)>& fill)
{
    M* message = M::New();
    if (fill)
        fill(message);
    return message;
}

template <class E>
tressel::Object* Boxed(E value)
{
    return tressel::Box(tressel::ClassOf<E>(), &value);
}

// PushSerializer's bytes of a value (message or boxed enumeration value).
std::string WriteHex(tressel::Object* value);
// Reads bytes as the named type (enumerations: field 1 read at the top level).
tressel::Object* ReadHex(const char* typeName, const std::string& hex, tressel::Object* into = nullptr);

// The class of the managed exception the call raised, or null when it raised none,
// and its message.
struct Raised
{
    tressel::Class* klass = nullptr;
    std::string message;
    std::string className() const;
};
Raised RaisedBy(const std::function<void()>& call);

// Runs a command, feeding `input` on its standard input; gives the exit status and
// standard output.
int RunCommand(const std::string& command, const std::string& input, std::string& output);
std::string TempPath(const std::string& name);
void WriteFile(const std::string& path, const std::string& data);
std::string ReadFile(const std::string& path);
} // namespace PushTest
