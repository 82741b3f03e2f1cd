/*
 * Finds the provisioning profile in the bundle, cuts the property list out of the bytes around it,
 * parses it and derives the install mode from its keys. A failure at any of these steps ends as a
 * null profile and so a null mode. Version and identifier come straight from the main bundle
 * instead. The MovraCloud text functions hand their results out through makeStringCopy, so the
 * caller owns them.
 */
#include "Runtime/Platform/MovraEngineCloudUtil.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/FileUtilities.h"
#include "platform/uikit/NSBundle.h"

namespace
{
const char kPlistStart[] = "<plist";
const char kPlistEnd[] = "</plist>";

std::once_flag g_ProfileOnce;
std::optional<PlistValue> g_Profile;

// A value of another type is treated like a missing key. The pointer is borrowed from the bundle's
// dictionary and must not be freed.
const std::string* InfoString(const char* key)
{
    const PlistValue* value = NSBundle::mainBundle().objectForInfoDictionaryKey(key);
    return value && value->Is(PlistValue::kString) ? value->AsString() : nullptr;
}

bool IsTrue(const PlistValue* value)
{
    return value && value->AsBoolean() && *value->AsBoolean();
}
}

// The extra byte means that even null or empty text gets a real allocation, so a null result means
// malloc failed.
char* MovraEngineCloudUtil::makeStringCopy(const std::string* text)
{
    const size_t length = text ? text->size() : 0;
    char* copy = (char*)malloc(length + 1);
    if (!copy)
        return nullptr;
    if (length > 0)
        memcpy(copy, text->data(), length);
    copy[length] = 0;
    return copy;
}

std::optional<std::string> MovraEngineCloudUtil::createNSString(const char* text)
{
    if (!text)
        return std::nullopt;
    return std::string(text);
}

std::optional<std::string> MovraEngineCloudMobileProvisionUtil::getMobileProvisionFilePath()
{
    std::string path = NSBundle::mainBundle().pathForResource("embedded", "mobileprovision");
    if (path.empty())
        return std::nullopt;
    return path;
}

std::optional<std::string> MovraEngineCloudMobileProvisionUtil::getMobileProvisionAllContent()
{
    std::optional<std::string> path = getMobileProvisionFilePath();
    std::string bytes;
    // The path is tested first, because dereferencing an empty optional is undefined.
    if (!path || !ReadWholeFile(bytes, *path))
        return std::nullopt;
    // Latin-1 maps every byte to one character, so the bytes are the text.
    return bytes;
}

std::optional<std::string> MovraEngineCloudMobileProvisionUtil::getMobileProvisionPlistContent()
{
    std::optional<std::string> text = getMobileProvisionAllContent();
    if (!text)
        return std::nullopt;
    return ExtractPlistText(*text);
}

std::optional<std::string> MovraEngineCloudMobileProvisionUtil::ExtractPlistText(const std::string& text)
{
    // Scanning skips leading white space and must pass over something before "<plist".
    size_t position = text.find_first_not_of(" \t\r\n");
    if (position == std::string::npos)
        return std::nullopt;
    const size_t start = text.find(kPlistStart, position);
    // With two bytes ahead of the opening marker, position is 0 and start is 2, and the text is
    // accepted. With nothing but white space ahead, both are equal and the result is none.
    if (start == std::string::npos || start == position)
        return std::nullopt;
    // The second scan collects up to "</plist>", or to the end when it is missing.
    size_t end = text.find(kPlistEnd, start);
    if (end == std::string::npos)
        end = text.size();
    // The substring stops before the closing marker, so it is added back here, which also closes a
    // list that was cut short.
    return text.substr(start, end - start) + kPlistEnd;
}

const PlistValue* MovraEngineCloudMobileProvisionUtil::getMobileProvision()
{
    // An early return still completes the once call, so a missing or unreadable profile is not
    // tried again.
    std::call_once(g_ProfileOnce, [] {
        std::optional<std::string> text = getMobileProvisionPlistContent();
        if (!text)
            return;
        PlistValue profile;
        std::string error;
        // g_Profile is filled just for a parsed dictionary and never reassigned afterwards, so the
        // returned pointer stays valid for later callers.
        if (ParsePropertyList(text->data(), text->size(), profile, error) && profile.Is(PlistValue::kDictionary))
            g_Profile = std::move(profile);
    });
    return g_Profile ? &*g_Profile : nullptr;
}

// The order of the tests decides the answer: the all-devices flag wins over a device list. With
// one listed device, a true "get-task-allow" gives "dev_release" and a false or missing one
// "adhoc"; an empty or missing list gives "store".
const char* MovraEngineCloudMobileProvisionUtil::InstallModeForProfile(const PlistValue* profile)
{
    if (!profile || !profile->AsDictionary())
        return nullptr;
    if (profile->AsDictionary()->empty())
        return "store";
    if (IsTrue(profile->Find("ProvisionsAllDevices")))
        return "enterprise";
    const PlistValue* devices = profile->Find("ProvisionedDevices");
    if (devices && devices->AsArray() && !devices->AsArray()->empty())
    {
        const PlistValue* entitlements = profile->Find("Entitlements");
        return IsTrue(entitlements ? entitlements->Find("get-task-allow") : nullptr) ? "dev_release" : "adhoc";
    }
    return "store";
}

char* MovraCloudGetInstallMode()
{
    const char* mode =
        MovraEngineCloudMobileProvisionUtil::InstallModeForProfile(MovraEngineCloudMobileProvisionUtil::getMobileProvision());
    if (!mode)
        return nullptr;
    // The mode is a string literal, which the caller could not free, so it goes out as a malloc
    // copy.
    const std::string text = mode;
    return MovraEngineCloudUtil::makeStringCopy(&text);
}

char* MovraCloudGetAppVersion()
{
    const std::string* version = InfoString("CFBundleVersion");
    if (!version)
        version = InfoString("CFBundleShortVersionString");
    return version ? MovraEngineCloudUtil::makeStringCopy(version) : nullptr;
}

char* MovraCloudGetBundleIdentifier()
{
    const std::string identifier = NSBundle::mainBundle().bundleIdentifier();
    return MovraEngineCloudUtil::makeStringCopy(&identifier);
}

bool MovraCloudIsDeviceModified()
{
    return false;
}

// Either test is enough, and a null argument skips its own test. The file is opened just to learn
// whether it can be read, then closed at once.
bool IsDeviceModifiedAt(const char* packageFolder, const char* shellPath)
{
    if (packageFolder && IsDirectoryAtPath(packageFolder))
        return true;
    if (!shellPath)
        return false;
    FILE* file = fopen(shellPath, "r");
    if (!file)
        return false;
    fclose(file);
    return true;
}
