/*
 * Keeps the named attributes of one item either in the Secret Service or in a sealed file, and
 * moves them from the file to the service on a write. Reads ask the service first and fall back to
 * the file. In the file, the attributes are one run of length-prefixed names and values, built by
 * Serialise and sealed as a whole, so changing one attribute rewrites them all. An empty m_Path
 * marks an item without storage, and the methods that touch storage test for it first.
 */
#include "platform/security/KeychainItem.h"

#include <unistd.h>

#include <cstdint>

#include <openssl/sha.h>

#include "platform/security/SealedBox.h"
#include "platform/security/SecretServiceStore.h"

namespace Security
{
namespace
{
// Writes four bytes, lowest first, whatever the machine's byte order: 300 becomes 2C 01 00 00.
void PutLength(std::string& out, size_t n)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((n >> (8 * i)) & 0xff);
}

// Needs pos <= in.size(), or the subtraction would wrap. True also promises that n bytes remain
// after the new pos, so the caller can take them without another check.
bool GetLength(const std::string& in, size_t& pos, size_t& n)
{
    if (in.size() - pos < 4)
        return false;
    n = 0;
    for (int i = 0; i < 4; ++i)
        n |= size_t(static_cast<unsigned char>(in[pos + i])) << (8 * i);
    pos += 4;
    return n <= in.size() - pos;
}

// Nothing separates the entries, since the lengths alone mark where each text ends; names and
// values may therefore hold any byte. An "acct" of "bob" takes 4 + 4 + 4 + 3 = 15 bytes.
std::string Serialise(const std::map<std::string, std::string>& attributes)
{
    std::string out;
    for (const auto& [name, value] : attributes)
    {
        PutLength(out, name.size());
        out += name;
        PutLength(out, value.size());
        out += value;
    }
    return out;
}

// Empty input is valid and adds nothing. On false, the map may already hold the entries read
// before the bad one.
bool Deserialise(const std::string& in, std::map<std::string, std::string>& attributes)
{
    size_t pos = 0;
    while (pos < in.size())
    {
        size_t n = 0;
        if (!GetLength(in, pos, n))
            return false;
        std::string name = in.substr(pos, n);
        pos += n;
        if (!GetLength(in, pos, n))
            return false;
        attributes[name] = in.substr(pos, n);
        pos += n;
    }
    return true;
}
} // namespace

std::string KeychainItem::FileNameFor(const std::string& identifier)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < identifier.size(); ++i)
    {
        unsigned char c = static_cast<unsigned char>(identifier[i]);
        // A leading dot is escaped, so the results "." and ".." cannot occur, nor can a hidden
        // file. "a/b" becomes "a%2Fb", and '%' itself becomes "%25", which keeps different
        // identifiers apart.
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                     c == '-' || (c == '.' && i > 0);
        if (plain)
            out += static_cast<char>(c);
        else
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    // A lone '%' cannot come from escaping, where two hex digits follow it.
    if (out.empty())
        return std::string("%");
    // A file name holds at most 255 bytes, and the item is first written as name + ".tmp": a
    // longer escaped name keeps its start and ends with a digest of the whole identifier ('~'
    // is never part of an escaped name, so no short name can equal one of these).
    constexpr size_t kLongest = 200;
    if (out.size() <= kLongest)
        return out;
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(identifier.data()), identifier.size(), digest);
    // Keeps 200 - 1 - 64 = 135 characters, so with '~' and the 64 hex digits the name is exactly
    // 200 long. The cut may fall inside an escape, which does no harm because names are never
    // turned back into identifiers here.
    out.resize(kLongest - 1 - 2 * SHA256_DIGEST_LENGTH);
    out += '~';
    for (unsigned char b : digest)
    {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

KeychainItem::KeychainItem(std::string folder, std::string identifier)
    : m_Folder(std::move(folder)), m_Identifier(std::move(identifier))
{
    if (!m_Folder.empty())
        m_Path = m_Folder + "/" + FileNameFor(m_Identifier);
}

bool KeychainItem::Read(std::map<std::string, std::string>& attributes) const
{
    std::string bytes;
    if (m_Path.empty() || !ReadWholeFile(m_Path, bytes))
        return false;
    if (!LooksSealed(bytes))
    {
        // An item from before sealing: the file is the secret data.
        attributes[kAttrValueData] = bytes;
        return true;
    }
    std::string plain;
    return OpenSealedValue(m_Folder, bytes, plain) && Deserialise(plain, attributes);
}

std::string KeychainItem::GetAttribute(const std::string& name) const
{
    std::string value;
    // A value found in the service wins over one still in the file.
    if (!m_Path.empty() && SecretStore::Lookup(m_Folder, m_Identifier, name, value))
        return value;
    std::map<std::string, std::string> attributes;
    if (!Read(attributes))
        return std::string();
    auto it = attributes.find(name);
    return it == attributes.end() ? std::string() : it->second;
}

bool KeychainItem::SetAttribute(const std::string& name, const std::string& value) const
{
    if (m_Path.empty())
        return false;
    std::map<std::string, std::string> attributes;
    // The file is replaced as a whole below, so the attributes already in it must be carried
    // along.
    Read(attributes);
    if (KeychainUsesSecretService())
    {
        // The file's other attributes move over with this one; the file then goes.
        bool stored = SecretStore::Store(m_Folder, m_Identifier, name, value);
        // The old value of name in the file is passed over, or it would overwrite the new one just
        // stored. The first refusal stops the copying, and the file is deleted only after
        // everything has been stored.
        for (const auto& [other, text] : attributes)
            if (other != name && stored)
                stored = SecretStore::Store(m_Folder, m_Identifier, other, text);
        if (stored)
        {
            if (!attributes.empty())
                ::unlink(m_Path.c_str());
            return true;
        }
        // A refused store (a locked collection) keeps the item in its file.
    }
    // Reached without a Secret Service as well as after a refused store.
    attributes[name] = value;
    std::string sealed;
    return SealValue(m_Folder, Serialise(attributes), sealed) && WritePrivateFile(m_Path, sealed);
}

bool KeychainItem::Remove() const
{
    if (m_Path.empty())
        return true;
    // The file is removed even when the service could not clear its part. The outcome is judged by
    // whether the file is still there, so one that never existed counts as gone.
    const bool cleared = SecretStore::Clear(m_Folder, m_Identifier);
    ::unlink(m_Path.c_str());
    return cleared && ::access(m_Path.c_str(), F_OK) != 0;
}

bool KeychainItem::Exists() const
{
    return !m_Path.empty() &&
           (::access(m_Path.c_str(), F_OK) == 0 || SecretStore::Exists(m_Folder, m_Identifier));
}
} // namespace Security
