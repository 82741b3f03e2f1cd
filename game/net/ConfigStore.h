#pragma once
// The protocol framework's configuration store: sections of key-value texts loaded
// from a file of bracketed headers and "key = value" lines, reloaded only when the
// file's modification time changes, and writable in memory.
#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace Game::QNET
{
class ConfigStore
{
public:
    // Takes the encoding when not empty; when the file exists it becomes the store's
    // file and is reloaded. Returns the instance in every case.
    static ConfigStore& GetInstance(const std::string& path, const std::string& encodingName);
    static ConfigStore& Instance();

    // The value, or the empty text when the section or key is missing.
    std::string Find(const std::string& section, const std::string& key);
    void Put(const std::string& section, const std::string& key, const std::string& value);
    // Loads the file when its modification time differs from the last load.
    void Reload();

    size_t SectionCount();
    // Number of times the file was parsed (tests).
    int32_t LoadCount();

    static constexpr const char* kDefaultEncoding = "UTF-8";

private:
    ConfigStore() = default;
    void ReloadLocked();
    void Parse(const std::string& text);

    std::recursive_mutex m_Lock;
    std::optional<std::string> m_File;
    timespec m_LastWrite{};
    std::map<std::string, std::map<std::string, std::string>> m_Sections;
    std::string m_EncodingName = kDefaultEncoding;
    int32_t m_LoadCount = 0;
};
} // namespace Game::QNET
