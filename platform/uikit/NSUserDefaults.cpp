#include "platform/uikit/NSUserDefaults.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "base/FileUtilities.h"
#include "base/Logging.h"
#include "base/PathUtilities.h"
#include "platform/uikit/ShellEnvironment.h"

namespace
{
const char kLanguagesKey[] = "AppleLanguages";
const char kDamagedSuffix[] = ".damaged";

std::mutex g_StandardMutex;
std::unique_ptr<NSUserDefaults> g_Standard;

std::string LanguageTag(const std::string& locale)
{
    std::string tag = locale.substr(0, locale.find_first_of(".@"));
    if (tag.empty() || tag == "C" || tag == "POSIX")
        return std::string();
    for (char& c : tag)
    {
        if (c == '_')
            c = '-';
    }
    return tag;
}

bool WriteAll(int fd, const std::string& text)
{
    size_t written = 0;
    while (written < text.size())
    {
        ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += (size_t)n;
    }
    return true;
}

// Writes beside the target and renames over it, so a crash leaves either the
// old file or the new one, never a half-written one.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error)
{
    const std::string folder = DeleteLastPathNameComponent(path);
    if (!folder.empty() && !CreateDirectoryRecursive(folder))
    {
        error = "cannot create the folder " + folder;
        return false;
    }
    std::string temporary = path + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0)
    {
        error = "cannot create a temporary file beside " + path + ": " + strerror(errno);
        return false;
    }
    bool ok = WriteAll(fd, text) && fsync(fd) == 0;
    int savedErrno = errno;
    if (close(fd) != 0 && ok)
    {
        ok = false;
        savedErrno = errno;
    }
    if (ok && rename(temporary.c_str(), path.c_str()) != 0)
    {
        ok = false;
        savedErrno = errno;
    }
    if (!ok)
    {
        unlink(temporary.c_str());
        error = "cannot write " + path + ": " + strerror(savedErrno);
    }
    return ok;
}
}

std::vector<std::string> SystemPreferredLanguages()
{
    std::vector<std::string> languages;
    if (const char* list = getenv("LANGUAGE"); list && list[0])
    {
        for (const std::string& piece : SplitString(list, strlen(list), ':'))
        {
            std::string tag = LanguageTag(piece);
            if (!tag.empty())
                languages.push_back(tag);
        }
        if (!languages.empty())
            return languages;
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = getenv(variable);
        if (!value || !value[0])
            continue;
        std::string tag = LanguageTag(value);
        if (!tag.empty())
            languages.push_back(tag);
        break;
    }
    return languages;
}

NSUserDefaults::NSUserDefaults(std::string path) : m_Path(std::move(path)), m_Dirty(false), m_KeepDamaged(false)
{
    std::string text;
    if (!IsFileAtPath(m_Path))
        return;
    if (!ReadWholeFile(text, m_Path))
    {
        WarningStringMsg("User defaults file %s cannot be read; starting with empty defaults", m_Path.c_str());
        m_KeepDamaged = true;
        return;
    }
    PlistValue root;
    std::string error;
    if (!ParsePropertyList(text.data(), text.size(), root, error) || !root.Is(PlistValue::kDictionary))
    {
        if (error.empty())
            error = "the top value is not a dictionary";
        WarningStringMsg("User defaults file %s is damaged (%s); starting with empty defaults", m_Path.c_str(),
                         error.c_str());
        m_KeepDamaged = true;
        return;
    }
    m_Values = std::move(*root.AsDictionary());
}

std::string NSUserDefaults::StandardPath()
{
    std::string config = GetXdgBaseFolder("XDG_CONFIG_HOME", ".config");
    if (config.empty())
        return std::string();
    return AppendPathName(AppendPathName(config, kShellApplicationName), "UserDefaults.plist");
}

NSUserDefaults& NSUserDefaults::standardUserDefaults()
{
    std::lock_guard<std::mutex> lock(g_StandardMutex);
    if (!g_Standard)
        g_Standard = std::make_unique<NSUserDefaults>(StandardPath());
    return *g_Standard;
}

void NSUserDefaults::resetStandardUserDefaults()
{
    std::lock_guard<std::mutex> lock(g_StandardMutex);
    if (g_Standard)
        g_Standard->synchronize();
    g_Standard.reset();
}

bool NSUserDefaults::objectForKey(const std::string& key, PlistValue& value) const
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto it = m_Values.find(key);
        if (it != m_Values.end())
        {
            value = it->second;
            return true;
        }
    }
    if (key == kLanguagesKey)
    {
        PlistValue::Array languages;
        for (const std::string& language : SystemPreferredLanguages())
            languages.push_back(PlistValue::String(language));
        value = PlistValue::MakeArray(std::move(languages));
        return true;
    }
    return false;
}

bool NSUserDefaults::hasObjectForKey(const std::string& key) const
{
    PlistValue value;
    return objectForKey(key, value);
}

void NSUserDefaults::setObject(const std::string& key, PlistValue value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Values[key] = std::move(value);
    m_Dirty = true;
}

void NSUserDefaults::setInteger(const std::string& key, int64_t value)
{
    setObject(key, PlistValue::Integer(value));
}

void NSUserDefaults::setString(const std::string& key, const std::string& value)
{
    setObject(key, PlistValue::String(value));
}

void NSUserDefaults::removeObjectForKey(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Values.erase(key) > 0)
        m_Dirty = true;
}

bool NSUserDefaults::synchronize()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Dirty)
        return true;
    if (m_Path.empty())
    {
        ErrorString("User defaults have no file: no home or config folder is known");
        return false;
    }
    std::string error;
    if (m_KeepDamaged)
    {
        // The file that could not be loaded stays for inspection instead of
        // being replaced by the first save.
        const std::string aside = m_Path + kDamagedSuffix;
        if (rename(m_Path.c_str(), aside.c_str()) == 0)
            WarningStringMsg("The damaged user defaults file is kept as %s", aside.c_str());
        else if (errno != ENOENT)
        {
            ErrorStringMsg("Saving user defaults failed: cannot keep the damaged file %s as %s: %s", m_Path.c_str(),
                           aside.c_str(), strerror(errno));
            return false;
        }
        m_KeepDamaged = false;
    }
    if (!WriteFileAtomically(m_Path, WritePropertyList(PlistValue::MakeDictionary(m_Values)), error))
    {
        ErrorStringMsg("Saving user defaults failed: %s", error.c_str());
        return false;
    }
    m_Dirty = false;
    return true;
}
