// pushmsg: reads one push message from a file and prints it member by member.
//   pushmsg decode TYPE FILE
// TYPE is a message or enumeration name of the push set ("OnlineMsgInfo", "NET_TYPE").
// Credential fields are printed by length only.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/push/PushInspector.h"
#include "game/push/PushSerializer.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Runtime.h"
#include "tools/ToolCommandLine.h"

constexpr char kUsage[] = "usage: pushmsg decode TYPE FILE\n";

namespace
{
int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

std::string ExceptionText(const tressel::ManagedException& exception)
{
    tressel::Exception* object = exception.GetObject();
    std::string text = object ? tressel::ClassFullName(object->klass) : "exception";
    if (object && object->message)
        text += ": " + tressel::StringToUtf8(object->message);
    return text;
}
} // namespace

int main(int argc, char** argv)
{
    if (const int status = movra::tools::CheckCommandLine(argc, argv, "pushmsg", kUsage); status >= 0)
        return status;
    if (argc == 1)
        return Usage();
    if (argc != 4 || std::string(argv[1]) != "decode")
        return movra::tools::RefuseArguments("pushmsg", kUsage, argc, argv, {"decode"});
    Game::push_interface::RegisterPushMessages();
    tressel::Initialize("pushmsg");
    int32_t key = Game::push_interface::KeyOfTypeName(argv[2]);
    if (key < 0)
    {
        std::fprintf(stderr, "pushmsg: unknown type %s\n", argv[2]);
        return 1;
    }
    std::ifstream file(argv[3], std::ios::binary);
    if (!file)
    {
        std::fprintf(stderr, "pushmsg: cannot open %s\n", argv[3]);
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    try
    {
        tressel::Object* value = Game::push_interface::PushSerializer::FromBytes(key, bytes.data(), bytes.size());
        std::fputs(Game::push_interface::DescribePushValue(value).c_str(), stdout);
    }
    catch (const tressel::ManagedException& exception)
    {
        std::fprintf(stderr, "pushmsg: %s: %s\n", argv[3], ExceptionText(exception).c_str());
        return 1;
    }
    return 0;
}
