#include "game/app/LaunchConfig.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "game/app/AppLog.h"
#include "game/app/GameHost.h"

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
} // namespace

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
