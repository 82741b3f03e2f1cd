// The game's settings and managers:
//   PlayerSettings productName=T companyName=T runInBackground=0|1 gpuSkinning=0|1
//   BuildSettings levels=<level>,... version=T
//   QualitySettings current=N
//   TimeManager fixedDeltaTime=F
//   PreloadData assets=<object>,...
//   ResourceManager resources=<path>[:<object>],...
#include "Runtime/Objects/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "tools/demodata/DemoKindRegistry.h"

namespace demodata
{
namespace
{
FieldResult ApplyPlayerSettingsField(ObjectLine& line, const std::string& key, const std::string& value)
{
    auto& settings = static_cast<PlayerSettings&>(line.object);
    if (key == "productName")
        settings.productName = value;
    else if (key == "companyName")
        settings.companyName = value;
    else if (key == "runInBackground")
        settings.runInBackground = value == "1";
    else if (key == "gpuSkinning")
    {
        // Checked before the assignment, so a text such as "yes" is reported instead of being
        // stored as false.
        if (value != "0" && value != "1")
            return Refuse(line.lineNumber, "gpuSkinning must be 0 or 1, not \"" + value + "\"");
        settings.gpuSkinning = value == "1";
    }
    else
        return Refuse(line.lineNumber, "unknown PlayerSettings field " + key);
    return FieldResult::kApplied;
}

FieldResult ApplyBuildSettingsField(ObjectLine& line, const std::string& key, const std::string& value)
{
    auto& build = static_cast<BuildSettings&>(line.object);
    if (key == "levels")
        build.levels = SplitList(value);
    else if (key == "version")
        build.m_Version = value;
    else
        return Refuse(line.lineNumber, "unknown BuildSettings field " + key);
    return FieldResult::kApplied;
}

FieldResult ApplyQualitySettingsField(ObjectLine& line, const std::string& key, const std::string& value)
{
    if (key != "current")
        return Refuse(line.lineNumber, "unknown QualitySettings field " + key);
    int32_t level = 0;
    if (!ParseWholeNumber(value, level))
        return Refuse(line.lineNumber, "current must be a whole number, not \"" + value + "\"");
    auto& quality = static_cast<QualitySettings&>(line.object);
    // The defaults go in before the level, so the number from the description is what remains
    // whatever SetDefaultValues writes.
    quality.SetDefaultValues();
    quality.SetCurrentLevelField(level);
    return FieldResult::kApplied;
}

FieldResult ApplyTimeManagerField(ObjectLine& line, const std::string& key, const std::string& value)
{
    if (key != "fixedDeltaTime")
        return Refuse(line.lineNumber, "unknown TimeManager field " + key);
    float step = 0.0f;
    // ParseReal runs first, so the comparison only sees a parsed number; 0 and negative steps are
    // refused along with text that is no number.
    if (!ParseReal(value, step) || step <= 0.0f)
        return Refuse(line.lineNumber, "fixedDeltaTime must be a number above 0, not \"" + value + "\"");
    static_cast<TimeManager&>(line.object).SetFixedDeltaTime(step);
    return FieldResult::kApplied;
}

FieldResult ApplyPreloadDataField(ObjectLine& line, const std::string& key, const std::string& value)
{
    if (key != "assets")
        return Refuse(line.lineNumber, "unknown PreloadData field " + key);
    auto* preload = &static_cast<PreloadData&>(line.object);
    // The callback captures the builder and the object's address instead of line, so it does not
    // need the ObjectLine to exist when it runs. The split names are held by value for the same
    // reason.
    Builder& builder = line.builder;
    line.builder.Defer([&builder, preload, names = SplitList(value)]() {
        for (const std::string& name : names)
        {
            auto found = builder.byName.find(name);
            if (found == builder.byName.end())
                return Fail(0, "PreloadData names unknown object " + name);
            // References are appended in the order of the text, and a name given twice is added
            // twice.
            preload->m_Assets.push_back(PPtr<Object>(found->second));
        }
        return true;
    });
    return FieldResult::kApplied;
}

FieldResult ApplyResourceManagerField(ObjectLine& line, const std::string& key, const std::string& value)
{
    if (key != "resources")
        return Refuse(line.lineNumber, "unknown ResourceManager field " + key);
    auto* resources = &static_cast<ResourceManager&>(line.object);
    Builder& builder = line.builder;
    line.builder.Defer([&builder, resources, items = SplitList(value)]() {
        // Collected in a local list and handed over after the loop, so an unknown name leaves the
        // manager's container as it was.
        std::vector<ResourceManager::ContainerEntry> container;
        for (const std::string& item : items)
        {
            // The first colon divides the item: "UI/Panel:panelPrefab" gives the path "UI/Panel"
            // and the object "panelPrefab". Without a colon, "panelPrefab" serves as both.
            const size_t colon = item.find(':');
            const std::string objectName = colon == std::string::npos ? item : item.substr(colon + 1);
            const std::string path = colon == std::string::npos ? item : item.substr(0, colon);
            auto found = builder.byName.find(objectName);
            if (found == builder.byName.end())
                return Fail(0, "ResourceManager names unknown object " + objectName);
            container.push_back(std::make_pair(ResourceManager::LowerCasePath(path), PPtr<Object>(found->second)));
        }
        resources->SetContainer(container);
        return true;
    });
    return FieldResult::kApplied;
}

// Initialising this constant is what performs the registrations; nothing reads it afterwards. The
// && chain stops at the first registration that returns false.
[[maybe_unused]] const bool s_SceneSettingsRegistered = RegisterObjectKind<PlayerSettings>(ApplyPlayerSettingsField) &&
                                           RegisterObjectKind<BuildSettings>(ApplyBuildSettingsField) &&
                                           RegisterObjectKind<QualitySettings>(ApplyQualitySettingsField) &&
                                           RegisterObjectKind<TimeManager>(ApplyTimeManagerField) &&
                                           RegisterObjectKind<PreloadData>(ApplyPreloadDataField) &&
                                           RegisterObjectKind<ResourceManager>(ApplyResourceManagerField);
} // namespace
} // namespace demodata
