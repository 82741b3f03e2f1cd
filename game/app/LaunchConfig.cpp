#include "game/app/LaunchConfig.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "game/app/AppLog.h"
#include "game/app/GameHost.h"
#include "game/lua/LuaBinder.h"
#include "platform/tressel/Registration.h"

namespace Game::GameFiles
{
namespace
{
std::string g_Root;

std::optional<std::string> ReadWhole(const std::filesystem::path& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    if (s.size() >= 3 && static_cast<unsigned char>(s[0]) == 0xEF && static_cast<unsigned char>(s[1]) == 0xBB &&
        static_cast<unsigned char>(s[2]) == 0xBF)
        s.erase(0, 3);
    return s;
}

// The static class as scripts see it: texts cross as managed strings, no text as nil.
struct GameFilesFace : tressel::Object
{
    static tressel::String* GetRoot() { return g_Root.empty() ? nullptr : tressel::NewString(g_Root.c_str()); }
    static tressel::String* StreamingPath(tressel::String* name)
    {
        if (name == nullptr)
            return nullptr;
        return tressel::NewString(GameFiles::StreamingPath(tressel::StringToUtf8(name)).c_str());
    }
    // A name that would leave the two folders reads as no text, and says so.
    static tressel::String* ReadText(tressel::String* name)
    {
        if (name == nullptr)
            return nullptr;
        const std::string utf8 = tressel::StringToUtf8(name);
        if (!IsContainedName(utf8))
        {
            AppLog::Warning("GameFiles.ReadText: refused a name outside the data folders: " + utf8);
            return nullptr;
        }
        std::optional<std::string> text = GameFiles::ReadText(utf8);
        return text ? tressel::NewStringWithLength(text->data(), text->size()) : nullptr;
    }
};

tressel::ClassDef<GameFilesFace> s_GameFilesFace("Game.dll", "", "GameFiles",
                                                 [](tressel::ClassBuilder<GameFilesFace>&) {});
} // namespace

bool IsContainedName(const std::string& name)
{
    if (name.empty() || name.find('\0') != std::string::npos)
        return false;
    const std::filesystem::path path(name);
    if (path.has_root_name() || path.has_root_directory())
        return false;
    for (const std::filesystem::path& part : path)
        if (part == "..")
            return false;
    return true;
}

void AddLuaBinding()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    (void)s_GameFilesFace;
    LuaClass<GameFilesFace>("GameFiles")
        .Static<&GameFilesFace::GetRoot>("GetRoot")
        .Static<&GameFilesFace::StreamingPath>("StreamingPath")
        .Static<&GameFilesFace::ReadText>("ReadText")
        .Commit();
}

std::string SetRoot(const std::string& dataRoot)
{
    g_Root = (std::filesystem::path(dataRoot) / kRootFolder).string();
    return g_Root;
}

std::string GetRoot() { return g_Root; }

std::string StreamingPath(const std::string& name)
{
    return (std::filesystem::path(GameHost::Get().StreamingAssetsPath()) / name).string();
}

std::optional<std::string> ReadText(const std::string& name)
{
    if (!g_Root.empty())
        if (auto text = ReadWhole(std::filesystem::path(g_Root) / name))
            return text;
    return ReadWhole(StreamingPath(name));
}

void ResetForTests() { g_Root.clear(); }
} // namespace Game::GameFiles

namespace Game::LaunchConfig
{
namespace
{
std::optional<std::string> g_Text;
int g_Parses = 0;
bool g_MalformedReported = false;
} // namespace

std::optional<std::string> GetText()
{
    if (!g_Text)
        g_Text = GameFiles::ReadText(kFileName);
    return g_Text;
}

std::string TextOrEmpty() { return GetText().value_or(std::string()); }

std::shared_ptr<nlohmann::json> Parse()
{
    std::optional<std::string> text = GetText();
    if (!text || text->empty())
        return nullptr;
    ++g_Parses;
    try
    {
        return std::make_shared<nlohmann::json>(nlohmann::json::parse(*text));
    }
    catch (const nlohmann::json::exception& e)
    {
        // A syntax error or a number too large for any type (e.g. 1e3333) alike: e.what()
        // carries the position; the game starts with the defaults. Reported once:
        // the options read the same text eight times.
        if (g_MalformedReported)
            return nullptr;
        g_MalformedReported = true;
        AppLog::Error(std::string("Launch configuration ") + kFileName + " is malformed, defaults apply: " + e.what());
        return nullptr;
    }
}

bool Has(const nlohmann::json& json, const std::string& key)
{
    if (!json.is_object())
        return false;
    auto it = json.find(key);
    return it != json.end() && !it->is_null();
}

bool ReadBool(const std::string& key)
{
    std::shared_ptr<nlohmann::json> json = Parse();
    if (!json || !Has(*json, key))
        return false;
    const nlohmann::json& value = (*json)[key];
    if (value.is_boolean())
        return value.get<bool>();
    const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    return text == kTrueText;
}

int32_t ReadInt(const std::string& key, int32_t defaultValue)
{
    std::shared_ptr<nlohmann::json> json = Parse();
    if (!json || !Has(*json, key))
        return defaultValue;
    const nlohmann::json& value = (*json)[key];
    if (value.is_number_integer())
    {
        // Only a value that fits the 32-bit field is an int; a larger one is a long.
        if (value.is_number_unsigned())
        {
            auto v = value.get<uint64_t>();
            return v <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ? static_cast<int32_t>(v)
                                                                                   : defaultValue;
        }
        auto v = value.get<int64_t>();
        if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
            return static_cast<int32_t>(v);
    }
    return defaultValue;
}

int ParseCount() { return g_Parses; }

void ResetForTests()
{
    g_Text.reset();
    g_Parses = 0;
    g_MalformedReported = false;
}
} // namespace Game::LaunchConfig
