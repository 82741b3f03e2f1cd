/*
 * Gathers console output in one file-wide list while a test runs and converts between byte lists,
 * hex text and the managed objects the tests use. SetUp empties the list before it installs the
 * hook, and TearDown removes the hook but leaves the lines, so text is gathered only between the
 * two.
 */
#include "tests/game/net/NetTestSupport.h"

#include <cstring>

#include "base/Logging.h"

namespace NetTest
{
namespace
{
std::vector<std::string> g_Console;

int CaptureConsole(int, const char* format, va_list args)
{
    g_Console.push_back(VFormatString(format, args));
    return 0;
}
} // namespace

void Fixture::SetUp()
{
    tressel::Initialize("QNet Tests");
    g_Console.clear();
    SetConsoleOutputHook(&CaptureConsole);
}

void Fixture::TearDown()
{
    SetConsoleOutputHook(nullptr);
}

bool Fixture::ConsoleHas(const std::string& part) const
{
    // Searches the joined text, so a part that was printed in two console calls is found too.
    return ConsoleText().find(part) != std::string::npos;
}

std::string Fixture::ConsoleText() const
{
    std::string all;
    for (const std::string& line : g_Console)
        all += line;
    return all;
}

Game::QNET::Common::Octets* MakeOctets(const Bytes& bytes)
{
    return Game::QNET::Common::Octets::New(bytes.data(), int32_t(bytes.size()));
}

Game::QNET::Common::OctetsStream* MakeStream(const Bytes& bytes)
{
    Game::QNET::Common::OctetsStream* s = Game::QNET::Common::OctetsStream::New();
    s->PushRaw(bytes.data(), int32_t(bytes.size()));
    return s;
}

Bytes Used(Game::QNET::Common::Octets* o)
{
    // Stops at count, not at the capacity, so stale storage behind the used bytes stays out of
    // comparisons.
    return Bytes(o->Data(), o->Data() + o->count);
}

Bytes FromHex(const std::string& hex)
{
    Bytes out;
    // Takes whole pairs only: "abc" gives the single byte 0xAB.
    for (size_t k = 0; k + 1 < hex.size(); k += 2)
        out.push_back(uint8_t(std::stoi(hex.substr(k, 2), nullptr, 16)));
    return out;
}

std::string ToHex(const Bytes& bytes)
{
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes)
    {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

tressel::String* Text(const char* utf8)
{
    return tressel::NewString(utf8);
}

tressel::Class* RaisedClass(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const tressel::ManagedException& e)
    {
        return tressel::ObjectClass(e.GetObject());
    }
    return nullptr;
}
} // namespace NetTest
