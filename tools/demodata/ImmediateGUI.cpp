// The immediate-mode GUI: the built-in skin and its styles, GUI texts and GUI textures.
//   gameobject ... components=GUIText [guitext="text:T;color:r,g,b,a;size:N;anchor:N"]
//   gameobject ... components=GUITexture [guitexture="texture:<Texture object>;color:r,g,b,a;
//              inset:x,y,w,h;border:l,r,t,b"]
// After a "builtin" file line, GUISkin and GUIStyle lines fill the built-in GUI skin: its
// script, backgrounds and styles (see ApplySkinLine).
#include "Runtime/Fonts/Font.h"
#include "Runtime/IMGUI/GUIElements/GUIText.h"
#include "Runtime/IMGUI/GUIElements/GUITexture.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/BuiltinResourceTable.h"
#include "Runtime/ScriptSerialization/ScriptValueTwins.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/MovraScript.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "base/PathUtilities.h"
#include "scripting-api/MovraEngine/IMGUI/IMGUI.h"
#include "tools/demodata/DemoKindRegistry.h"

namespace demodata
{
namespace
{
// Reads the GUI parts of a description: the guitext and guitexture keys of gameobject lines, and
// the GUISkin and GUIStyle lines that fill the built-in skin. The first two set values on a
// component that must already be attached. ApplySkinLine serves both skin keywords: the GUISkin
// line gives the skin its script and so its managed instance, and the GUIStyle lines write into
// that instance, so GUISkin comes first. Objects are found by name through the builder, at once
// for skins and in a deferred step for GUI textures.
bool ApplyGUIText(GameObjectLine& line)
{
    GUIText* text = dynamic_cast<GUIText*>(line.gameObject.FindComponentExact(GUIText::kClassId));
    if (text == nullptr)
        return Fail(line.lineNumber, "guitext= needs a GUIText component");
    for (const auto& entry : SplitSettings(line.fields["guitext"]))
    {
        // Fresh for each entry, so no number carries over from the one before. Colour parts run
        // from 0 to 1 and are rounded to bytes by adding 0.5 before the cast: 0.5 gives 128, and 1
        // gives 255.5, cut to 255.
        float v[4] = {0, 0, 0, 0};
        if (entry.first == "text")
            text->SetText(entry.second);
        else if (entry.first == "color" && ParseReals(entry.second, 4, v))
            text->SetColor(ColorRGBA32(uint8_t(v[0] * 255.0f + 0.5f), uint8_t(v[1] * 255.0f + 0.5f),
                                       uint8_t(v[2] * 255.0f + 0.5f), uint8_t(v[3] * 255.0f + 0.5f)));
        else if (entry.first == "size" && ParseReals(entry.second, 1, v))
            text->SetFontSize(static_cast<int>(v[0]));
        else if (entry.first == "anchor" && ParseReals(entry.second, 1, v))
            text->SetAnchor(static_cast<int>(v[0]));
        else
            return Fail(line.lineNumber, "bad guitext value " + entry.first);
    }
    return true;
}

// The texture is looked up once every file is read.
bool ApplyGUITexture(GameObjectLine& line)
{
    // Kept as a pointer for the deferred step below, which runs after the GameObjectLine behind
    // line is gone.
    GameObject* gameObject = &line.gameObject;
    GUITexture* element = dynamic_cast<GUITexture*>(gameObject->FindComponentExact(GUITexture::kClassId));
    if (element == nullptr)
        return Fail(line.lineNumber, "guitexture= needs a GUITexture component");
    for (const auto& [key, text] : SplitEntries(line.fields["guitexture"]))
    {
        float v[4] = {0, 0, 0, 0};
        // Tried for every entry, whatever its key; a texture name simply leaves numbers false, and
        // the texture branch does not look at it.
        const bool numbers = ParseReals(text, 4, v);
        if (key == "texture" && !text.empty())
        {
            Builder& builder = line.builder;
            // The step owns a copy of the name, because fields lives only as long as its line. The
            // builder is held by reference and has to outlive its deferred steps.
            builder.Defer([&builder, gameObject, name = text]() {
                Texture* texture = FindNamed<Texture>(builder, name);
                // No line is being read any more, so the line number is 0 and the message names
                // the game object instead.
                if (texture == nullptr)
                    return Fail(0, gameObject->GetName() + std::string(": unknown GUI texture ") + name);
                dynamic_cast<GUITexture*>(gameObject->FindComponentExact(GUITexture::kClassId))->SetTexture(texture);
                return true;
            });
        }
        else if (key == "color" && numbers)
            element->SetColor(ColorRGBAf(v[0], v[1], v[2], v[3]));
        else if (key == "inset" && numbers)
            element->SetPixelInset(Rectf(v[0], v[1], v[2], v[3]));
        else if (key == "border" && numbers)
            element->SetBorders(int(v[0]), int(v[1]), int(v[2]), int(v[3]));
        else
            return Fail(line.lineNumber, "bad guitexture value " + key);
    }
    return true;
}

// The built-in GUI skin (its objects come with the "builtin" file):
//   GUISkin skin=<skin object> script=<GUISkin script> [font=<Font object>] [textures=<record folder>]
// binds the skin to the managed GUISkin class and, with textures=, reads each built-in
// "GameSkin/<name>.png" texture from <record folder>/<name, spaces as dashes>.tex;
//   GUIStyle skin=<skin object> field=<style field> [normal|hover|active|focused|onnormal|onhover|
//            onactive|onfocused="background:<Texture2D object>;color:r,g,b,a"] [border|margin|
//            padding|overflow=l,r,t,b] [fontsize=N] [alignment=N] [wordwrap=0|1] [fixedheight=F]
// fills one style of that skin's script instance (the style is made when the field is empty).
bool ApplySkinLine(Builder& builder, const std::string& kind, std::map<std::string, std::string>& fields,
                   int lineNumber)
{
    auto skinFound = builder.byName.find(fields["skin"]);
    // The cast turns an object of another class into null, so a wrong name and a wrong kind of
    // object end in the same message.
    MovraBehaviour* skin = skinFound == builder.byName.end() ? nullptr : dynamic_cast<MovraBehaviour*>(skinFound->second);
    if (skin == nullptr)
        return Fail(lineNumber, kind + " needs skin=<built-in skin object>");
    if (kind == "GUISkin")
    {
        auto scriptFound = builder.byName.find(fields["script"]);
        MovraScript* script =
            scriptFound == builder.byName.end() ? nullptr : dynamic_cast<MovraScript*>(scriptFound->second);
        if (script == nullptr)
            return Fail(lineNumber, "GUISkin needs script=<built-in script object>");
        // The script is told which managed class it stands for before the skin is bound to it,
        // since the instance fetched below depends on that binding.
        if (!InitScript(*script, {{"class", "GUISkin"}, {"namespace", "MovraEngine"}, {"assembly", "MovraEngine.dll"}},
                        lineNumber))
            return false;
        skin->SetScript(script->GetInstanceID());
        ScriptingObjectPtr instance = skin->GetInstance();
        if (instance == nullptr)
            return Fail(lineNumber, "the skin has no script instance");
        if (fields.count("font"))
        {
            auto fontFound = builder.byName.find(fields["font"]);
            Font* font = fontFound == builder.byName.end() ? nullptr : dynamic_cast<Font*>(fontFound->second);
            // The field is found by name on the instance's class, and its offset counts in bytes
            // from the start of the managed object. What is stored there is the managed wrapper of
            // the font, not the native pointer.
            ScriptingFieldPtr field = ScriptApi::FieldByName(ScriptApi::ObjectClass(instance), "m_Font");
            if (font == nullptr || field == nullptr)
                return Fail(lineNumber, "unknown skin font " + fields["font"]);
            *reinterpret_cast<ScriptingObjectPtr*>(reinterpret_cast<uint8_t*>(instance) + ScriptApi::FieldOffset(field)) =
                GetScriptingWrapper(font);
        }
        if (fields.count("textures"))
        {
            for (const BuiltinResourceRow& row : GetBuiltinResourceRows())
            {
                const std::string name = row.name;
                // Only the Texture2D rows under GameSkin/ belong to the skin; all other built-in
                // rows are passed over.
                if (name.rfind("GameSkin/", 0) != 0 || std::string(row.className) != "Texture2D")
                    continue;
                // 9 is the length of "GameSkin/" and 4 that of ".png". For "GameSkin/box
                // hover.png", 22 characters long, this takes 22 - 9 - 4 = 9 characters, "box
                // hover", and the loop below turns the file name into "box-hover.tex".
                std::string file = name.substr(9, name.size() - 9 - 4) + ".tex";
                for (char& c : file)
                    c = c == ' ' ? '-' : c;
                // The full row name, folder and extension included, is the key in byName. A name
                // without an object gives null and is refused below.
                Texture2D* texture = dynamic_cast<Texture2D*>(builder.byName[name]);
                if (texture == nullptr || !ReadObjectRecord(builder, *texture, fields["textures"] + "/" + file, "texture",
                                                            lineNumber))
                    return Fail(lineNumber, "cannot read the skin texture " + name);
                // Set after the record is read, so the texture ends up with its built-in name
                // whatever the record did to it.
                texture->SetName(name.c_str());
            }
        }
        return true;
    }
    ScriptingObjectPtr instance = skin->GetInstance();
    // A missing instance also leaves field null, so a GUIStyle line for a skin without one stops
    // at the check below.
    ScriptingFieldPtr field =
        instance == nullptr ? nullptr : ScriptApi::FieldByName(ScriptApi::ObjectClass(instance), fields["field"].c_str());
    if (field == nullptr)
        return Fail(lineNumber, "the skin has no style field " + fields["field"]);
    // The address of the reference inside the instance, not its value, so that a style made for an
    // empty field can be stored there. The native twin of that style is what the rest of the
    // function edits.
    auto* slot = reinterpret_cast<ScriptingObjectPtr*>(reinterpret_cast<uint8_t*>(instance) + ScriptApi::FieldOffset(field));
    ::GUIStyle* style = NativeTwinOf<::GUIStyle>(
        EnsureManagedInstance(slot, ScriptApi::ClassOrItemClassOfType(ScriptApi::FieldType(field))));
    if (style == nullptr)
        return Fail(lineNumber, "the style field " + fields["field"] + " cannot hold a style");
    // These two tables tie the field names of the line to members of this style, so one loop
    // serves all the states and another all the offsets. A further state or offset needs only a
    // row here.
    const std::pair<const char*, ::GUIStyleState*> states[] = {
        {"normal", &style->m_Normal},     {"hover", &style->m_Hover},       {"active", &style->m_Active},
        {"focused", &style->m_Focused},   {"onnormal", &style->m_OnNormal}, {"onhover", &style->m_OnHover},
        {"onactive", &style->m_OnActive}, {"onfocused", &style->m_OnFocused}};
    const std::pair<const char*, ::RectOffset*> offsets[] = {
        {"border", &style->m_Border}, {"margin", &style->m_Margin}, {"padding", &style->m_Padding},
        {"overflow", &style->m_Overflow}};
    for (const auto& [key, value] : fields)
    {
        if (key == "skin" || key == "field")
            continue;
        // The inner loops cannot continue the outer one, so this flag carries the news that a
        // table row took the key.
        bool done = false;
        for (const auto& [name, state] : states)
        {
            if (key != name)
                continue;
            // A value such as "background:Box;color:1,1,1,1" gives two entries, each split again
            // at its first colon. An entry without a colon is taken whole as the part, with empty
            // text.
            for (const std::string& entry : SplitString(value.data(), value.size(), ';'))
            {
                const size_t colon = entry.find(':');
                const std::string part = entry.substr(0, colon);
                const std::string text = colon == std::string::npos ? std::string() : entry.substr(colon + 1);
                if (part == "background")
                {
                    // Unlike a GUI texture, a background is looked up at once, so its line must
                    // come before this one. The state keeps its instance id, not a pointer.
                    auto found = builder.byName.find(text);
                    Texture2D* texture = found == builder.byName.end() ? nullptr : dynamic_cast<Texture2D*>(found->second);
                    if (texture == nullptr)
                        return Fail(lineNumber, "unknown style background " + text);
                    state->background = texture->GetInstanceID();
                }
                else if (part == "color")
                {
                    const std::vector<std::string> parts = SplitList(text);
                    // Left unset on purpose of the check below: the values are used only when all
                    // four parts have parsed.
                    float c[4];
                    if (parts.size() != 4 || !ParseReal(parts[0], c[0]) || !ParseReal(parts[1], c[1]) ||
                        !ParseReal(parts[2], c[2]) || !ParseReal(parts[3], c[3]))
                        return Fail(lineNumber, key + " color must be r,g,b,a");
                    state->textColor = ColorRGBAf(c[0], c[1], c[2], c[3]);
                }
                else
                    return Fail(lineNumber, "unknown style state entry " + part);
            }
            done = true;
        }
        for (const auto& [name, offset] : offsets)
        {
            if (key != name)
                continue;
            const std::vector<std::string> parts = SplitList(value);
            // Whole numbers only, in the order left, right, top, bottom; 1.5 or a fifth part is
            // not accepted in this list.
            int32_t v[4];
            if (parts.size() != 4 || !ParseWholeNumber(parts[0], v[0]) || !ParseWholeNumber(parts[1], v[1]) ||
                !ParseWholeNumber(parts[2], v[2]) || !ParseWholeNumber(parts[3], v[3]))
                return Fail(lineNumber, key + " must be left,right,top,bottom");
            *offset = ::RectOffset{v[0], v[1], v[2], v[3]};
            done = true;
        }
        if (done)
            continue;
        // The parsers write straight into the style. When a value does not parse, the condition
        // fails and control falls through the remaining tests to the refusal at the end, which
        // therefore covers bad values and unknown keys alike.
        if (key == "fontsize" && ParseWholeNumber(value, style->m_FontSize))
            continue;
        // The range is tested on the stored value: alignment=9 parses, fails the upper bound and
        // ends in the refusal, which stops the whole description.
        if (key == "alignment" && ParseWholeNumber(value, style->m_Alignment) && style->m_Alignment >= 0 &&
            style->m_Alignment <= 8)
            continue;
        if (key == "fixedheight" && ParseReal(value, style->m_FixedHeight))
            continue;
        if (key == "wordwrap" && (value == "0" || value == "1"))
        {
            style->m_WordWrap = value == "1";
            continue;
        }
        return Fail(lineNumber, "bad or unknown style field " + key + "=" + value);
    }
    return true;
}

// The two gameobject keys are registered apart, so each handler runs only for lines with its own
// key. Both skin keywords share ApplySkinLine, which tells them apart by its kind argument.
[[maybe_unused]] const bool s_ImmediateGUIRegistered =
    RegisterGameObjectFields({"guitext"}, GameObjectStage::kPlaced, ApplyGUIText) &&
    RegisterGameObjectFields({"guitexture"}, GameObjectStage::kPlaced, ApplyGUITexture) &&
    RegisterLineKeyword("GUISkin", ApplySkinLine) && RegisterLineKeyword("GUIStyle", ApplySkinLine);
} // namespace
} // namespace demodata
