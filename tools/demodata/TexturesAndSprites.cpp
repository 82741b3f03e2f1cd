// Textures, sprites and the sprite renderer:
//   Texture2D|Cubemap name=N record=<file>     a record written by movra-texture, relative to
//                                              the folder that holds the output Data folder
//   Sprite name=N record=<file> texture=<Texture2D object>   a record of movra-texture sprite
//   gameobject ... [sprite="sprite:<Sprite object>;color:r,g,b,a;order:N"]
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "tools/demodata/DemoKindRegistry.h"

namespace demodata
{
namespace
{
// Fills textures and sprites from record files and hooks sprites up to textures and renderers.
// Each handler receives one key of a description line, or one game object line, and applies what
// it can at once. Links to other objects by name go through Builder::Defer, so the target may be
// placed by a later line. The registration at the end ties the handlers to their kinds and to the
// sprite= field.
FieldResult ApplyTextureField(ObjectLine& line, const std::string& key, const std::string& value)
{
    if (key != "record")
        return Refuse(line.lineNumber, "unknown texture field " + key);
    auto& texture = static_cast<Texture&>(line.object);
    if (!ReadObjectRecord(line.builder, texture, value, "texture", line.lineNumber))
        return FieldResult::kFailed;
    // A record can be read successfully and still carry no pixels; a width or height of 0 is
    // refused here.
    if (texture.GetDataWidth() <= 0 || texture.GetDataHeight() <= 0)
        return Refuse(line.lineNumber, "the texture record " + value + " holds no image");
    // Set after the record is read, so the name on the line wins over whatever the read left in
    // the object.
    auto name = line.fields.find("name");
    if (name != line.fields.end())
        texture.SetName(name->second.c_str());
    return FieldResult::kApplied;
}

// Handles one key per call. The texture link is made in a deferred step, so reading the record
// cannot overwrite it, whichever key comes first.
FieldResult ApplySpriteField(ObjectLine& line, const std::string& key, const std::string& value)
{
    auto* sprite = &static_cast<Sprite&>(line.object);
    if (key == "record")
    {
        if (!ReadObjectRecord(line.builder, *sprite, value, "sprite", line.lineNumber))
            return FieldResult::kFailed;
        auto name = line.fields.find("name");
        if (name != line.fields.end())
            sprite->SetName(name->second.c_str());
    }
    else if (key == "texture")
    {
        Builder& builder = line.builder;
        // Captures the sprite's address and a copy of the texture name, since the line is not kept
        // for the deferred step.
        builder.Defer([&builder, sprite, value]() {
            Texture2D* texture = FindNamed<Texture2D>(builder, value);
            if (texture == nullptr)
                return Fail(0, sprite->GetName() + std::string(": unknown sprite texture ") + value);
            sprite->GetRenderData().texture = PPtr<Texture2D>(texture->GetInstanceID());
            return true;
        });
    }
    else
        return Refuse(line.lineNumber, "unknown Sprite field " + key);
    return FieldResult::kApplied;
}

// The sprite is looked up once every file is read; order is the sorting order.
bool ApplySpriteRenderer(GameObjectLine& line)
{
    GameObject* gameObject = &line.gameObject;
    auto* renderer = dynamic_cast<SpriteRenderer*>(gameObject->FindComponentExact(SpriteRenderer::kClassId));
    if (renderer == nullptr)
        return Fail(line.lineNumber, "sprite= needs a SpriteRenderer component");
    for (const auto& [key, value] : SplitEntries(line.fields["sprite"]))
    {
        const std::vector<std::string> parts = SplitList(value);
        float v[4] = {0, 0, 0, 0};
        // True only for four parts that all parse, as in "1,0.5,0,1"; the loop stops at the first
        // bad one. Worked out for each key but used for color alone.
        bool numbers = parts.size() == 4;
        for (size_t i = 0; numbers && i < 4; ++i)
            numbers = ParseReal(parts[i], v[i]);
        // An empty sprite name matches no branch and ends in the error below. The order is
        // range-checked before the cast to int16_t: 32767 passes, 32768 is refused, and 2.7 is cut
        // to 2.
        if (key == "sprite" && !value.empty())
        {
            Builder& builder = line.builder;
            // The name is copied by an init-capture because value is a structured binding into a
            // temporary list. The renderer is looked up again from the game object when the step
            // runs.
            builder.Defer([&builder, gameObject, name = value]() {
                Sprite* sprite = FindNamed<Sprite>(builder, name);
                auto* owner = dynamic_cast<SpriteRenderer*>(gameObject->FindComponentExact(SpriteRenderer::kClassId));
                if (sprite == nullptr || owner == nullptr)
                    return Fail(0, gameObject->GetName() +
                                       std::string(": sprite= needs a SpriteRenderer and a Sprite, not ") + name);
                owner->SetSprite(sprite->GetInstanceID());
                return true;
            });
        }
        else if (key == "color" && numbers)
            renderer->SetColor(ColorRGBAf(v[0], v[1], v[2], v[3]));
        else if (key == "order" && parts.size() == 1 && ParseReal(parts[0], v[0]) && v[0] >= -32768 && v[0] <= 32767)
            renderer->SetSortingOrder(static_cast<int16_t>(v[0]));
        else
            return Fail(line.lineNumber, "bad sprite value " + key);
    }
    return true;
}

// The texture handler is registered for the base class, which is why it casts to Texture and uses
// nothing specific to one texture type.
[[maybe_unused]] const bool s_TexturesAndSpritesRegistered =
    RegisterObjectKind<Texture>(ApplyTextureField) && RegisterObjectKind<Sprite>(ApplySpriteField) &&
    RegisterGameObjectFields({"sprite"}, GameObjectStage::kPlaced, ApplySpriteRenderer);
} // namespace
} // namespace demodata
