/*
 * Keeps one process-wide set of configuration sections, filled from a text file and changed in
 * memory. Public access goes through a recursive mutex, and lookups return copies, so results stay
 * valid across a reload. A load checks the file's modification time, converts the bytes to UTF-8
 * and rebuilds the sections. Load errors are logged and do not reach the caller.
 */
#include "game/net/ConfigStore.h"

#include <iconv.h>
#include <strings.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/Logging.h"

namespace Game::QNET
{
namespace
{
bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::string Trim(const std::string& s)
{
    size_t begin = s.find_first_not_of(" \t\r\n\f\v");
    if (begin == std::string::npos)
        return std::string();
    size_t end = s.find_last_not_of(" \t\r\n\f\v");
    return s.substr(begin, end - begin + 1);
}

// The file's bytes as UTF-8.
std::string ToUtf8(const std::string& bytes, const std::string& encoding)
{
    if (strcasecmp(encoding.c_str(), "UTF-8") == 0 || strcasecmp(encoding.c_str(), "utf8") == 0)
        return bytes;
    iconv_t cd = iconv_open("UTF-8", encoding.c_str());
    if (cd == iconv_t(-1))
        throw std::runtime_error("unknown text encoding " + encoding);
    // A UTF-8 character takes at most four bytes, hence four for each input byte plus some slack.
    // The unused tail is cut off after the conversion.
    std::string out(bytes.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == size_t(-1))
        throw std::runtime_error("the file is not valid " + encoding);
    out.resize(out.size() - outLeft);
    return out;
}
} // namespace

ConfigStore& ConfigStore::Instance()
{
    // Created on first use and never deleted, so it remains usable while other static objects are
    // destroyed.
    static ConfigStore* instance = new ConfigStore();
    return *instance;
}

ConfigStore& ConfigStore::GetInstance(const std::string& path, const std::string& encodingName)
{
    ConfigStore& store = Instance();
    std::lock_guard<std::recursive_mutex> hold(store.m_Lock);
    // Set before the reload, which already converts with it.
    if (!encodingName.empty())
        store.m_EncodingName = encodingName;
    struct stat st;
    // If the path is not a regular file, the store keeps its former file and sections.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    {
        store.m_File = path;
        store.ReloadLocked();
    }
    return store;
}

std::string ConfigStore::Find(const std::string& section, const std::string& key)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    auto s = m_Sections.find(section);
    if (s == m_Sections.end())
        return std::string();
    auto k = s->second.find(key);
    return k == s->second.end() ? std::string() : k->second;
}

void ConfigStore::Put(const std::string& section, const std::string& key, const std::string& value)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    // Creates a missing section. The value lives only in memory and is lost when the next parse
    // clears the sections.
    m_Sections[section][key] = value;
}

void ConfigStore::Reload()
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    ReloadLocked();
}

size_t ConfigStore::SectionCount()
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    return m_Sections.size();
}

int32_t ConfigStore::LoadCount()
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    return m_LoadCount;
}

// The caller must hold m_Lock. After a parse the loop checks the time again, so a normal load
// takes two passes: one that reads and one that finds the time unchanged and returns.
void ConfigStore::ReloadLocked()
{
    if (!m_File)
        return;
    try
    {
        // Bounded: a file that keeps changing while it is read is given a few tries.
        for (int attempt = 0; attempt < 8; ++attempt)
        {
            struct stat st;
            if (::stat(m_File->c_str(), &st) != 0)
                throw std::runtime_error("the file cannot be read");
            if (SameTime(st.st_mtim, m_LastWrite))
                return;
            // Recorded before reading, so that a write during the read shows up as a new time in
            // the next pass.
            m_LastWrite = st.st_mtim;
            std::ifstream in(*m_File, std::ios::binary);
            if (!in)
                throw std::runtime_error("the file cannot be opened");
            std::ostringstream all;
            all << in.rdbuf();
            ++m_LoadCount;
            // The conversion runs before Parse clears anything, so a failed conversion leaves the
            // old sections in place. A failed parse keeps only the sections completed before the
            // bad line.
            Parse(ToUtf8(all.str(), m_EncodingName));
        }
    }
    catch (const std::exception& e)
    {
        ConsolePrintf("ConfigStore.Reload: %s\n", e.what());
    }
}

void ConfigStore::Parse(const std::string& text)
{
    // Keys collect in current and are stored when the next header or the end of the text is
    // reached. A repeated header therefore replaces the earlier section instead of adding to it.
    m_Sections.clear();
    std::map<std::string, std::string> current;
    std::optional<std::string> name;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line))
    {
        ++lineNumber;
        // Also removes the carriage return that getline leaves on CRLF lines.
        line = Trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line[0] == '[')
        {
            size_t close = line.find(']');
            if (close == std::string::npos)
                throw std::runtime_error("line " + std::to_string(lineNumber) + ": section header without ']'");
            if (name)
            {
                m_Sections[*name] = std::move(current);
                // A moved-from map has unspecified content, so it is emptied explicitly for the
                // next section.
                current.clear();
            }
            name = Trim(line.substr(1, close - 1));
            continue;
        }
        // The first separator splits the line, so a value may contain more of them: "a = b:c"
        // gives key a and value b:c.
        size_t separator = line.find_first_of("=:");
        if (separator == std::string::npos)
            throw std::runtime_error("line " + std::to_string(lineNumber) + ": no '=' or ':' in a key line");
        current[Trim(line.substr(0, separator))] = Trim(line.substr(separator + 1));
    }
    if (name)
        m_Sections[*name] = std::move(current);
}
} // namespace Game::QNET
