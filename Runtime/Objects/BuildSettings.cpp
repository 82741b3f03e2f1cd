/*
 * Turns version text into a number that compares in version order, and answers lookups of levels
 * and class hashes in the build settings. OnAfterLoad derives the runtime level names and the
 * numeric version from the loaded fields, so it has to run again whenever those are reloaded.
 * Failed lookups return an empty string, -1 or 0.
 */
#include "Runtime/Objects/BuildSettings.h"

#include <algorithm>
#include <cctype>

#include "Runtime/Core/Word.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/FormatString.h"
#include "base/PathUtilities.h"

namespace
{
uint32_t ReleaseCode(char letter)
{
    // Codes rise with release order, and 'f' and 'r' rank equal. The cast matters because tolower
    // is undefined for negative char values.
    switch (std::tolower(static_cast<unsigned char>(letter)))
    {
    case 'd': return 2;
    case 'a': return 4;
    case 'b': return 6;
    case 'f': return 8;
    case 'r': return 8;
    case 'p': return 10;
    default: return 0;
    }
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

uint32_t DigitValue(char c)
{
    return IsDigit(c) ? static_cast<uint32_t>(c - '0') : 0;
}
}

uint32_t VersionTextToNumber(const char* text)
{
    if (text == nullptr || text[0] == '\0')
        return 0;
    const char* p = text;
    uint32_t majorTens = 0;
    uint32_t majorUnits = DigitValue(*p++);
    // A second digit moves the first into the tens place, so "10.2.0" starts with the hex digits 1
    // and 0.
    if (*p >= '0' && *p <= '8')
    {
        majorTens = majorUnits;
        majorUnits = DigitValue(*p++);
    }
    uint32_t minor = 0;
    uint32_t patch = 0;
    // Text without a release letter ranks as 'f': "1.6.0" gives 0x01608000, above "1.6.0b3" at
    // 0x01606003.
    uint32_t release = 8;
    uint32_t build[3] = {0, 0, 0};
    if (*p == '.')
    {
        ++p;
        // The terminator is never stepped over, so text ending in a dot stops here with 0.
        if (*p != '\0')
            minor = DigitValue(*p++);
    }
    if (*p == '.')
    {
        ++p;
        if (*p != '\0')
            patch = DigitValue(*p++);
    }
    if (*p != '\0')
    {
        release = ReleaseCode(*p++);
        int digits = 0;
        while (digits < 3 && IsDigit(p[digits]))
            ++digits;
        // One, two or three digits of build number, right-aligned in three decimal places.
        for (int i = 0; i < digits; ++i)
            build[3 - digits + i] = DigitValue(p[i]) % 10;
    }
    // One hex digit per part, most significant first: "3.5.7f12" becomes 0x03578012.
    return (majorTens % 16) << 28 | (majorUnits % 16) << 24 | (minor % 16) << 20 | (patch % 16) << 16 |
           (release % 16) << 12 | build[0] << 8 | build[1] << 4 | build[2];
}

IMPLEMENT_OBJECT_SERIALIZE(BuildSettings)

BuildSettings::BuildSettings(MemoryLabel label, int mode) : GlobalGameManager(label, mode), m_Version("1.6.0")
{
    m_NumericVersion = VersionTextToNumber(m_Version.c_str());
}

void BuildSettings::OnAfterLoad(int)
{
    runtimeLevelNames = levels;
    if (runtimeLevelNames.empty())
    {
        // Both lists gain an entry, so they stay the same length and index 0 exists in each.
        runtimeLevelNames.push_back("mainData");
        levels.push_back(std::string());
    }
    else
    {
        runtimeLevelNames[0] = "mainData";
        // Names lag the index by one because entry 0 is "mainData": three levels give mainData,
        // level0, level1.
        for (size_t i = 1; i < runtimeLevelNames.size(); ++i)
            runtimeLevelNames[i] = FormatString("level%d", static_cast<int>(i) - 1);
    }
    m_NumericVersion = VersionTextToNumber(m_Version.c_str());
}

std::string BuildSettings::GetLevelName(int index) const
{
    if (index < 0 || index >= GetLevelCount())
        return std::string();
    return DeletePathNameExtension(GetLastPathNameComponent(levels[static_cast<size_t>(index)]));
}

std::string BuildSettings::GetRuntimeLevelName(int index) const
{
    if (index < 0 || index >= static_cast<int>(runtimeLevelNames.size()))
        return std::string();
    return runtimeLevelNames[static_cast<size_t>(index)];
}

int BuildSettings::FindLevelIndexByName(const std::string& name) const
{
    for (int i = 0; i < GetLevelCount(); ++i)
    {
        // Case is ignored and the first match wins, so a later level with the same name is not
        // found by name.
        if (CompareCaseInsensitive(GetLevelName(i), name) == 0)
            return i;
    }
    return -1;
}

uint32_t BuildSettings::GetClassHash(int32_t classId) const
{
    const auto& entries = runtimeClassHashes.entries;
    // The binary search needs entries sorted by ascending class id. A stored hash of 0 looks the
    // same as a missing class.
    auto it = std::lower_bound(entries.begin(), entries.end(), classId,
                               [](const std::pair<int32_t, uint32_t>& entry, int32_t id) { return entry.first < id; });
    return it != entries.end() && it->first == classId ? it->second : 0;
}

BuildSettings* GetBuildSettings()
{
    return GetManagerFromTable<BuildSettings>(kBuildSettings);
}

Object* GetBuildSettingsRaw()
{
    return GetManagerFromTable(kBuildSettings);
}
