// The reads and checks every kind of line shares.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Shaders/Shader.h"
#include "base/FileUtilities.h"
#include "base/PathUtilities.h"
#include "tools/demodata/DemoDataBuilder.h"

namespace demodata
{
// Always returns false, so a caller can report and leave with one `return Fail(...)`.
bool Fail(int lineNumber, const std::string& message)
{
    fprintf(stderr, "movra-demodata: line %d: %s\n", lineNumber, message.c_str());
    return false;
}

// Accepts a decimal number only if it uses up the whole text: "12x" and "2147483648" are refused.
// value is left alone on failure.
bool ParseWholeNumber(const std::string& text, int32_t& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old ERANGE would otherwise refuse a
    // good number.
    errno = 0;
    const long number = std::strtol(text.c_str(), &end, 10);
    // The explicit limits matter where long has 64 bits; where it has 32, ERANGE catches the
    // overflow.
    if (*end != 0 || errno == ERANGE || number < INT32_MIN || number > INT32_MAX)
        return false;
    value = static_cast<int32_t>(number);
    return true;
}

// Unlike ParseWholeNumber, this writes value even when it returns false. "1e50" fails by ERANGE,
// and "inf" and "nan" fail by isfinite.
bool ParseReal(const std::string& text, float& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtof(text.c_str(), &end);
    return *end == 0 && errno != ERANGE && std::isfinite(value);
}

// out needs room for count values. A wrong number of parts leaves it untouched, but a bad part
// leaves the ones before it written.
bool ParseReals(const std::string& text, size_t count, float* out)
{
    const std::vector<std::string> parts = SplitList(text);
    if (parts.size() != count)
        return false;
    for (size_t i = 0; i < count; ++i)
        if (!ParseReal(parts[i], out[i]))
            return false;
    return true;
}

std::vector<std::string> SplitList(const std::string& text)
{
    return SplitString(text.data(), text.size(), ',');
}

// Splits at the first colon only and keeps order and duplicates: "a:1;b;c:x:y" gives (a, 1), (b,
// nothing) and (c, x:y).
std::vector<std::pair<std::string, std::string>> SplitEntries(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::stringstream in(text);
    std::string entry;
    while (std::getline(in, entry, ';'))
    {
        const size_t colon = entry.find(':');
        out.emplace_back(entry.substr(0, colon), colon == std::string::npos ? std::string() : entry.substr(colon + 1));
    }
    return out;
}

// When a key is repeated, the last value wins.
std::map<std::string, std::string> SplitSettings(const std::string& text)
{
    std::map<std::string, std::string> out;
    for (auto& [key, value] : SplitEntries(text))
        out[key] = value;
    return out;
}

// Path identifiers are positive and name one object of their file: 0 is the null
// reference, and two objects under one identifier would make the file ambiguous.
bool Place(Builder& builder, Object* object, const std::map<std::string, std::string>& fields, int lineNumber)
{
    // Objects go into the file opened last, so builder.files must not be empty.
    DataFile& file = builder.files.back();
    int32_t pathID = file.nextPathID;
    auto id = fields.find("id");
    // The largest int32_t is excluded because nextPathID becomes pathID + 1 below.
    if (id != fields.end() && (!ParseWholeNumber(id->second, pathID) || pathID <= 0 || pathID == INT32_MAX))
        return Fail(lineNumber, "id must be a whole number from 1 to 2147483646, not \"" + id->second + "\"");
    // The insert both tests the identifier and reserves it.
    if (!file.usedPathIDs.insert(pathID).second)
        return Fail(lineNumber, "id " + std::to_string(pathID) + " is taken in file " + file.name);
    // Stays above every identifier used so far, so automatic ones cannot collide: after id=100 it
    // is 101, and a later id=7 leaves it there.
    file.nextPathID = std::max(file.nextPathID, pathID + 1);
    file.objects.push_back(PlacedObject{object, pathID});
    builder.location[object->GetInstanceID()] = std::make_pair(builder.files.size() - 1, pathID);
    object->SetIsPersistent(true);
    return true;
}

// Looks in recordFolder first and in buildRecordFolder second. If neither has the file, the first
// path is returned, and the caller's error message names that one.
std::string RecordPath(const Builder& builder, const std::string& file)
{
    const std::string path = AppendPathName(builder.recordFolder, file);
    if (builder.buildRecordFolder.empty() || IsFileAtPath(path))
        return path;
    const std::string fallback = AppendPathName(builder.buildRecordFolder, file);
    return IsFileAtPath(fallback) ? fallback : path;
}

// Reads straight into object, so after a failure it may be partly filled and should not be used.
bool ReadObjectRecord(const Builder& builder, Object& object, const std::string& file, const std::string& kind,
                      int lineNumber)
{
    const std::string path = RecordPath(builder, file);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Fail(lineNumber, "cannot read the " + kind + " record " + path);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MemoryCacheReader source(bytes.data(), bytes.size(), path);
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    object.VirtualRead(transfer);
    // Taken before End closes the read. Running past the last byte is what counts as damage.
    const bool inside = !transfer.GetReader().IsOutOfRange();
    transfer.GetReader().End();
    return inside ? true : Fail(lineNumber, "the " + kind + " record " + path + " is damaged");
}

// Prints nothing itself but sets path even on failure, so the caller can name it. Lines are added
// to what the vector holds, and since empty ones are skipped, an index is not a line number in the
// file.
bool ReadRecordLines(const Builder& builder, const std::string& file, std::string& path,
                     std::vector<std::string>& lines)
{
    path = RecordPath(builder, file);
    std::ifstream in(path);
    if (!in)
        return false;
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return true;
}

// Looks only in sourceFolder, without the fallback of RecordPath. The shader's path name is the
// relative one given on the line, not the full path opened.
bool ReadShaderSource(const Builder& builder, Shader& shader, const std::string& file, int lineNumber)
{
    const std::string path = AppendPathName(builder.sourceFolder, file);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Fail(lineNumber, "cannot read the shader text " + path);
    shader.SetScript(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    shader.SetPathName(file);
    return true;
}
} // namespace demodata
