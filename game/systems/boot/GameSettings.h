#pragma once
// The game systems' settings and data files: the client configuration (two XML files),
// the installed data version with its install marker, the service object, and the text
// kept by the settings class. Text files are read through the reader the application
// installs (the launch configuration's file reader: data root first, then streaming).
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/systems/data/XmlNodes.h"

namespace Game
{
namespace GameTextFiles
{
typedef std::optional<std::string> (*Reader)(const std::string& name);
void SetReader(Reader reader);
bool HasReader();
// Nothing when no reader is installed or the file is missing.
std::optional<std::string> Read(const std::string& name);
} // namespace GameTextFiles

// Errors of the configuration readers: a missing required attribute, child or file.
struct ConfigNullError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};
// Text that is empty or not well-formed XML.
struct ConfigSyntaxError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Literals of the boot flow's configuration files. The file reader resolves names in the
// data root's config folder first, then in the shipped copy; one literal per role.
namespace ConfigText
{
inline constexpr const char* kGroupFile = "client.xml";
inline constexpr const char* kSectionsFile = "client_sections.xml";
inline constexpr const char* kVersionFile = "data_version.xml";
// The group file's root: the group name and the optional override.
inline constexpr const char* kGroupAttribute = "section";
inline constexpr const char* kOverrideAttribute = "value";
inline constexpr const char* kPlaceholderGroup = "$group";
inline constexpr const char* kDefaultGroup = "demo";
inline constexpr const char* kActiveSectionTag = "servers";
inline constexpr const char* kEntryListTag = "packs";
inline constexpr const char* kEntryKeyAttribute = "name";
// The version text attribute and entry text 2 are the same literal.
inline constexpr const char* kEntryText2Attribute = "code";
inline constexpr const char* kEntryText3Attribute = "url";
inline constexpr const char* kEntryText4Attribute = "md5";
// Integer version of the version file's root and of a server entry.
inline constexpr const char* kVersionAttribute = "version";
inline constexpr const char* kVersionChildTag = "build";
inline constexpr const char* kVersionTextAttribute = kEntryText2Attribute;
inline constexpr const char* kSecondVersionTextAttribute = "date";
inline constexpr const char* kRequiredVersionAttribute = "required";
inline constexpr const char* kAppVersionAttribute = "app";
inline constexpr const char* kSwitchAttribute = "switch";
inline constexpr const char* kUpdateChildTag = "update";
inline constexpr const char* kKindAttribute = "kind";
inline constexpr const char* kOptionalChildTag = "optional";
inline constexpr const char* kTrueText = "true";
inline constexpr const char* kFalseText = "false";
inline constexpr const char* kFlagFolder = "install";
inline constexpr const char* kFlagFile = "install/marker.txt";
} // namespace ConfigText

// The file through the installed reader, parsed. A missing file throws std::invalid_argument,
// empty or malformed text ConfigSyntaxError.
XmlNode ReadConfigXml(const std::string& name);
// The attribute, or ConfigNullError naming what is missing.
const std::string& RequiredAttribute(const XmlNode& node, const char* name);
const XmlNode& RequiredChild(const XmlNode& node, const char* tag);

struct DownloadEntry
{
    std::string key, text2, text3, text4;
};

namespace ClientConfig
{
inline constexpr const char* kFirstFile = ConfigText::kGroupFile;
inline constexpr const char* kSecondFile = ConfigText::kSectionsFile;
inline constexpr const char* kSelectorAttribute = ConfigText::kGroupAttribute;
inline constexpr const char* kValueAttribute = ConfigText::kOverrideAttribute;

// Read on first use and kept. The group name is the root's group attribute (ConfigNullError
// when absent), the default group when it is the placeholder.
std::string GetGroupName();
// The override attribute, the empty text when absent.
std::string GetGroupOverride();
// The sections file's child tagged with the group name; null (read again next time) when none.
const XmlNode* GetGroupNode();
// The group node's child tagged `tag`; ConfigNullError without a group node.
const XmlNode* GetSection(const std::string& tag);
// None puts back the group node's own active section.
void SetActiveSection(const XmlNode* node);
// The stored section, else the group node's active-section child.
const XmlNode* GetActiveSection();
// The entry list's children in document order; all four attributes required.
std::vector<DownloadEntry> ReadDownloadEntries();

// Forgiving forms for the scripts: the empty text or null where the readers above throw;
// a file that does not parse is logged.
std::string GetSelector();
std::string GetRootValue();
const XmlNode* GetSelectedSection();
void ResetForTests();
} // namespace ClientConfig

namespace BootFlow
{
struct LocalVersionInfo
{
    int32_t version = 0;
    std::string versionText, versionText2;
};
struct ServerEntry
{
    int32_t version = 0;
    std::string versionText, versionText2;
    int32_t requiredVersion = 0;
    std::string appVersion, updateKind, updateText1;
    std::optional<std::string> updateText2;
    std::string optionalText3;
};
// Any missing piece of the version file is ConfigNullError; a missing file std::invalid_argument.
LocalVersionInfo ReadLocalVersion();
int32_t ReadLocalVersionNumber();
// False without the switch attribute, else whether it is the true-text.
bool ReadVersionSwitch();
ServerEntry ParseServerEntry(const XmlNode& node);
// Writes the true- or false-text into the flag file under the data folder; a folder that
// cannot be created or written is ignored.
void WriteUpdateFlag(const std::string& dataFolder, bool flag);
bool IsUpdateFlagSet(const std::string& dataFolder);
// Integer conversion of a required number: std::invalid_argument for a text that is not one.
int32_t ToInt32(const std::string& text);
} // namespace BootFlow

// The data version as the scripts read it, over BootFlow's readers.
namespace DataVersionService
{
inline constexpr const char* kFileName = ConfigText::kVersionFile;
inline constexpr const char* kVersionAttribute = ConfigText::kVersionAttribute;
inline constexpr const char* kChildTag = ConfigText::kVersionChildTag;
inline constexpr const char* kFirstChildAttribute = ConfigText::kVersionTextAttribute;
inline constexpr const char* kSecondChildAttribute = ConfigText::kSecondVersionTextAttribute;
inline constexpr const char* kMarkerFolder = ConfigText::kFlagFolder;
inline constexpr const char* kPositiveText = ConfigText::kTrueText;
inline constexpr const char* kNegativeText = ConfigText::kFalseText;

// 0: no version required.
extern int32_t requiredVersion;
extern uint8_t flag;

struct Info
{
    std::string version, first, second;
};
// Throws std::runtime_error for a missing file or text that does not parse; absent
// attributes read as empty texts.
Info ReadInfo();
// The root attribute as an integer (throws as ReadInfo; a non-number reads as 0).
int32_t InstalledVersion();
// False when no version is required or the installed one cannot be read.
bool Reached();
bool HasMarker(const std::string& dataRoot);
void WriteMarker(const std::string& dataRoot, bool positive);
bool IsBehind();
std::string MarkerPath(const std::string& dataRoot);
} // namespace DataVersionService

namespace ServiceObject
{
inline constexpr const char* kObjectName = "GameServices";
// Creates the object with its component once; logs the text on every call.
void Ensure(const std::string& logText);
bool Exists();
void ResetForTests();
} // namespace ServiceObject

namespace GameSettings
{
extern std::string clientText;
inline const std::string& GetClientText() { return clientText; }
} // namespace GameSettings
} // namespace Game
