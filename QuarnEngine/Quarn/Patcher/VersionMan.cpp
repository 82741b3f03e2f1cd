#include "QuarnEngine/Quarn/Patcher/VersionMan.h"

#include <cstring>

#include "QuarnEngine/Quarn/Patcher/PatcherText.h"

namespace PatcherSpace
{
bool VersionEqual(const VersionTriple& a, const VersionTriple& b)
{
    return a.major == b.major && a.minor == b.minor && a.build == b.build;
}
bool VersionLess(const VersionTriple& a, const VersionTriple& b)
{
    if (a.major != b.major)
        return a.major < b.major;
    if (a.minor != b.minor)
        return a.minor < b.minor;
    return a.build < b.build;
}
bool VersionGreater(const VersionTriple& a, const VersionTriple& b) { return VersionLess(b, a); }
bool VersionGreaterOrEqual(const VersionTriple& a, const VersionTriple& b) { return !VersionLess(a, b); }
bool VersionValid(const VersionTriple& v) { return v.major >= 0 && v.minor >= 0 && v.build >= 0; }

static int64_t ListedSize(int32_t listed) { return static_cast<int64_t>(listed) * 1000 + 500; }

VersionMan::VersionMan() { Reset(); }
VersionMan::~VersionMan() = default;

void VersionMan::Reset()
{
    m_Project.clear();
    m_Latest = kNoVersion;
    m_Base = kNoVersion;
    m_Loaded = false;
    m_PatcherNumber = -1;
    m_VersionPairs.clear();
    m_PatcherEntries.clear();
    m_PreviewEnabled = false;
    m_PreviewId = "none";
    m_PreviewSize = 0;
}

// A token read with "%256s" that filled all 256 bytes was longer than a field holds.
static bool TokenFits(const char* token) { return std::strlen(token) <= kMaxVersionToken; }

bool VersionMan::Load(FILE* stream, bool previewEnabled, std::string* error)
{
    Reset();
    m_PreviewEnabled = previewEnabled;
    if (!stream)
    {
        if (error)
            *error = "fStream == NULL";
        return false;
    }
    char line[512];
    char token[kMaxVersionToken + 2];
    if (!std::fgets(line, sizeof(line), stream))
    {
        if (error)
            *error = "Fail to get first line";
        return false;
    }
    VersionTriple latest, base;
    if (std::sscanf(line, "Version:%d.%d.%d/%d.%d.%d", &latest.major, &latest.minor, &latest.build, &base.major,
                    &base.minor, &base.build) != 6)
    {
        if (error)
            *error = "Fail to read first line";
        return false;
    }
    m_Latest = latest;
    m_Base = base;
    if (!std::fgets(line, sizeof(line), stream) || std::sscanf(line, "Project: %256s", token) != 1 ||
        !TokenFits(token))
        return false;
    m_Project = token;
    if (!std::fgets(line, sizeof(line), stream))
        return false;
    if (std::sscanf(line, "Patcher: %d", &m_PatcherNumber) != 1)
        m_PatcherNumber = 0;
    while (std::fgets(line, sizeof(line), stream))
    {
        if (std::strncmp(line, "patcher", 7) == 0)
        {
            auto entry = std::make_unique<PatcherEntry>();
            if (std::sscanf(line, "patcher-%d-%d %256s", &entry->first, &entry->second, token) == 3 && TokenFits(token))
            {
                entry->name = token;
                m_PatcherEntries.push_back(std::move(entry));
            }
        }
        else if (std::strncmp(line, "preview", 7) == 0)
        {
            int32_t size = 0;
            if (std::sscanf(line, "preview %256s %d", token, &size) == 2 && TokenFits(token))
            {
                m_PreviewId = token;
                m_PreviewSize = ListedSize(size);
            }
        }
        else
        {
            VERSION_PAIR pair;
            int32_t size = 0;
            if (std::sscanf(line, "%d.%d.%d-%d.%d.%d %256s %d", &pair.VerFrom.major, &pair.VerFrom.minor,
                            &pair.VerFrom.build, &pair.VerTo.major, &pair.VerTo.minor, &pair.VerTo.build, token,
                            &size) == 8 &&
                TokenFits(token))
            {
                pair.Md5 = token;
                pair.Size = ListedSize(size);
                m_VersionPairs.push_back(std::make_unique<VERSION_PAIR>(pair));
            }
        }
    }
    m_Loaded = true;
    return true;
}

bool VersionMan::LoadFile(const std::wstring& path, bool previewEnabled, std::string* error)
{
    FILE* fp = WFopen(path, L"r");
    if (!fp)
    {
        if (error)
            *error = "Fail to open versionFile";
        return false;
    }
    bool ok = Load(fp, previewEnabled, error);
    std::fclose(fp);
    return ok;
}

bool VersionMan::PreviewDiffers(const std::string& installed) const
{
    return m_PreviewEnabled && m_PreviewId != "none" && m_PreviewId != installed;
}

const VERSION_PAIR* VersionMan::FindVersionPair(const VersionTriple& x) const
{
    if (m_VersionPairs.empty() || VersionEqual(x, m_Latest) || VersionLess(x, m_Base) || VersionGreater(x, m_Latest))
        return nullptr;
    VersionTriple start;
    bool exact = false, below = false;
    for (const auto& p : m_VersionPairs)
    {
        if (VersionEqual(p->VerFrom, x))
            exact = true;
        else if (VersionLess(p->VerFrom, x) && (!below || VersionGreater(p->VerFrom, start)))
        {
            start = p->VerFrom;
            below = true;
        }
    }
    if (exact)
        start = x;
    else if (!below)
        return nullptr;
    const VERSION_PAIR* best = nullptr;
    for (const auto& p : m_VersionPairs)
        if (VersionEqual(p->VerFrom, start) && (!best || VersionGreater(p->VerTo, best->VerTo)))
            best = p.get();
    if (best && VersionLess(x, best->VerTo))
        return best;
    return nullptr;
}

uint64_t VersionMan::CalcDownloadSize(const VersionTriple& x, const VersionTriple& target,
                                      const std::string& installedPreview) const
{
    uint64_t sum = 0;
    if (VersionLess(x, target))
    {
        const VERSION_PAIR* pair = FindVersionPair(x);
        if (!pair)
            return kNoPack;
        sum += static_cast<uint64_t>(pair->Size);
        while (VersionLess(pair->VerTo, target))
        {
            pair = FindVersionPair(pair->VerTo);
            if (!pair)
                break;
            sum += static_cast<uint64_t>(pair->Size);
        }
    }
    if (PreviewDiffers(installedPreview))
        sum += static_cast<uint64_t>(m_PreviewSize);
    return sum;
}

uint64_t VersionMan::CalcDownloadSizeToLatest(const VersionTriple& from, const std::string& installedPreview) const
{
    return CalcDownloadSize(from, m_Latest, installedPreview);
}

bool VersionMan::NeedUpdate(const VersionTriple& v, const std::string& installedPreview) const
{
    return VersionLess(v, m_Latest) || PreviewDiffers(installedPreview);
}

bool VersionMan::CanUpdateFrom(const VersionTriple& v) const { return !VersionLess(v, m_Base); }

bool VersionMan::CountUpdatePacks(const VersionTriple& x, const std::string& installedPreview, uint64_t& count,
                                  uint64_t& total) const
{
    count = 0;
    total = 0;
    if (PreviewDiffers(installedPreview))
    {
        count = 1;
        total = static_cast<uint64_t>(m_PreviewSize);
    }
    VersionTriple v = x;
    for (;;)
    {
        if (!VersionLess(v, m_Latest))
            return true;
        const VERSION_PAIR* pair = FindVersionPair(v);
        if (!pair)
            return false;
        ++count;
        total += static_cast<uint64_t>(pair->Size);
        v = pair->VerTo;
    }
}

PACK_INFO VersionMan::GetNextPack(const VersionTriple& x, const std::string& installedPreview) const
{
    PACK_INFO info;
    if (PreviewDiffers(installedPreview))
    {
        info.type = PACK_PREVIEW;
        info.previewId = m_PreviewId;
        info.size = m_PreviewSize;
        return info;
    }
    if (const VERSION_PAIR* pair = FindVersionPair(x))
    {
        info.type = PACK_PAIR;
        info.pair = pair;
    }
    return info;
}
} // namespace PatcherSpace
