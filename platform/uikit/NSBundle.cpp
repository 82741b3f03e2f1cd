#include "platform/uikit/NSBundle.h"

#include <memory>

#include "base/FileUtilities.h"
#include "base/Logging.h"
#include "base/PathUtilities.h"
#include "base/SystemFolders.h"

namespace
{
std::unique_ptr<NSBundle> g_MainBundle;
}

NSBundle::NSBundle(std::string path) : m_Path(std::move(path)), m_Info(PlistValue::MakeDictionary())
{
    const std::string infoPath = AppendPathName(m_Path, "Info.plist");
    std::string text;
    if (!IsFileAtPath(infoPath) || !ReadWholeFile(text, infoPath))
        return;
    PlistValue info;
    std::string error;
    if (!ParsePropertyList(text.data(), text.size(), info, error) || !info.Is(PlistValue::kDictionary))
    {
        if (error.empty())
            error = "the top value is not a dictionary";
        WarningStringMsg("Bundle information %s is damaged (%s) and is ignored", infoPath.c_str(), error.c_str());
        return;
    }
    m_Info = std::move(info);
}

NSBundle& NSBundle::mainBundle()
{
    const std::string folder = GetApplicationFolder();
    if (!g_MainBundle || g_MainBundle->bundlePath() != folder)
        g_MainBundle = std::make_unique<NSBundle>(folder);
    return *g_MainBundle;
}

const PlistValue* NSBundle::objectForInfoDictionaryKey(const std::string& key) const
{
    return m_Info.Find(key);
}

std::string NSBundle::bundleIdentifier() const
{
    const PlistValue* value = m_Info.Find("CFBundleIdentifier");
    const std::string* text = value && value->Is(PlistValue::kString) ? value->AsString() : nullptr;
    return text ? *text : std::string();
}

std::string NSBundle::pathForResource(const std::string& name, const std::string& type) const
{
    const std::string path = AppendPathNameExtension(AppendPathName(m_Path, name), type);
    return IsFileAtPath(path) ? path : std::string();
}
