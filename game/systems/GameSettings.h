#pragma once
// The game systems' settings and data files: the client configuration (two XML files),
// the installed data version with its install marker, the service object, and the text
// kept by the settings class. Text files are read through the reader the application
// installs (the launch configuration's file reader: data root first, then streaming).
#include <cstdint>
#include <optional>
#include <string>

#include "game/systems/XmlNodes.h"

namespace Game
{
namespace GameTextFiles
{
typedef std::optional<std::string> (*Reader)(const std::string& name);
void SetReader(Reader reader);
// Nothing when no reader is installed or the file is missing.
std::optional<std::string> Read(const std::string& name);
} // namespace GameTextFiles

namespace ClientConfig
{
inline constexpr const char* kFirstFile = "client.xml";
inline constexpr const char* kSecondFile = "client_sections.xml";
inline constexpr const char* kSelectorAttribute = "section";
inline constexpr const char* kValueAttribute = "value";

// Attributes of the first file's root; the empty text when absent. Read once.
std::string GetSelector();
std::string GetRootValue();
// The child of the second file's root whose tag is the selector; null when none.
const XmlNode* GetSelectedSection();
void ResetForTests();
} // namespace ClientConfig

namespace DataVersionService
{
inline constexpr const char* kFileName = "data_version.xml";
inline constexpr const char* kVersionAttribute = "version";
inline constexpr const char* kChildTag = "build";
inline constexpr const char* kFirstChildAttribute = "code";
inline constexpr const char* kSecondChildAttribute = "date";
inline constexpr const char* kMarkerFolder = "install";
inline constexpr const char* kMarkerName = "marker.txt";
inline constexpr const char* kPositiveText = "installed:complete";
inline constexpr const char* kNegativeText = "installed:pending";

// 0: no version required.
extern int32_t requiredVersion;
extern uint8_t flag;

struct Info
{
    std::string version, first, second;
};
// Throws std::runtime_error for a missing file or text that does not parse.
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
