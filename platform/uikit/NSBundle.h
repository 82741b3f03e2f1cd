#pragma once
// A bundle folder and its information dictionary ("Info.plist" in the
// folder, when present). The main bundle is the application folder that the
// shell sets at start-up (the data folder's parent).
#include <string>

#include "platform/uikit/PropertyList.h"

class NSBundle
{
public:
    // Reads "<path>/Info.plist" when it exists; a damaged one is reported and
    // the dictionary stays empty.
    explicit NSBundle(std::string path);

    // The bundle at the engine's application folder; made again when that
    // folder changes. Main thread.
    static NSBundle& mainBundle();

    const std::string& bundlePath() const { return m_Path; }
    const PlistValue& infoDictionary() const { return m_Info; }
    // The entry of the information dictionary, or null.
    const PlistValue* objectForInfoDictionaryKey(const std::string& key) const;
    // "CFBundleIdentifier" when it is a string, else empty text.
    std::string bundleIdentifier() const;
    // "<bundle>/<name>.<type>" when that file exists, else empty text.
    std::string pathForResource(const std::string& name, const std::string& type) const;

private:
    std::string m_Path;
    PlistValue m_Info;
};
