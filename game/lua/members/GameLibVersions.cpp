// Version, file, configuration and encoding members.
#include <filesystem>
#include <vector>

#include "game/app/GameMain.h"
#include "game/app/LaunchConfig.h"
#include "game/lua/ByteArrayHandle.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "game/lua/members/GameLibMembers.h"
#include "game/lua/members/GameLibState.h"
#include "game/lua/native/NativeFiles.h"
#include "game/systems/data/DeviceInfo.h"
#include "game/systems/boot/GameSettings.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"

namespace Game
{
namespace
{
using namespace GameLibMembers;

// The position of each character is the 6-bit value it stands for, from 0 for 'A' to 63 for '/'.
// ToBase64 indexes this string, while Base64Value repeats the same order as character ranges, so
// the two have to be changed together.
const char* const kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each group of three bytes becomes four characters, with '=' filling an unfinished last group.
// The bytes 77, 97, 110 form 0x4D616E, which splits into 19, 22, 5, 46 and gives "TWFu"; the byte
// 77 alone gives "TQ==". No bytes give an empty string.
std::string ToBase64(const uint8_t* data, size_t size)
{
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3)
    {
        // Bytes past the end count as zero, so the last group is built like the others; the size
        // tests below then decide which characters become '='.
        const uint32_t b0 = data[i], b1 = i + 1 < size ? data[i + 1] : 0, b2 = i + 2 < size ? data[i + 2] : 0;
        const uint32_t triple = b0 << 16 | b1 << 8 | b2;
        out += kBase64Alphabet[triple >> 18 & 63];
        out += kBase64Alphabet[triple >> 12 & 63];
        out += i + 1 < size ? kBase64Alphabet[triple >> 6 & 63] : '=';
        out += i + 2 < size ? kBase64Alphabet[triple & 63] : '=';
    }
    return out;
}

// -1 marks a character outside the alphabet. That includes '=', so padding anywhere but at the end
// makes FromBase64 fail.
int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// The class library's rules: white space is skipped; the rest is groups of four with
// at most two '=' at the very end. False for anything else.
bool FromBase64(const std::string& text, std::string& out)
{
    std::string chars;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            chars += c;
    // Counted after the white space is gone but with the '=' still in, so unpadded text such as
    // "TQ" is refused. Empty text passes and decodes to no bytes.
    if (chars.size() % 4 != 0)
        return false;
    size_t padding = 0;
    while (padding < chars.size() && chars[chars.size() - 1 - padding] == '=')
        ++padding;
    if (padding > 2)
        return false;
    // Only a true result makes out usable: a bad character further on returns false with the bytes
    // decoded so far still in it.
    out.clear();
    uint32_t buffer = 0;
    int bits = 0;
    for (size_t i = 0; i < chars.size() - padding; ++i)
    {
        const int v = Base64Value(chars[i]);
        if (v < 0)
            return false;
        // Older bits are left to shift out of the top, since the mask below takes only the 8
        // wanted. For "TQ==" the values 19 and 16 make 1232 with 12 bits held; 1232 >> 4 is 77,
        // and the 4 bits left over are dropped.
        buffer = buffer << 6 | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            out += static_cast<char>(buffer >> bits & 0xFF);
        }
    }
    return true;
}

void PushVersionTable(lua_State* L, const int32_t v[3])
{
    ::lua_createtable(L, 3, 0);
    for (int i = 0; i < 3; ++i)
    {
        ::lua_pushinteger(L, v[i]);
        ::lua_rawseti(L, -2, i + 1);
    }
}

int GetLocalVersion(lua_State* L)
{
    int32_t v[3] = {-1, 0, 0};
    const auto& patcher = PatcherHooks();
    // The hook may have written part of v before it returned false, so all three numbers are set
    // again. Scripts then see -1, 0, 0 whether the hook is missing or failed.
    if (!patcher.localVersion || !patcher.localVersion(v))
        v[0] = -1, v[1] = 0, v[2] = 0;
    PushVersionTable(L, v);
    return 1;
}

int GetLocalPreviewText(lua_State* L)
{
    const auto& patcher = PatcherHooks();
    LuaApi::lua_pushstring(L, patcher.localPreviewText ? patcher.localPreviewText() : std::string());
    return 1;
}

int GetServerPreviewText(lua_State* L)
{
    const auto& patcher = PatcherHooks();
    LuaApi::lua_pushstring(L, patcher.serverPreviewText ? patcher.serverPreviewText() : std::string());
    return 1;
}

int GetCombinedOption(lua_State* L)
{
    ::lua_pushboolean(L, GameMain::instance != nullptr && GameMain::instance->CombinedOption());
    return 1;
}

int ReadDataFile(lua_State* L)
{
    if (::lua_type(L, 1) != LUA_TSTRING)
        LuaRaiseMessage(L, "GameLib.ReadDataFile: argument 1 must be a path");
    // The bytes are pushed with their length, so zeros inside a binary file survive. nil stands
    // for a failed read, which keeps it apart from an empty file's empty string.
    std::vector<unsigned char> bytes;
    if (!NativeFiles::ReadPackageBytes(TextArg(L, 1), bytes))
    {
        ::lua_pushnil(L);
        return 1;
    }
    ::lua_pushlstring(L, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return 1;
}

int CreateFolder(lua_State* L)
{
    // A missing path is refused rather than taken as the empty path.
    if (::lua_type(L, 1) != LUA_TSTRING)
        LuaRaiseMessage(L, "GameLib.CreateFolder: argument 1 must be a path");
    const std::filesystem::path path = TextArg(L, 1);
    // Scripts come from downloaded packages: folders are made only under the game's own roots.
    if (!IsUnderWritableRoots(path, true))
        LuaRaiseMessage(L, "GameLib.CreateFolder: the path is outside the game's folders");
    // Missing parents are made too, and a folder that already exists is no error. The root check
    // has to stay ahead of this line, as nothing here is undone later.
    std::filesystem::create_directories(path);
    return 0;
}

int HasDataFolder(lua_State* L)
{
    // With an error_code the test answers false on a file system error instead of throwing, and
    // the error itself is not used. An empty path is ruled out first, and either folder is enough.
    std::error_code ignored;
    const bool primary = !NativeFiles::PrimaryFolder.empty() && std::filesystem::is_directory(NativeFiles::PrimaryFolder, ignored);
    const bool root = !GameFiles::GetRoot().empty() && std::filesystem::is_directory(GameFiles::GetRoot(), ignored);
    ::lua_pushboolean(L, primary || root);
    return 1;
}

int Md5Hex(lua_State* L)
{
    size_t size = 0;
    const int type = ::lua_type(L, 1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
    {
        ::lua_pushnil(L);
        return 1;
    }
    ::lua_pushvalue(L, 1); // a number converts on the copy
    const char* data = ::lua_tolstring(L, -1, &size);
    // Copied while the Lua string is still on the stack, since Lua may collect it once it is
    // popped.
    std::string bytes(data, size);
    lua_pop(L, 1);
    GameLibState& state = GameLibState::Get();
    // One hasher is made on first use and kept in the shared state for later calls.
    if (!state.md5)
        state.md5 = std::make_unique<Md5Hash>();
    const std::vector<uint8_t> digest =
        state.md5->ComputeHash(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    LuaApi::lua_pushstring(L, Md5Hash::ToHex(digest));
    return 1;
}

// Scripts see only 0 or 1: whatever nonzero code the native call returns is folded into 1.
int ConvertGifToPng(lua_State* L)
{
    ::lua_pushinteger(L, NativeFiles::ConvertGifToPng(TextArg(L, 1)) == 0 ? 0 : 1);
    return 1;
}

int GetConfigValue(lua_State* L)
{
    LuaApi::lua_pushstring(L, ClientConfig::GetRootValue());
    return 1;
}

// Builds a table keyed by child tag, each value a table of that child's attributes as strings.
// Children with the same tag share a key, so the last one wins. nil means no section is selected.
int GetConfigSection(lua_State* L)
{
    const XmlNode* section = ClientConfig::GetSelectedSection();
    if (section == nullptr)
    {
        ::lua_pushnil(L);
        return 1;
    }
    ::lua_createtable(L, 0, static_cast<int>(section->children.size()));
    // The absolute index stays right while the inner table is pushed above it; a relative -1 would
    // not.
    const int result = ::lua_gettop(L);
    for (const XmlNode& child : section->children)
    {
        ::lua_settop(L, result);
        ::lua_createtable(L, 0, static_cast<int>(child.attributes.size()));
        for (const auto& [name, value] : child.attributes)
        {
            ::lua_pushlstring(L, value.data(), value.size());
            ::lua_setfield(L, -2, name.c_str());
        }
        ::lua_setfield(L, result, child.tag.c_str());
    }
    ::lua_settop(L, result);
    return 1;
}

int EncodeBase64(lua_State* L)
{
    // The fixed encoding is UTF-8: the text's bytes as they are.
    const std::string text = TextArg(L, 1);
    LuaApi::lua_pushstring(L, ToBase64(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    return 1;
}

int DecodeBase64(lua_State* L)
{
    std::string bytes;
    if (!FromBase64(TextArg(L, 1), bytes))
        LuaRaiseMessage(L, "GameLib.DecodeBase64: the text is not valid Base64");
    // Read as UTF-8 text: invalid sequences become U+FFFD.
    LuaApi::lua_pushstring(L, tressel::NewStringWithLength(bytes.data(), bytes.size()));
    return 1;
}

int BufferToBase64(lua_State* L)
{
    if (::lua_type(L, 1) != LUA_TUSERDATA)
        return 0;
    tressel::Object* object = ObjectArg(L, 1);
    // The class test has to come before the static_cast, which checks nothing itself. A handle
    // without an array gives an empty string.
    if (!tressel::IsInstanceOf(object, tressel::ClassOf<ByteArrayHandle>()))
        LuaMarshal::RaiseWithTraceback(L, std::string(kObjectError) + " (not a byte array handle)");
    LuaByteArray* bytes = static_cast<ByteArrayHandle*>(object)->bytes;
    LuaApi::lua_pushstring(
        L, bytes ? ToBase64(bytes->Items(), static_cast<size_t>(tressel::ArrayLength(bytes))) : std::string());
    return 1;
}

int GetLaunchConfigText(lua_State* L)
{
    LuaApi::lua_pushstring(L, LaunchConfig::TextOrEmpty());
    return 1;
}

int GetLocalAddress(lua_State* L)
{
    LuaApi::lua_pushstring(L, DeviceInfo::GetLocalAddress());
    return 1;
}

bool IsTexture(tressel::Object* object)
{
    if (object == nullptr)
        return false;
    // Walks up the parents, so a class derived from Texture counts as well. The match is on the
    // bare class name.
    for (tressel::Class* klass = tressel::ObjectClass(object); klass != nullptr; klass = tressel::ClassParent(klass))
        if (std::string(tressel::ClassName(klass)) == "Texture")
            return true;
    return false;
}

int CountLoadedTextures(lua_State* L)
{
    ::lua_pushnumber(L, GameLibHooks::Assets().countMatchingAssets(&IsTexture));
    return 1;
}
} // namespace

void GameLibMembers::InstallVersionMembers()
{
    LuaGameLib::Implement("GetLocalVersion", &GetLocalVersion);
    LuaGameLib::Implement("GetLocalPreviewText", &GetLocalPreviewText);
    LuaGameLib::Implement("GetServerPreviewText", &GetServerPreviewText);
    LuaGameLib::Implement("GetCombinedOption", &GetCombinedOption);
    LuaGameLib::Implement("ReadDataFile", &ReadDataFile);
    LuaGameLib::Implement("CreateFolder", &CreateFolder);
    LuaGameLib::Implement("HasDataFolder", &HasDataFolder);
    LuaGameLib::Implement("Md5Hex", &Md5Hex);
    LuaGameLib::Implement("ConvertGifToPng", &ConvertGifToPng);
    LuaGameLib::Implement("GetConfigValue", &GetConfigValue);
    LuaGameLib::Implement("GetConfigSection", &GetConfigSection);
    LuaGameLib::Implement("EncodeBase64", &EncodeBase64);
    LuaGameLib::Implement("DecodeBase64", &DecodeBase64);
    LuaGameLib::Implement("BufferToBase64", &BufferToBase64);
    LuaGameLib::Implement("GetLaunchConfigText", &GetLaunchConfigText);
    LuaGameLib::Implement("GetLocalAddress", &GetLocalAddress);
    LuaGameLib::Implement("CountLoadedTextures", &CountLoadedTextures);
}
} // namespace Game
