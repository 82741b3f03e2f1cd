#pragma once
// Values sealed with AES-256-GCM under the installation's key: a 32-byte random key kept in a
// 0600 file of the keychain folder, made on first use. A sealed value is the magic "MKS1",
// a 12-byte nonce, the cipher text and the 16-byte tag; a copied folder without its key file,
// or with another one, opens nothing.
#include <cstdint>
#include <string>

namespace Security
{
// The key file's name inside a keychain folder.
inline constexpr const char* kInstallationKeyFile = ".installation-key";

// False when the folder's key cannot be read or made, or sealing failed.
bool SealValue(const std::string& folder, const std::string& plain, std::string& sealed);
// False when the bytes are not a sealed value, the key is missing or the tag does not match.
bool OpenSealedValue(const std::string& folder, const std::string& sealed, std::string& plain);
// Whether the bytes start like a sealed value.
bool LooksSealed(const std::string& bytes);

// Writes the bytes to path through a temporary file renamed over it, readable only by the
// owner; the folders on the way are made 0700.
bool WritePrivateFile(const std::string& path, const std::string& bytes);
bool ReadWholeFile(const std::string& path, std::string& bytes);
} // namespace Security

namespace Security
{
// Frees what the crypto library keeps for the calling thread (its error queue and caches);
// pool threads that made TLS connections call it after each one.
void ReleaseThreadCryptoState();
} // namespace Security
