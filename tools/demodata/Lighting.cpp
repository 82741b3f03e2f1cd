// Lights, flares, projectors, light probes and the render settings:
//   gameobject ... [light="type:N;color:r,g,b,a;intensity:F;range:F;angle:F;mode:N;halo:0|1;shadows:0|1|2;
//                          cookie:<Texture object>;cookieSize:F;mask:<layer bits>"]
//              [lensflare="flare:<Flare object>;color:r,g,b,a;brightness:F;fadespeed:F;directional:0|1"]
//              [projector="material:<Material object>;near:F;far:F;fov:F;aspect:F;ortho:0|1;size:F;ignore:N"]
//              [lightprobes=0|1]
//   Flare name=N texture=<Texture object> layout=N fog=0|1 elements=...   (see ApplyFlareField)
//   LightProbes name=N box=... colors=...                                  (see ApplyLightProbesField)
//   LightmapSettings probes=<LightProbes object>
//   RenderSettings [fog=0|1] [fogMode=N] [fogStart=F] [fogEnd=F] [fogDensity=F] [fogColor=r,g,b,a]
//                  [ambient=r,g,b,a] [skybox=<Material object>]
// Objects named here are looked up once every file is read.
#include <sstream>

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Rendering/Flare.h"
#include "Runtime/Camera/Rendering/LightProbes.h"
#include "Runtime/Camera/Rendering/Projector.h"
#include "Runtime/Camera/Rendering/RenderSettings.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Objects/Cubemap.h"
#include "Runtime/Textures/Objects/LightmapSettings.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "tools/demodata/DemoKindRegistry.h"

namespace demodata
{
namespace
{
// Reads text settings for lights, flares, projectors, light probes and scene-wide rendering into
// their runtime objects. Handlers registered during static initialisation get either a game object
// line, whose component must already exist, or one key and value of a named object. Numbers are
// parsed and set at once, while references by name are queued with Defer and stored as instance
// IDs when the queue runs. Queued functions hold pointers to the objects they fill and a reference
// to the builder, so those must outlive the queue.
bool ApplyLight(GameObjectLine& line)
{
    const int lineNumber = line.lineNumber;
    Light* light = dynamic_cast<Light*>(line.gameObject.FindComponentDerived(Light::kClassId));
    if (light == nullptr)
        return Fail(lineNumber, "light= needs a Light component");
    for (const auto& entry : SplitSettings(line.fields["light"]))
    {
        if (entry.first == "cookie")
        {
            // Textures are named objects of any file: looked up once every file is read.
            Builder& builder = line.builder;
            // The light's type is read when this function runs, so cookie may stand before type in
            // the text. The name and line number are copied because the line and its split entries
            // need not exist by then.
            builder.Defer([&builder, light, name = entry.second, lineNumber]() {
                Texture* cookie = FindNamed<Texture>(builder, name);
                if (cookie == nullptr)
                    return Fail(lineNumber, "unknown light cookie " + name);
                // Point lights take cube maps, the others flat textures.
                if ((light->GetType() == kLightPoint) != (cookie->GetClassID() == Cubemap::kClassId))
                    return Fail(lineNumber, "the cookie " + name + " does not fit the light's type");
                light->SetCookieID(cookie->GetInstanceID());
                return true;
            });
            continue;
        }
        if (entry.first == "mask")
        {
            // Read as an integer and not through the float path below: a float has 24 bits of
            // precision, so 16777217 would become 16777216 and lose bit 0. With negatives refused,
            // the largest mask is 2147483647, which is bits 0 to 30.
            int32_t bits = 0;
            if (!ParseWholeNumber(entry.second, bits) || bits < 0)
                return Fail(lineNumber, "mask must be a whole number of layer bits");
            light->SetCullingMask(static_cast<uint32_t>(bits));
            continue;
        }
        // Only color takes four numbers. Other keys, unknown ones included, are read as one number
        // first, so the unknown message appears only when that number parses.
        float v[4] = {0, 0, 0, 0};
        const bool color = entry.first == "color";
        if (!ParseReals(entry.second, color ? 4 : 1, v))
            return Fail(lineNumber, "bad light value " + entry.first);
        if (entry.first == "type")
            light->SetType(static_cast<int>(v[0]));
        else if (color)
            light->SetColor(ColorRGBAf(v[0], v[1], v[2], v[3]));
        else if (entry.first == "intensity")
            light->SetIntensity(v[0]);
        else if (entry.first == "range")
            light->SetRange(v[0]);
        else if (entry.first == "mode")
            light->SetRenderMode(static_cast<int>(v[0]));
        else if (entry.first == "halo")
            light->SetDrawHalo(v[0] != 0.0f);
        else if (entry.first == "angle")
            light->SetSpotAngle(v[0]);
        else if (entry.first == "cookieSize")
            light->SetCookieSize(v[0]);
        else if (entry.first == "shadows")
        {
            // Compared as floats before the cast, so 1.5 is refused instead of being cut to 1.
            if (v[0] != 0.0f && v[0] != 1.0f && v[0] != 2.0f)
                return Fail(lineNumber, "shadows must be 0 (none), 1 (hard) or 2 (soft)");
            light->SetShadowType(static_cast<int>(v[0]));
        }
        else
            return Fail(lineNumber, "unknown light value " + entry.first);
    }
    return true;
}

// elements="image,position,size,r,g,b,a,flags;..." where flags holds the letters l (use the
// source's colour), r (rotate), z (zoom) and f (fade).
FieldResult ApplyFlareField(ObjectLine& line, const std::string& key, const std::string& value)
{
    // A pointer, because the deferred function captures it by value. Capturing a Flare& that way
    // would copy the flare and set the texture on the copy.
    auto* flare = &static_cast<Flare&>(line.object);
    int32_t number = 0;
    if (key == "texture")
    {
        Builder& builder = line.builder;
        builder.Defer([&builder, flare, value]() {
            Texture* texture = FindNamed<Texture>(builder, value);
            // The message names the flare because no line number is kept for this deferred step; 0
            // is passed in its place.
            if (texture == nullptr)
                return Fail(0, flare->GetName() + std::string(": unknown flare texture ") + value);
            flare->SetTextureID(texture->GetInstanceID());
            return true;
        });
    }
    else if (key == "layout" && ParseWholeNumber(value, number) && number >= 0 && number <= 5)
        flare->SetTextureLayout(number);
    else if (key == "fog" && (value == "0" || value == "1"))
        flare->SetUseFog(value == "1");
    else if (key == "elements")
    {
        // The field replaces the whole list, so a second elements field wins over the first and an
        // empty value leaves no elements. When an entry is refused, the ones before it are already
        // in the list.
        std::vector<FlareElement>& elements = flare->GetElements();
        elements.clear();
        std::stringstream in(value);
        std::string entry;
        while (std::getline(in, entry, ';'))
        {
            const std::vector<std::string> parts = SplitList(entry);
            // Slot 0 stays unused so that v[i] lines up with parts[i]; the image index goes into
            // number instead, since it must be whole.
            float v[7] = {};
            bool ok = parts.size() == 8 && ParseWholeNumber(parts[0], number) && number >= 0;
            for (size_t i = 1; ok && i < 7; ++i)
                ok = ParseReal(parts[i], v[i]);
            // ok is tested first because parts[7] exists only when there are eight parts. A lone -
            // means no flags. For example, 2,0.5,1,1,1,1,1,lf is image 2 at position 0.5 with size
            // 1, in white, using the source's colour and fading.
            if (!ok || parts[7].find_first_not_of("lrzf-") != std::string::npos)
                return Refuse(line.lineNumber,
                              "a flare element is image,position,size,r,g,b,a,flags (flags of lrzf or -)");
            FlareElement element;
            element.m_ImageIndex = static_cast<uint32_t>(number);
            element.m_Position = v[1];
            element.m_Size = v[2];
            element.m_Color = ColorRGBAf(v[3], v[4], v[5], v[6]);
            element.m_UseLightColor = parts[7].find('l') != std::string::npos;
            element.m_Rotate = parts[7].find('r') != std::string::npos;
            element.m_Zoom = parts[7].find('z') != std::string::npos;
            element.m_Fade = parts[7].find('f') != std::string::npos;
            elements.push_back(element);
        }
    }
    else
        return Refuse(line.lineNumber, "bad Flare field " + key + "=" + value);
    // For a texture this means only that the lookup was queued; an unknown name fails later.
    return FieldResult::kApplied;
}

bool ApplyLensFlare(GameObjectLine& line)
{
    GameObject* gameObject = &line.gameObject;
    auto* lens = dynamic_cast<LensFlare*>(gameObject->FindComponentExact(LensFlare::kClassId));
    if (lens == nullptr)
        return Fail(line.lineNumber, "lensflare= needs a LensFlare component");
    for (const auto& [key, value] : SplitEntries(line.fields["lensflare"]))
    {
        // Split and parsed before the key is looked at, so a flare name that is not a number just
        // turns numbers false. The numeric branches below test it together with their own count.
        // The limit of four parts keeps the loop inside v.
        const std::vector<std::string> parts = SplitList(value);
        float v[4] = {0, 0, 0, 0};
        bool numbers = !parts.empty() && parts.size() <= 4;
        for (size_t i = 0; numbers && i < parts.size(); ++i)
            numbers = ParseReal(parts[i], v[i]);
        if (key == "flare" && !value.empty())
        {
            Builder& builder = line.builder;
            // Keeps the game object and finds its LensFlare again when run, instead of keeping the
            // lens pointer. One message covers both a missing flare and a missing component.
            builder.Defer([&builder, gameObject, name = value]() {
                Flare* flare = FindNamed<Flare>(builder, name);
                auto* owner = dynamic_cast<LensFlare*>(gameObject->FindComponentExact(LensFlare::kClassId));
                if (flare == nullptr || owner == nullptr)
                    return Fail(0, gameObject->GetName() + std::string(": unknown flare ") + name);
                owner->SetFlareID(flare->GetInstanceID());
                return true;
            });
        }
        else if (key == "color" && numbers && parts.size() == 4)
            lens->SetColor(ColorRGBAf(v[0], v[1], v[2], v[3]));
        else if (key == "brightness" && numbers && parts.size() == 1)
            lens->SetBrightness(v[0]);
        else if (key == "fadespeed" && numbers && parts.size() == 1)
            lens->SetFadeSpeed(v[0]);
        else if (key == "directional" && (value == "0" || value == "1"))
            lens->SetDirectional(value == "1");
        else
            return Fail(line.lineNumber, "bad lensflare value " + key);
    }
    return true;
}

// box=minx,miny,minz,maxx,maxy,maxz and colors=r,g,b;... (eight, one per corner, corner k at
// x = max for bit 0, y for bit 1, z for bit 2): a probe at each corner of the box lit by its
// colour as ambient light, and the box cut into five tetrahedra (the middle one and one at each
// of corners 0, 3, 5 and 6; faces on the box lead back to the middle one).
FieldResult ApplyLightProbesField(ObjectLine& line, const std::string& key, const std::string& value)
{
    // The two fields fill separate lists and neither reads the other's, so they may come in either
    // order.
    auto& probes = static_cast<LightProbes&>(line.object);
    const int lineNumber = line.lineNumber;
    if (key == "box")
    {
        const std::vector<std::string> parts = SplitList(value);
        float v[6] = {};
        bool ok = parts.size() == 6;
        for (size_t i = 0; ok && i < 6; ++i)
            ok = ParseReal(parts[i], v[i]);
        // Strict on each axis, because a box without thickness would give tetrahedra without
        // volume. The test stands before the clears, so a refused box leaves the previous data as
        // it was.
        if (!ok || v[0] >= v[3] || v[1] >= v[4] || v[2] >= v[5])
            return Refuse(lineNumber, "box must be minx,miny,minz,maxx,maxy,maxz with min below max");
        probes.GetPositions().clear();
        probes.GetHullRays().clear();
        // The cell table below relies on this corner numbering. For box=0,0,0,4,2,6, corner 5 has
        // bits 0 and 2 set and so lies at (4, 0, 6). A zero hull ray is added with each position,
        // which keeps the two lists equally long.
        for (int corner = 0; corner < 8; ++corner)
        {
            probes.GetPositions().push_back(Vector3f((corner & 1) ? v[3] : v[0], (corner & 2) ? v[4] : v[1],
                                                     (corner & 4) ? v[5] : v[2]));
            probes.GetHullRays().push_back(Vector3f(0, 0, 0));
        }
        // The first row is the middle cell. In the other rows the cell's own box corner comes
        // first, followed by the three corners it shares with the middle one.
        const int cells[5][4] = {{1, 2, 4, 7}, {0, 1, 2, 4}, {3, 1, 2, 7}, {5, 1, 4, 7}, {6, 2, 4, 7}};
        // Entry k is the cell across the face opposite corner k of the same row. In the middle
        // cell, leaving out corner 1 gives the face 2, 4, 7, shared with cell 4, and leaving out
        // corner 7 gives 1, 2, 4, shared with cell 1. The numbers are positions in the tetrahedra
        // list, so reordering the cells means renumbering this table.
        const int neighbors[5][4] = {{4, 3, 2, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
        probes.GetTetrahedra().clear();
        for (int i = 0; i < 5; ++i)
        {
            LightProbeTetrahedron cell;
            for (int k = 0; k < 4; ++k)
            {
                cell.indices[k] = cells[i][k];
                cell.neighbors[k] = neighbors[i][k];
            }
            // Needs the positions filled above and the indices just set, since the cell itself
            // carries only corner numbers. It comes before push_back because that stores a copy of
            // the cell as it stands.
            probes.ComputeInnerMatrix(cell);
            probes.GetTetrahedra().push_back(cell);
        }
    }
    else if (key == "colors")
    {
        // Gathered in a local list and assigned only after eight entries have parsed, so refused
        // text leaves the old coefficients untouched.
        std::vector<LightProbeCoefficients> coefficients;
        std::stringstream in(value);
        std::string entry;
        while (std::getline(in, entry, ';'))
        {
            const std::vector<std::string> parts = SplitList(entry);
            float c[3] = {};
            bool ok = parts.size() == 3;
            for (size_t i = 0; ok && i < 3; ++i)
                ok = ParseReal(parts[i], c[i]);
            if (!ok)
                return Refuse(lineNumber, "colors must be eight r,g,b separated by ;");
            // The constant term of ambient light of that colour (as the render settings write it).
            LightProbeCoefficients probe;
            // Entries 0, 1 and 2 take red, green and blue; a colour of 0.5 is stored as about
            // 1.772.
            for (int i = 0; i < 3; ++i)
                probe.sh[i] = c[i] * 3.5449078f;
            coefficients.push_back(probe);
        }
        // Entry k lights corner k, so the count must match the eight corners. A closing ; adds no
        // entry because getline stops at the end of the text, but an empty entry in the middle is
        // refused inside the loop.
        if (coefficients.size() != 8)
            return Refuse(lineNumber, "colors must be eight r,g,b separated by ;");
        probes.GetCoefficients() = coefficients;
    }
    else
        return Refuse(lineNumber, "unknown LightProbes field " + key);
    return FieldResult::kApplied;
}

FieldResult ApplyLightmapSettingsField(ObjectLine& line, const std::string& key, const std::string& value)
{
    if (key != "probes")
        return Refuse(line.lineNumber, "unknown LightmapSettings field " + key);
    auto* lightmaps = &static_cast<LightmapSettings&>(line.object);
    Builder& builder = line.builder;
    // Waiting for the queue also lets the probes' box and colors be read after this line, even
    // from another file.
    builder.Defer([&builder, lightmaps, value]() {
        LightProbes* probes = FindNamed<LightProbes>(builder, value);
        if (probes == nullptr)
            return Fail(0, "LightmapSettings names unknown light probes " + value);
        // An empty string means no problem was found. The ID is set only then, so probes that fail
        // the check are not attached to the lightmap settings.
        const std::string problem = probes->Validate();
        if (!problem.empty())
            return Fail(0, value + std::string(": ") + problem);
        lightmaps->SetLightProbesID(probes->GetInstanceID());
        return true;
    });
    return FieldResult::kApplied;
}

// Sets the numbers at once and leaves the material to the queue, much as ApplyLensFlare does with
// its flare.
bool ApplyProjector(GameObjectLine& line)
{
    GameObject* gameObject = &line.gameObject;
    auto* projector = dynamic_cast<Projector*>(gameObject->FindComponentExact(Projector::kClassId));
    if (projector == nullptr)
        return Fail(line.lineNumber, "projector= needs a Projector component");
    for (const auto& [key, value] : SplitEntries(line.fields["projector"]))
    {
        float v = 0.0f;
        // Tried on every value, whatever the key. A material name may leave number false without
        // harm, since that branch does not look at it, and ortho goes by its text, so ortho:1.0 is
        // refused.
        const bool number = ParseReal(value, v);
        if (key == "material" && !value.empty())
        {
            Builder& builder = line.builder;
            // The value is copied into name because the split entries last only as long as the
            // loop. The Projector is looked up again when this runs.
            builder.Defer([&builder, gameObject, name = value]() {
                Material* material = FindNamed<Material>(builder, name);
                auto* owner = dynamic_cast<Projector*>(gameObject->FindComponentExact(Projector::kClassId));
                if (material == nullptr || owner == nullptr)
                    return Fail(0, gameObject->GetName() + std::string(": unknown projector material ") + name);
                owner->SetMaterialID(material->GetInstanceID());
                return true;
            });
        }
        else if (key == "near" && number)
            projector->SetNearClipPlane(v);
        else if (key == "far" && number)
            projector->SetFarClipPlane(v);
        else if (key == "fov" && number)
            projector->SetFieldOfView(v);
        else if (key == "aspect" && number)
            projector->SetAspectRatio(v);
        else if (key == "size" && number)
            projector->SetOrthographicSize(v);
        else if (key == "ortho" && (value == "0" || value == "1"))
            projector->SetOrthographic(value == "1");
        else if (key == "ignore" && number && v >= 0.0f)
            projector->SetIgnoreLayers(static_cast<uint32_t>(v));
        else
            return Fail(line.lineNumber, "bad projector value " + key);
    }
    // Called once after the loop, so that near, far and the other values are checked together
    // whatever their order. The material is not set yet at this point, as its lookup is still
    // queued.
    projector->CheckConsistency();
    return true;
}

bool ApplyLightProbeUse(GameObjectLine& line)
{
    // Looks for the base class, so any kind of renderer on the object will do. A missing renderer
    // and a value other than 0 or 1 share one message.
    auto* renderer = dynamic_cast<Renderer*>(line.gameObject.FindComponentDerived(Renderer::kClassId));
    const std::string& value = line.fields["lightprobes"];
    if (renderer == nullptr || (value != "0" && value != "1"))
        return Fail(line.lineNumber, "lightprobes=0|1 needs a renderer");
    renderer->SetUseLightProbes(value == "1");
    return true;
}

FieldResult ApplyRenderSettingsField(ObjectLine& line, const std::string& key, const std::string& value)
{
    // A pointer for the same reason as in ApplyFlareField: the skybox lookup must reach this
    // object and not a copy.
    auto* settings = &static_cast<RenderSettings&>(line.object);
    // Handled before the numeric path, because an object name would fail the number test below.
    if (key == "skybox")
    {
        Builder& builder = line.builder;
        builder.Defer([&builder, settings, value, lineNumber = line.lineNumber]() {
            Material* material = FindNamed<Material>(builder, value);
            if (material == nullptr)
                return Fail(lineNumber, "unknown skybox material " + value);
            settings->SetSkyboxMaterialID(material->GetInstanceID());
            return true;
        });
        return FieldResult::kApplied;
    }
    float v[4] = {0, 0, 0, 0};
    const bool color = key == "fogColor" || key == "ambient";
    const std::vector<std::string> parts = SplitList(value);
    // The exact count also keeps the next loop inside v. ambient=1,1,1 is refused for its missing
    // alpha and fogStart=1,2 for its second number. An unknown key must hold one number to get as
    // far as the unknown message.
    if (parts.size() != (color ? 4u : 1u))
        return Refuse(line.lineNumber, "bad RenderSettings value " + key);
    for (size_t i = 0; i < parts.size(); ++i)
        if (!ParseReal(parts[i], v[i]))
            return Refuse(line.lineNumber, "bad RenderSettings value " + key);
    // Any number but zero turns fog on, and fogMode loses its fraction in the cast, so 2.9 is
    // passed as 2.
    if (key == "fog")
        settings->SetUseFog(v[0] != 0.0f);
    else if (key == "fogMode")
        settings->SetFogMode(static_cast<int>(v[0]));
    else if (key == "fogStart")
        settings->SetLinearFogStart(v[0]);
    else if (key == "fogEnd")
        settings->SetLinearFogEnd(v[0]);
    else if (key == "fogDensity")
        settings->SetFogDensity(v[0]);
    else if (key == "fogColor")
        settings->SetFogColor(ColorRGBAf(v[0], v[1], v[2], v[3]));
    else if (key == "ambient")
        settings->SetAmbientLight(ColorRGBAf(v[0], v[1], v[2], v[3]));
    else
        return Refuse(line.lineNumber, "unknown RenderSettings field " + key);
    return FieldResult::kApplied;
}

// The chain stops at the first registration that returns false, and those after it would then not
// be made. Fields of game object lines take one handler per field name, while named objects take
// one handler per type that is called with a key and its value.
[[maybe_unused]] const bool s_LightingRegistered =
    RegisterGameObjectFields({"light"}, GameObjectStage::kPlaced, ApplyLight) &&
    RegisterGameObjectFields({"lensflare"}, GameObjectStage::kPlaced, ApplyLensFlare) &&
    RegisterGameObjectFields({"projector"}, GameObjectStage::kPlaced, ApplyProjector) &&
    RegisterGameObjectFields({"lightprobes"}, GameObjectStage::kPlaced, ApplyLightProbeUse) &&
    RegisterObjectKind<Flare>(ApplyFlareField) && RegisterObjectKind<LightProbes>(ApplyLightProbesField) &&
    RegisterObjectKind<LightmapSettings>(ApplyLightmapSettingsField) &&
    RegisterObjectKind<RenderSettings>(ApplyRenderSettingsField);
} // namespace
} // namespace demodata
