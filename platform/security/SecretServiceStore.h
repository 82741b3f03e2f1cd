#pragma once
// The desktop's Secret Service as a keychain store: each attribute of an item is one secret,
// found by the keychain folder, the item's identifier and the attribute's name. The library is
// opened on first use, and only when the session bus has the service; otherwise keychain items
// stay in their sealed 0600 files.
#include <string>

namespace Security
{
enum class KeychainStore
{
    kAuto,          // the Secret Service when the session bus has it, else files
    kFiles,         // always the sealed files
    kSecretService, // the Secret Service, probed once (files when it is not there)
};

// Chooses the store for the following calls; the choice (and the service connection) is
// made again on next use. Tests switch stores with it.
void SetKeychainStore(KeychainStore store);
// Whether the items of this process go to the Secret Service (probes on first call).
bool KeychainUsesSecretService();

// The schema name the secrets are stored under, with the attributes "folder", "item", "attr".
inline constexpr const char* kSecretSchemaName = "org.movra.Keychain";

namespace SecretStore
{
// False when the service has no such secret (or is not used).
bool Lookup(const std::string& folder, const std::string& item, const std::string& attr, std::string& value);
bool Store(const std::string& folder, const std::string& item, const std::string& attr, const std::string& value);
// Removes every attribute of the item; true when none is left.
bool Clear(const std::string& folder, const std::string& item);
bool Exists(const std::string& folder, const std::string& item);
} // namespace SecretStore
} // namespace Security
