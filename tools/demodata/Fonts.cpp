// Fonts and the text mesh:
//   Font name=N record=<file> [texture=<Texture object>]   a record written by movra-font; the
//                                                          texture is one placed earlier
//   gameobject ... [textmesh="text:T;anchor:N;alignment:N;size:F;fontsize:N;color:r,g,b,a;offsetz:F"]
#include "Runtime/Fonts/Font.h"
#include "Runtime/Meshes/TextMesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "tools/demodata/DemoKindRegistry.h"

namespace demodata
{
namespace
{
// Fills fonts from their object lines and text meshes from the textmesh key of gameobject lines.
// The initialiser at the end registers both handlers; ParseDescription then reaches them through
// the registry, ApplyFontField once per field and ApplyTextMesh once the game object is placed.
// Both stop at the first value they cannot use.
FieldResult ApplyFontField(ObjectLine& line, const std::string& key, const std::string& value)
{
    auto& font = static_cast<Font&>(line.object);
    if (key == "record")
    {
        if (!ReadObjectRecord(line.builder, font, value, "font", line.lineNumber))
            return FieldResult::kFailed;
        auto name = line.fields.find("name");
        // ReadObjectLine has already set the name, since name sorts before record. Setting it
        // again after the record is read makes the line's name the final one.
        if (name != line.fields.end())
            font.SetName(name->second.c_str());
    }
    else if (key == "texture")
    {
        // Looked up at once, not deferred, so the texture's line must come before the font's.
        Texture* texture = FindNamed<Texture>(line.builder, value);
        if (texture == nullptr)
            return Refuse(line.lineNumber, "unknown texture " + value);
        font.GetTexturePPtr() = PPtr<Texture>(texture);
    }
    else
        return Refuse(line.lineNumber, "unknown Font field " + key);
    return FieldResult::kApplied;
}

bool ApplyTextMesh(GameObjectLine& line)
{
    auto* mesh = dynamic_cast<TextMesh*>(line.gameObject.FindComponentExact(TextMesh::kClassId));
    if (mesh == nullptr)
        return Fail(line.lineNumber, "textmesh= needs a TextMesh component");
    for (const auto& [key, value] : SplitEntries(line.fields["textmesh"]))
    {
        const std::vector<std::string> parts = SplitList(value);
        // Each value is tried as up to four reals before its key is looked at: color:1,0,0,1 fills
        // all of v, while text:Hi only leaves numbers false, which the text branch ignores.
        float v[4] = {0, 0, 0, 0};
        bool numbers = !parts.empty() && parts.size() <= 4;
        for (size_t i = 0; numbers && i < parts.size(); ++i)
            numbers = ParseReal(parts[i], v[i]);
        const bool one = numbers && parts.size() == 1;
        // A known key with a wrong count or range fails its condition and falls through to the
        // final refusal, as an unknown key does. Ranges are tested before the cast drops the
        // fraction: anchor 7.9 becomes 7, and 8.5 is refused.
        if (key == "text")
            mesh->SetText(value);
        else if (key == "anchor" && one && v[0] >= 0 && v[0] <= 8)
            mesh->SetAnchor(static_cast<int>(v[0]));
        else if (key == "alignment" && one && v[0] >= 0 && v[0] <= 2)
            mesh->SetAlignment(static_cast<int>(v[0]));
        else if (key == "size" && one && v[0] > 0)
            mesh->SetCharacterSize(v[0]);
        else if (key == "fontsize" && one && v[0] >= 0)
            mesh->SetFontSize(static_cast<int>(v[0]));
        else if (key == "offsetz" && one)
            mesh->SetOffsetZ(v[0]);
        else if (key == "color" && numbers && parts.size() == 4)
            mesh->SetColor(ToColorRGBA32(ColorRGBAf(v[0], v[1], v[2], v[3])));
        else
            return Fail(line.lineNumber, "bad textmesh value " + key);
    }
    return true;
}

// Its value is not read; initialising it is what registers the handlers. Both calls return true,
// so the chain reaches the second.
[[maybe_unused]] const bool s_FontsRegistered =
    RegisterObjectKind<Font>(ApplyFontField) &&
    RegisterGameObjectFields({"textmesh"}, GameObjectStage::kPlaced, ApplyTextMesh);
} // namespace
} // namespace demodata
