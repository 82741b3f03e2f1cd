#pragma once
// How the application was installed, its version and bundle identifier, and
// whether the device was modified: the answers the analytics package asks
// for, read from the bundle and its embedded provisioning profile
// ("embedded.mobileprovision"). Text results are new NUL-terminated copies
// from malloc that the caller frees.
#include <optional>
#include <string>

#include "platform/uikit/PropertyList.h"

class MovraEngineCloudUtil
{
public:
    // A malloc copy of the text; the empty text for none.
    static char* makeStringCopy(const std::string* text);
    static std::optional<std::string> createNSString(const char* text);
};

class MovraEngineCloudMobileProvisionUtil
{
public:
    static std::optional<std::string> getMobileProvisionFilePath();
    // The file's bytes, each read as one Latin-1 character.
    static std::optional<std::string> getMobileProvisionAllContent();
    static std::optional<std::string> getMobileProvisionPlistContent();
    // The parsed profile dictionary, parsed once per process; null when there
    // is none or it could not be read (that is remembered too).
    static const PlistValue* getMobileProvision();

    // The property-list text inside a profile's text: from "<plist" (which
    // must not be the first character after leading white space) up to
    // "</plist>", which is appended again.
    static std::optional<std::string> ExtractPlistText(const std::string& text);
    // The install mode of a parsed profile, or null without one.
    static const char* InstallModeForProfile(const PlistValue* profile);
};

// "store", "adhoc", "enterprise" or "dev_release"; null without a readable profile.
char* MovraCloudGetInstallMode();
// The bundle version, else the short version string; null when neither exists.
char* MovraCloudGetAppVersion();
// The main bundle's identifier, empty text when it has none.
char* MovraCloudGetBundleIdentifier();
// False here: the paths the test looks at are ordinary parts of a Linux system.
bool MovraCloudIsDeviceModified();
// The test itself: the package manager's folder exists, or the shell can be read.
bool IsDeviceModifiedAt(const char* packageFolder, const char* shellPath);
