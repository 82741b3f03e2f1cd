/*
 * Turns a pack description into a 7z archive, and also produces the records, path fields, digests
 * and version text that go with it. WritePack drives the pack path: BuildList writes the text
 * list, each file becomes a record, and Write7z stores the results in order. The list and the
 * archive are computed separately from the same files, so they agree only while both use the same
 * record and path encoding. Nothing is shared between calls except constant tables.
 */
#include "tools/patchpack/PatchPackWriter.h"

#include <archive.h>
#include <archive_entry.h>
#include <cstring>
#include <zlib.h>

#include "QuarnEngine/Quarn/Codec/Md5.h"

namespace PatchPack
{
// The 8-byte header holds the magic and then the uncompressed length, both in the machine's byte
// order. No flag marks a stored body: a record of exactly 8 + length bytes is stored, since a
// compressed one is kept only when shorter.
std::vector<uint8_t> MakeRecord(const std::vector<uint8_t>& bytes, bool compress)
{
    std::vector<uint8_t> out(8);
    uint32_t magic = 0x005AAF58, size = static_cast<uint32_t>(bytes.size());
    std::memcpy(out.data(), &magic, 4);
    std::memcpy(out.data() + 4, &size, 4);
    if (compress && !bytes.empty())
    {
        // compressBound covers the worst case, so the buffer cannot be too small; compress2 then
        // overwrites cap with the length actually used.
        uLongf cap = compressBound(static_cast<uLong>(bytes.size()));
        std::vector<uint8_t> z(cap);
        if (compress2(z.data(), &cap, bytes.data(), static_cast<uLong>(bytes.size()), 9) == Z_OK &&
            cap < bytes.size())
        {
            out.insert(out.end(), z.begin(), z.begin() + static_cast<long>(cap));
            return out;
        }
    }
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// Base64 with '-' in place of '/', so an encoded segment can never contain the path separator.
// "lua" gives "bHVh"; "ui" leaves two bytes over and gives "dWk=".
static std::string Base64Alt(const std::string& s)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-";
    std::string out;
    size_t i = 0;
    for (; i + 2 < s.size(); i += 3)
    {
        uint32_t v = (uint8_t(s[i]) << 16) | (uint8_t(s[i + 1]) << 8) | uint8_t(s[i + 2]);
        for (int k = 3; k >= 0; --k)
            out += kAlphabet[(v >> (6 * k)) & 63];
    }
    size_t rest = s.size() - i;
    if (rest)
    {
        uint32_t v = uint8_t(s[i]) << 16;
        if (rest == 2)
            v |= uint8_t(s[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string EncodeListPath(const std::string& relPath)
{
    std::string out;
    size_t start = 0;
    // The <= lets an empty last segment through: "a/" becomes "/YQ==/" and an empty path becomes
    // "/".
    while (start <= relPath.size())
    {
        size_t slash = relPath.find('/', start);
        std::string seg = relPath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        out += "/" + Base64Alt(seg);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return out;
}

std::string Md5Text(const std::vector<uint8_t>& bytes)
{
    uint8_t d[16];
    QNET::Codec::Md5Digest(bytes.data(), bytes.size(), d);
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : d)
    {
        s += kHex[b >> 4];
        s += kHex[b & 15];
    }
    return s;
}

std::string PairHeader(const std::string& from, const std::string& to, const std::string& project)
{
    return "# " + from + " " + to + " " + project + " 0";
}

std::string BuildList(const PackSpec& spec)
{
    std::string list = spec.header + "\n";
    for (const std::string& r : spec.removes)
        list += "- " + EncodeListPath(r) + "\n";
    // The digest covers the whole record, header included, not the file's plain content. WritePack
    // must build its records with the same compress setting or the digests stop matching.
    for (const PackFile& f : spec.files)
        list += "+" + Md5Text(MakeRecord(std::vector<uint8_t>(f.bytes.begin(), f.bytes.end()))) + " " + EncodeListPath(f.path) + "\n";
    for (const std::string& l : spec.extraListLines)
        list += l + "\n";
    if (spec.signatureMarker)
        list += "-----BEGIN VANTREL SIGNATURE-----\nnot read\n";
    return list;
}

bool Write7z(const std::string& path, const std::vector<RawEntry>& entries, bool solid, std::string* error)
{
    struct archive* a = archive_write_new();
    archive_write_set_format_7zip(a);
    archive_write_set_format_option(a, "7zip", "compression", "lzma2");
    // The later setting replaces lzma2 with deflate; the flag changes nothing else here.
    if (!solid)
        archive_write_set_format_option(a, "7zip", "compression", "deflate");
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK)
    {
        // The message belongs to the archive handle, so it is copied before the handle is freed.
        if (error)
            *error = archive_error_string(a) ? archive_error_string(a) : "cannot open";
        archive_write_free(a);
        return false;
    }
    bool ok = true;
    for (const RawEntry& e : entries)
    {
        struct archive_entry* ae = archive_entry_new();
        archive_entry_set_pathname_utf8(ae, e.name.c_str());
        archive_entry_set_filetype(ae, e.directory ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(ae, e.directory ? 0755 : 0644);
        archive_entry_set_size(ae, e.directory ? 0 : static_cast<la_int64_t>(e.bytes.size()));
        // A fixed time keeps the clock out of the archive's entries.
        archive_entry_set_mtime(ae, 1700000000, 0);
        if (archive_write_header(a, ae) != ARCHIVE_OK)
            ok = false;
        else if (!e.directory && !e.bytes.empty() &&
                 archive_write_data(a, e.bytes.data(), e.bytes.size()) != static_cast<la_ssize_t>(e.bytes.size()))
            ok = false;
        archive_entry_free(ae);
        if (!ok)
            break;
    }
    if (!ok && error)
        *error = archive_error_string(a) ? archive_error_string(a) : "write failed";
    // Closing writes out what the 7z format still holds back, so its result counts as much as the
    // writes before it.
    if (archive_write_close(a) != ARCHIVE_OK)
        ok = false;
    archive_write_free(a);
    return ok;
}

bool WritePack(const std::string& path, const PackSpec& spec, std::string* error)
{
    std::vector<RawEntry> entries;
    if (spec.withList)
    {
        std::string list = BuildList(spec);
        entries.push_back({spec.folder + "/inc", std::vector<uint8_t>(list.begin(), list.end()), false});
    }
    for (const PackFile& f : spec.files)
    {
        std::string field = EncodeListPath(f.path);
        // The field's leading slash is dropped because the prefix already ends in one: "lua/ui" in
        // folder "pack" is stored as "pack/vantrel/bHVh/dWk=".
        entries.push_back({spec.folder + "/vantrel/" + field.substr(1),
                           MakeRecord(std::vector<uint8_t>(f.bytes.begin(), f.bytes.end())), false});
    }
    // Extra entries keep their names and bytes as given and get no list line of their own.
    entries.insert(entries.end(), spec.extraEntries.begin(), spec.extraEntries.end());
    return Write7z(path, entries, spec.solid, error);
}

std::string VersionListText(const std::string& latest, const std::string& base, const std::string& project,
                            const std::vector<ListedPair>& pairs, const std::string& previewId,
                            int32_t previewSizeK)
{
    std::string s = "Version:" + latest + "/" + base + "\nProject: " + project + "\nPatcher: 1\n";
    for (const ListedPair& p : pairs)
        s += p.from + "-" + p.to + " " + p.md5 + " " + std::to_string(p.sizeK) + "\n";
    if (!previewId.empty())
        s += "preview " + previewId + " " + std::to_string(previewSizeK) + "\n";
    return s;
}
} // namespace PatchPack
