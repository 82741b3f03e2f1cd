/*
 * Carries the push tests between plain C++ values and the managed run time, and between this
 * process and outside tools. Hex or text becomes a byte list or managed byte string, ReadHex and
 * WriteHex pass it through PushSerializer, and RaisedBy turns a managed exception into a class and
 * message that can be compared. Commands get their input from a temporary file and give back their
 * standard output. The fixture's SetUp must have run before the helpers that touch managed
 * objects.
 */
#include "tests/game/push/PushTestSupport.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "platform/tressel/Class.h"
#include "platform/tressel/Exception.h"
#include "tests/TestTempDir.h"

namespace PushTest
{
void Fixture::SetUp()
{
    // googletest calls SetUp before each test, so both calls are repeated when one process runs
    // several tests.
    RegisterPushMessages();
    tressel::Initialize("Push Tests");
}

ByteList FromHex(const std::string& hex)
{
    ByteList out;
    std::string digits;
    for (char c : hex)
        if (c != ' ')
            digits += c;
    // Digits are taken in pairs, and an odd last one is dropped: "0a0" gives the single byte 0a. A
    // pair that does not start with a hex digit makes stoi throw.
    for (size_t k = 0; k + 1 < digits.size(); k += 2)
        out.push_back(uint8_t(std::stoi(digits.substr(k, 2), nullptr, 16)));
    return out;
}

std::string ToHex(const ByteList& bytes)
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

std::string ToHex(const ByteArray* bytes)
{
    if (bytes == nullptr)
        return "<null>";
    const uint8_t* data = const_cast<ByteArray*>(bytes)->Items();
    return ToHex(ByteList(data, data + bytes->length));
}

ByteArray* B(const std::string& text)
{
    return B(ByteList(text.begin(), text.end()));
}

ByteArray* B(const ByteList& bytes)
{
    ByteArray* array = tressel::NewArrayOf<uint8_t>(tressel::ClassOf<uint8_t>(), int32_t(bytes.size()));
    for (size_t k = 0; k < bytes.size(); ++k)
        array->Items()[k] = bytes[k];
    return array;
}

std::string Text(const ByteArray* bytes)
{
    if (bytes == nullptr)
        return "<null>";
    const uint8_t* data = const_cast<ByteArray*>(bytes)->Items();
    return std::string(data, data + bytes->length);
}

std::string WriteHex(tressel::Object* value)
{
    return ToHex(PushSerializer::ToBytes(value));
}

tressel::Object* ReadHex(const char* typeName, const std::string& hex, tressel::Object* into)
{
    int32_t key = KeyOfTypeName(typeName);
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
    // that returns one.
    EXPECT_GE(key, 0) << typeName;
    ByteList bytes = FromHex(hex);
    return PushSerializer::FromBytes(key, bytes.data(), bytes.size(), into);
}

std::string Raised::className() const
{
    return klass ? tressel::ClassFullName(klass) : "<none>";
}

// Only managed exceptions are caught; any other C++ exception passes through to the test.
Raised RaisedBy(const std::function<void()>& call)
{
    Raised raised;
    try
    {
        call();
    }
    catch (const tressel::ManagedException& exception)
    {
        tressel::Exception* object = exception.GetObject();
        raised.klass = object ? object->klass : nullptr;
        if (object && object->message)
            raised.message = tressel::StringToUtf8(object->message);
    }
    return raised;
}

int RunCommand(const std::string& command, const std::string& input, std::string& output)
{
    // The file name is the same for each call in a process, so a new call overwrites the last
    // input. Commands therefore have to run one after another, which holds because pclose waits
    // for the end.
    std::string inputPath = TempPath("stdin");
    WriteFile(inputPath, input);
    std::string full = command + " < " + inputPath;
    FILE* pipe = popen(full.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    output.clear();
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, n);
    int status = pclose(pipe);
    // A command ended by a signal has no exit status and gives -1, like one that could not be
    // started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string TempPath(const std::string& name)
{
    // The process id keeps test processes that run at the same time from using each other's files.
    return (TestProcessTempDir() / ("push_tests_" + std::to_string(getpid()) + "_" + name)).string();
}

void WriteFile(const std::string& path, const std::string& data)
{
    std::ofstream file(path, std::ios::binary);
    file << data;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream all;
    all << file.rdbuf();
    return all.str();
}
} // namespace PushTest
