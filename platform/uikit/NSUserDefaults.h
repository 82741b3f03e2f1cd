#pragma once
// The application's user defaults: typed values by key, kept in a property-list
// file under the user's config folder ($XDG_CONFIG_HOME/movra/UserDefaults.plist)
// and rewritten atomically (a temporary file renamed over the old one) when
// synchronised. Keys the application never set fall back to the system's
// values: "AppleLanguages" lists the user's languages from the locale
// environment. Safe from any thread.
#include <mutex>
#include <string>
#include <vector>

#include "platform/uikit/PropertyList.h"

class NSUserDefaults
{
public:
    // Loads the file when it exists; a damaged or unreadable file is reported,
    // the defaults start empty, and the first write keeps the bad file beside
    // the new one with the suffix ".damaged".
    explicit NSUserDefaults(std::string path);

    // The process's defaults at StandardPath(), made on first use.
    static NSUserDefaults& standardUserDefaults();
    // Synchronises and drops the standard defaults; the next use reads the file again.
    static void resetStandardUserDefaults();
    static std::string StandardPath();

    // A copy of the value, or false when the key has none.
    bool objectForKey(const std::string& key, PlistValue& value) const;
    bool hasObjectForKey(const std::string& key) const;
    void setObject(const std::string& key, PlistValue value);
    void setInteger(const std::string& key, int64_t value);
    void setString(const std::string& key, const std::string& value);
    void removeObjectForKey(const std::string& key);

    // Writes the values when they changed since the last write. False, after
    // reporting why, when the file cannot be written; the old file is intact.
    bool synchronize();

    const std::string& GetPath() const { return m_Path; }

private:
    std::string m_Path;
    mutable std::mutex m_Mutex;
    PlistValue::Dictionary m_Values;
    bool m_Dirty;
    bool m_KeepDamaged;
};

// The user's preferred languages, best first, as language tags ("zh-CN",
// "en"), from LANGUAGE, LC_ALL, LC_MESSAGES and LANG; "C" and "POSIX" name none.
std::vector<std::string> SystemPreferredLanguages();
