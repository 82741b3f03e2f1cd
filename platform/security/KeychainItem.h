#pragma once
// A keychain item: named attributes ("acct" the account, "svce" the service, "v_Data" the
// secret data) kept in one file of the keychain folder, readable only by its owner, the
// whole item sealed under the installation's key (SealedBox.h). An item written by an older
// build as the bare value is still read, and sealed when next written. When the session bus
// has a Secret Service (SecretServiceStore.h), the attributes are kept there instead; an
// item still in a file is read from it until it is written again.
#include <map>
#include <string>

namespace Security
{
inline constexpr const char* kAttrAccount = "acct";
inline constexpr const char* kAttrService = "svce";
inline constexpr const char* kAttrValueData = "v_Data";

class KeychainItem
{
public:
    // An empty folder makes an item that stores nothing. Any identifier is allowed: it is
    // escaped into a file name.
    KeychainItem(std::string folder, std::string identifier);

    std::string GetValueData() const { return GetAttribute(kAttrValueData); }
    bool SetValueData(const std::string& value) const { return SetAttribute(kAttrValueData, value); }

    // The empty text when the item or the attribute is missing (or cannot be opened).
    std::string GetAttribute(const std::string& name) const;
    bool SetAttribute(const std::string& name, const std::string& value) const;
    // Removes the whole item; true when it is gone.
    bool Remove() const;
    bool Exists() const;

    const std::string& GetPath() const { return m_Path; }
    // The file name an identifier is stored under.
    static std::string FileNameFor(const std::string& identifier);

private:
    bool Read(std::map<std::string, std::string>& attributes) const;

    std::string m_Folder;
    std::string m_Identifier;
    std::string m_Path;
};
} // namespace Security
