#pragma once
// GameFiles finds a named text file, first under the writable data root (where updates
// land), then in the application's streaming assets folder. LaunchConfig reads the launch
// configuration (a JSON object of launch options) through it and answers typed questions.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Game::GameFiles
{
inline constexpr const char* kRootFolder = "config";
// root = data root joined with kRootFolder; answers root.
std::string SetRoot(const std::string& dataRoot);
// Empty before SetRoot.
std::string GetRoot();
std::string StreamingPath(const std::string& name);
// The whole text (UTF-8, a byte-order mark dropped), or nothing when neither file exists.
std::optional<std::string> ReadText(const std::string& name);
// Whether a name stays inside the folder it is joined to: relative, not empty, no "..".
bool IsContainedName(const std::string& name);
// The binding scripts use: GetRoot, StreamingPath and ReadText (nil for no text). Scripts name
// files inside the two folders only; they cannot move the root.
void AddLuaBinding();
void ResetForTests();
} // namespace Game::GameFiles

namespace Game::LaunchConfig
{
inline constexpr const char* kFileName = "launch.json";
// The text against which a non-boolean value's text form is compared.
inline constexpr const char* kTrueText = "true";

// Cached once read; a missing file is looked for again on every call.
std::optional<std::string> GetText();
std::string TextOrEmpty();
// A fresh parse on every call; null for no text. Malformed JSON is logged with its
// position and also yields null, so every option takes its default.
std::shared_ptr<nlohmann::json> Parse();
bool Has(const nlohmann::json& json, const std::string& key);
bool ReadBool(const std::string& key);
int32_t ReadInt(const std::string& key, int32_t defaultValue);
// Number of parses so far (diagnostics).
int ParseCount();
void ResetForTests();
} // namespace Game::LaunchConfig
