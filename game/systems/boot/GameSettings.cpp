#include "game/systems/boot/GameSettings.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "game/lua/LuaLog.h"
#include "game/systems/entities/ObjectAgent.h"
#include "platform/tressel/GCHandle.h"

namespace Game
{
// ---- GameTextFiles ----
namespace
{
GameTextFiles::Reader g_Reader = nullptr;
} // namespace

void GameTextFiles::SetReader(Reader reader) { g_Reader = reader; }
bool GameTextFiles::HasReader() { return g_Reader != nullptr; }

std::optional<std::string> GameTextFiles::Read(const std::string& name)
{
    return g_Reader ? g_Reader(name) : std::nullopt;
}

// ---- Configuration readers ----
XmlNode ReadConfigXml(const std::string& name)
{
    std::optional<std::string> text = GameTextFiles::Read(name);
    if (!text)
        throw std::invalid_argument("the configuration file " + name + " cannot be read");
    if (text->empty())
        throw ConfigSyntaxError("the configuration file " + name + " is empty");
    std::string error;
    std::optional<XmlNode> root = XmlNode::Parse(*text, error);
    if (!root)
        throw ConfigSyntaxError("the configuration file " + name + " is not well-formed XML: " + error);
    return std::move(*root);
}

const std::string& RequiredAttribute(const XmlNode& node, const char* name)
{
    if (const std::string* value = node.Attribute(name))
        return *value;
    throw ConfigNullError("<" + node.tag + "> has no attribute " + name);
}

const XmlNode& RequiredChild(const XmlNode& node, const char* tag)
{
    if (const XmlNode* child = node.FirstChild(tag))
        return *child;
    throw ConfigNullError("<" + node.tag + "> has no child <" + tag + ">");
}

// ---- ClientConfig ----
namespace
{
struct ConfigCache
{
    std::optional<std::string> groupName, groupOverride;
    // The parsed sections file stays alive while its group node is handed out.
    std::optional<XmlNode> sections;
    const XmlNode* groupNode = nullptr;
    std::optional<XmlNode> activeSection;
    // The scripts' forgiving forms.
    bool rootRead = false;
    std::string selector, value;
    bool sectionRead = false;
    std::optional<XmlNode> lenientSections;
    const XmlNode* lenientSection = nullptr;
};
ConfigCache& Config()
{
    static ConfigCache cache;
    return cache;
}

std::optional<XmlNode> ReadXmlLogged(const std::string& name)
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

void ReadRootLenient()
{
    ConfigCache& c = Config();
    if (c.rootRead)
        return;
    c.rootRead = true;
    if (std::optional<XmlNode> root = ReadXmlLogged(ClientConfig::kFirstFile))
    {
        if (const std::string* s = root->Attribute(ClientConfig::kSelectorAttribute))
            c.selector = *s;
        if (const std::string* v = root->Attribute(ClientConfig::kValueAttribute))
            c.value = *v;
    }
}
} // namespace

std::string ClientConfig::GetGroupName()
{
    ConfigCache& c = Config();
    if (!c.groupName)
    {
        const XmlNode root = ReadConfigXml(ConfigText::kGroupFile);
        std::string name = RequiredAttribute(root, ConfigText::kGroupAttribute);
        c.groupName = name == ConfigText::kPlaceholderGroup ? std::string(ConfigText::kDefaultGroup) : name;
    }
    return *c.groupName;
}

std::string ClientConfig::GetGroupOverride()
{
    ConfigCache& c = Config();
    if (!c.groupOverride)
    {
        const XmlNode root = ReadConfigXml(ConfigText::kGroupFile);
        const std::string* value = root.Attribute(ConfigText::kOverrideAttribute);
        c.groupOverride = value ? *value : std::string();
    }
    return *c.groupOverride;
}

const XmlNode* ClientConfig::GetGroupNode()
{
    ConfigCache& c = Config();
    if (c.groupNode == nullptr)
    {
        XmlNode root = ReadConfigXml(ConfigText::kSectionsFile);
        const std::string group = GetGroupName();
        c.sections = std::move(root);
        c.groupNode = c.sections->FirstChild(group);
    }
    return c.groupNode;
}

const XmlNode* ClientConfig::GetSection(const std::string& tag)
{
    const XmlNode* group = GetGroupNode();
    if (group == nullptr)
        throw ConfigNullError("the sections file has no group <" + GetGroupName() + ">");
    return group->FirstChild(tag);
}

void ClientConfig::SetActiveSection(const XmlNode* node)
{
    if (node != nullptr)
        Config().activeSection = *node;
    else
        Config().activeSection.reset();
}

const XmlNode* ClientConfig::GetActiveSection()
{
    ConfigCache& c = Config();
    if (c.activeSection)
        return &*c.activeSection;
    return GetSection(ConfigText::kActiveSectionTag);
}

std::vector<DownloadEntry> ClientConfig::ReadDownloadEntries()
{
    std::vector<DownloadEntry> entries;
    const XmlNode* list = GetSection(ConfigText::kEntryListTag);
    if (list == nullptr)
        return entries;
    for (const XmlNode& child : list->children)
        entries.push_back({RequiredAttribute(child, ConfigText::kEntryKeyAttribute),
                           RequiredAttribute(child, ConfigText::kEntryText2Attribute),
                           RequiredAttribute(child, ConfigText::kEntryText3Attribute),
                           RequiredAttribute(child, ConfigText::kEntryText4Attribute)});
    return entries;
}

std::string ClientConfig::GetSelector()
{
    ReadRootLenient();
    return Config().selector;
}

std::string ClientConfig::GetRootValue()
{
    ReadRootLenient();
    return Config().value;
}

const XmlNode* ClientConfig::GetSelectedSection()
{
    ConfigCache& c = Config();
    if (!c.sectionRead)
    {
        c.sectionRead = true;
        c.lenientSections = ReadXmlLogged(kSecondFile);
        std::string selector = GetSelector();
        if (selector == ConfigText::kPlaceholderGroup)
            selector = ConfigText::kDefaultGroup;
        if (c.lenientSections && !selector.empty())
            c.lenientSection = c.lenientSections->FirstChild(selector);
    }
    return c.lenientSection;
}

void ClientConfig::ResetForTests() { Config() = ConfigCache(); }

// ---- BootFlow ----
int32_t BootFlow::ToInt32(const std::string& text)
{
    size_t used = 0;
    long long value = 0;
    try
    {
        value = std::stoll(text, &used);
    }
    catch (const std::exception&)
    {
        throw std::invalid_argument("'" + text + "' is not a number");
    }
    if (used != text.size() || value < INT32_MIN || value > INT32_MAX)
        throw std::invalid_argument("'" + text + "' is not a 32-bit number");
    return static_cast<int32_t>(value);
}

BootFlow::LocalVersionInfo BootFlow::ReadLocalVersion()
{
    const XmlNode root = ReadConfigXml(ConfigText::kVersionFile);
    LocalVersionInfo info;
    info.version = ToInt32(RequiredAttribute(root, ConfigText::kVersionAttribute));
    const XmlNode& child = RequiredChild(root, ConfigText::kVersionChildTag);
    info.versionText = RequiredAttribute(child, ConfigText::kVersionTextAttribute);
    info.versionText2 = RequiredAttribute(child, ConfigText::kSecondVersionTextAttribute);
    return info;
}

int32_t BootFlow::ReadLocalVersionNumber()
{
    return ToInt32(RequiredAttribute(ReadConfigXml(ConfigText::kVersionFile), ConfigText::kVersionAttribute));
}

bool BootFlow::ReadVersionSwitch()
{
    const XmlNode root = ReadConfigXml(ConfigText::kVersionFile);
    const std::string* value = root.Attribute(ConfigText::kSwitchAttribute);
    return value != nullptr && *value == ConfigText::kTrueText;
}

BootFlow::ServerEntry BootFlow::ParseServerEntry(const XmlNode& node)
{
    ServerEntry entry;
    entry.version = ToInt32(RequiredAttribute(node, ConfigText::kVersionAttribute));
    const XmlNode& version = RequiredChild(node, ConfigText::kVersionChildTag);
    entry.versionText = RequiredAttribute(version, ConfigText::kVersionTextAttribute);
    entry.versionText2 = RequiredAttribute(version, ConfigText::kSecondVersionTextAttribute);
    // A required version that is not a number means none.
    try
    {
        entry.requiredVersion = ToInt32(RequiredAttribute(node, ConfigText::kRequiredVersionAttribute));
    }
    catch (const std::invalid_argument&)
    {
        entry.requiredVersion = 0;
    }
    entry.appVersion = RequiredAttribute(node, ConfigText::kAppVersionAttribute);
    const XmlNode& update = RequiredChild(node, ConfigText::kUpdateChildTag);
    entry.updateKind = RequiredAttribute(update, ConfigText::kKindAttribute);
    if (const std::string* text = update.Attribute(ConfigText::kEntryText3Attribute))
        entry.updateText1 = *text;
    if (const std::string* text = update.Attribute(ConfigText::kEntryText4Attribute))
        entry.updateText2 = *text;
    if (const XmlNode* optional = node.FirstChild(ConfigText::kOptionalChildTag))
        if (const std::string* text = optional->Attribute(ConfigText::kEntryText3Attribute))
            entry.optionalText3 = *text;
    return entry;
}

void BootFlow::WriteUpdateFlag(const std::string& dataFolder, bool flag)
{
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(dataFolder) / ConfigText::kFlagFolder, ignored);
    std::ofstream out(std::filesystem::path(dataFolder) / ConfigText::kFlagFile, std::ios::binary | std::ios::trunc);
    if (out)
        out << (flag ? ConfigText::kTrueText : ConfigText::kFalseText);
}

bool BootFlow::IsUpdateFlagSet(const std::string& dataFolder) { return DataVersionService::HasMarker(dataFolder); }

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
    const std::string text = ReadInfo().version;
    try
    {
        size_t used = 0;
        long value = std::stol(text, &used);
        return used == text.size() && value >= INT32_MIN && value <= INT32_MAX ? static_cast<int32_t>(value) : 0;
    }
    catch (const std::exception&)
    {
        return 0;
    }
}

bool DataVersionService::Reached()
{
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
    return (std::filesystem::path(dataRoot) / ConfigText::kFlagFile).string();
}

bool DataVersionService::HasMarker(const std::string& dataRoot)
{
    if (Reached())
        return true;
    std::ifstream in(MarkerPath(dataRoot), std::ios::binary);
    if (!in)
        return false;
    std::stringstream text;
    text << in.rdbuf();
    return text.str().find(kPositiveText) != std::string::npos;
}

void DataVersionService::WriteMarker(const std::string& dataRoot, bool positive)
{
    BootFlow::WriteUpdateFlag(dataRoot, positive);
}

bool DataVersionService::IsBehind() { return !Reached(); }

// ---- ServiceObject ----
namespace
{
uintptr_t g_ServiceObject = 0;
} // namespace

void ServiceObject::Ensure(const std::string& logText)
{
    if (g_ServiceObject == 0)
    {
        tressel::Object* object = SceneObjects::Get().newGameObject(kObjectName);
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
        ObjectAgent::Remove(tressel::GCHandleTarget(g_ServiceObject));
        tressel::FreeGCHandle(g_ServiceObject);
    }
    g_ServiceObject = 0;
}

// ---- GameSettings ----
std::string GameSettings::clientText;
} // namespace Game
