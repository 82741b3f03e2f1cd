/*
 * Reads small XML settings files through one installed reader and answers questions about them.
 * The client configuration is parsed on first use and then served from a cache, while the data
 * version is parsed again on every query. The install marker is a plain text file that counts only
 * when the version check has not already succeeded. A single service object is created on demand
 * and held through a handle.
 */
#include "game/systems/GameSettings.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "game/lua/LuaLog.h"
#include "game/systems/ObjectAgent.h"
#include "platform/tressel/GCHandle.h"

namespace Game
{
// ---- GameTextFiles ----
namespace
{
GameTextFiles::Reader g_Reader = nullptr;
} // namespace

void GameTextFiles::SetReader(Reader reader) { g_Reader = reader; }

std::optional<std::string> GameTextFiles::Read(const std::string& name)
{
    return g_Reader ? g_Reader(name) : std::nullopt;
}

// ---- ClientConfig ----
namespace
{
// The section member points into the tree owned by sections, so the two must be replaced together
// or the pointer dangles.
struct ConfigCache
{
    bool rootRead = false;
    std::string selector, value;
    bool sectionRead = false;
    std::optional<XmlNode> sections;
    const XmlNode* section = nullptr;
};
ConfigCache& Config()
{
    static ConfigCache cache;
    return cache;
}

std::optional<XmlNode> ReadXml(const std::string& name)
{
    std::optional<std::string> text = GameTextFiles::Read(name);
    if (!text)
        return std::nullopt;
    std::string error;
    std::optional<XmlNode> root = XmlNode::Parse(*text, error);
    if (!root)
        LuaLog::Error("ClientConfig: " + name + " does not parse: " + error);
    return root;
}

void ReadRoot()
{
    ConfigCache& c = Config();
    if (c.rootRead)
        return;
    // Set before the read, so a missing or broken file is not tried again; a reader installed
    // after this point changes nothing until the cache is reset.
    c.rootRead = true;
    if (std::optional<XmlNode> root = ReadXml(ClientConfig::kFirstFile))
    {
        if (const std::string* s = root->Attribute(ClientConfig::kSelectorAttribute))
            c.selector = *s;
        if (const std::string* v = root->Attribute(ClientConfig::kValueAttribute))
            c.value = *v;
    }
}
} // namespace

std::string ClientConfig::GetSelector()
{
    ReadRoot();
    return Config().selector;
}

std::string ClientConfig::GetRootValue()
{
    ReadRoot();
    return Config().value;
}

const XmlNode* ClientConfig::GetSelectedSection()
{
    ConfigCache& c = Config();
    if (!c.sectionRead)
    {
        c.sectionRead = true;
        c.sections = ReadXml(kSecondFile);
        const std::string selector = GetSelector();
        // Without a selector the section stays null, and that result is cached as well.
        if (c.sections && !selector.empty())
            c.section = c.sections->FirstChild(selector);
    }
    return c.section;
}

void ClientConfig::ResetForTests() { Config() = ConfigCache(); }

// ---- DataVersionService ----
int32_t DataVersionService::requiredVersion = 0;
uint8_t DataVersionService::flag = 0;

DataVersionService::Info DataVersionService::ReadInfo()
{
    std::optional<std::string> text = GameTextFiles::Read(kFileName);
    if (!text)
        throw std::runtime_error(std::string("the data version file ") + kFileName + " cannot be read");
    std::string error;
    std::optional<XmlNode> root = XmlNode::Parse(*text, error);
    if (!root)
        throw std::runtime_error(std::string("the data version file ") + kFileName + " does not parse: " + error);
    Info info;
    if (const std::string* v = root->Attribute(kVersionAttribute))
        info.version = *v;
    if (const XmlNode* child = root->FirstChild(kChildTag))
    {
        if (const std::string* a = child->Attribute(kFirstChildAttribute))
            info.first = *a;
        if (const std::string* b = child->Attribute(kSecondChildAttribute))
            info.second = *b;
    }
    return info;
}

int32_t DataVersionService::InstalledVersion()
{
    // Outside the try block on purpose of control flow: a missing or unparsable file must reach
    // the caller as an exception, while a bad number below becomes 0.
    const std::string text = ReadInfo().version;
    try
    {
        size_t used = 0;
        long value = std::stol(text, &used);
        // The whole text has to be a number within 32 bits: "12" gives 12, but "12a" and
        // "3000000000" both give 0.
        return used == text.size() && value >= INT32_MIN && value <= INT32_MAX ? static_cast<int32_t>(value) : 0;
    }
    catch (const std::exception&)
    {
        return 0;
    }
}

bool DataVersionService::Reached()
{
    // With no version required the file is not read at all, so no warning is logged for a missing
    // one.
    if (requiredVersion == 0)
        return false;
    try
    {
        return InstalledVersion() >= requiredVersion;
    }
    catch (const std::exception& e)
    {
        // Without a readable installed version the required one is not reached.
        LuaLog::Warning(e.what());
        return false;
    }
}

std::string DataVersionService::MarkerPath(const std::string& dataRoot)
{
    return (std::filesystem::path(dataRoot) / kMarkerFolder / kMarkerName).string();
}

bool DataVersionService::HasMarker(const std::string& dataRoot)
{
    // A sufficient installed version stands in for the marker, and the marker file is then not
    // opened.
    if (Reached())
        return true;
    std::ifstream in(MarkerPath(dataRoot), std::ios::binary);
    if (!in)
        return false;
    std::stringstream text;
    text << in.rdbuf();
    // A substring search, so a trailing newline or other text around the phrase does not matter.
    return text.str().find(kPositiveText) != std::string::npos;
}

void DataVersionService::WriteMarker(const std::string& dataRoot, bool positive)
{
    // A folder that cannot be created raises nothing here; the open below then fails and no marker
    // is written, without a report to the caller.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(dataRoot) / kMarkerFolder, ignored);
    std::ofstream out(MarkerPath(dataRoot), std::ios::binary | std::ios::trunc);
    if (out)
        out << (positive ? kPositiveText : kNegativeText);
}

// Also true when requiredVersion is 0 or the installed version cannot be read, because Reached is
// false in both cases.
bool DataVersionService::IsBehind() { return !Reached(); }

// ---- ServiceObject ----
namespace
{
// The value 0 doubles as the "not created" state that Ensure and Exists test.
uintptr_t g_ServiceObject = 0;
} // namespace

void ServiceObject::Ensure(const std::string& logText)
{
    if (g_ServiceObject == 0)
    {
        GameObjectStandIn* object = GameObjectStandIn::New(kObjectName);
        ObjectAgent::Add(object);
        g_ServiceObject = tressel::NewGCHandle(object);
    }
    LuaLog::Info(logText);
}

bool ServiceObject::Exists() { return g_ServiceObject != 0; }

void ServiceObject::ResetForTests()
{
    if (g_ServiceObject != 0)
    {
        // The target is looked up through the handle, so this has to happen before the handle is
        // freed.
        ObjectAgent::Remove(tressel::GCHandleTarget(g_ServiceObject));
        tressel::FreeGCHandle(g_ServiceObject);
    }
    g_ServiceObject = 0;
}

// ---- GameSettings ----
std::string GameSettings::clientText;
} // namespace Game
