// Avatars:
//   Avatar name=N record=<file>    an avatar record written by movra-anim avatar build, relative to
//                                  the folder that holds the output Data folder
#include "Runtime/Animator/Avatar.h"
#include "tools/demodata/DemoKindRegistry.h"

namespace demodata
{
namespace
{
FieldResult ApplyAvatarField(ObjectLine& line, const std::string& key, const std::string& value)
{
    if (key != "record")
        return Refuse(line.lineNumber, "unknown Avatar field " + key);
    auto& avatar = static_cast<Avatar&>(line.object);
    if (!ReadObjectRecord(line.builder, avatar, value, "avatar", line.lineNumber))
        return FieldResult::kFailed;
    // A record whose constant fails its checks loads without one: not an avatar to ship.
    if (avatar.GetAvatarConstant() == nullptr)
        return Refuse(line.lineNumber, "the avatar record " + value + " holds no sound avatar");
    auto name = line.fields.find("name");
    if (name != line.fields.end())
        avatar.SetName(name->second.c_str());
    return FieldResult::kApplied;
}

[[maybe_unused]] const bool s_AvatarsRegistered = RegisterObjectKind<Avatar>(ApplyAvatarField);
} // namespace
} // namespace demodata
