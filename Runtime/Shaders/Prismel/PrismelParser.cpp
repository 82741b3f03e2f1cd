/*
 * Turns shader text into a ParserShader tree by recursive descent over tokens pulled from the
 * scanner. ParseShaderText sets up the shared context gParse, runs yyparse and tears the context
 * down again; yyparse runs the Grammar class and turns its exceptions into a result code. Render
 * state lives on a stack of records: opening a category, sub-shader or pass copies the top record,
 * commands change the copy, and closing the scope drops it, so inner scopes inherit from outer
 * ones. Programs take a side path through the pending slots, which the enclosing pass empties into
 * itself. Because the context, the token value and the shader name are globals, one parse must
 * finish before another starts.
 */
#include "Runtime/Shaders/Prismel/PrismelParser.h"

#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <new>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Core/Word.h"
#include "Runtime/Memory/StackAllocator.h"
#include "Runtime/Shaders/Prismel/PrismelScanner.h"
#include "Runtime/Shaders/Prismel/ShaderTags.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "base/FormatString.h"

namespace Prismel
{
// Cleared when a parse starts and set as soon as the shader's name has been read. It is not
// cleared at the end, so the last name read stays here between parses.
std::string gCurrentShaderName;

namespace
{
// Module-wide parse context, valid during one ParseShaderText call.
struct ParseContext
{
    // Borrowed: ParseShaderText owns the shader and the error list belongs to its caller. Both
    // pointers are null outside a parse, which AddError tests for.
    ParserShader* shader = nullptr;
    ShaderErrors* errors = nullptr;
    int platform = 0;
    // The bottom entry points at a local record of ParseShaderText and must not be deleted. The
    // entries above it come from PushParserState and are owned by the stack.
    std::deque<ParserStateRecord*> stack;
    // Programs of the pass being read, indexed by ProgramKind. ProgramBlock fills the slots and
    // Pass moves them out.
    std::unique_ptr<ParserProgram> pending[kProgramSlotCount];
    // True while the body of a sub-program for another platform is being read; SubProgramBody then
    // parses without building anything.
    bool skipSubProgram = false;

    // Needed at the start of a parse as well as at the end, since a syntax error can leave filled
    // slots or a raised skip flag behind.
    void ResetPrograms()
    {
        for (auto& p : pending)
            p.reset();
        skipSubProgram = false;
    }
};
ParseContext gParse;

// Nesting limit of categories. The parser's stack is full at 10000 entries: the shader takes
// eight, each category five (keyword, brace, state push, state commands, body) and the innermost
// closing brace one, so level 1999 no longer fits once its opening brace is shifted.
constexpr int kMaxCategoryDepth = 1998;

// Carries the return value of yyparse out of any depth of the grammar: 1 for a syntax error, 2 for
// exhausted nesting.
struct ParseAbort
{
    int result;
};

// The new record is a full copy of the current one, so state, tags, name and lod set in an outer
// scope hold in the inner one until changed. The stack must not be empty.
void PushParserState()
{
    gParse.stack.push_back(new ParserStateRecord(*gParse.stack.back()));
}

// Must not be called when only the bottom record is left, because that one was not allocated with
// new. The cleanup loops therefore test for a size above 1.
void PopParserState()
{
    delete gParse.stack.back();
    gParse.stack.pop_back();
}

// The reference stays good until the next pop, which deletes the record behind it.
ParserStateRecord& Top()
{
    return *gParse.stack.back();
}

// State fields and texture stages refer to properties by this index instead of by text.
int PropertyNameID(const std::string& text)
{
    FastPropertyName name;
    name.Init(text.c_str());
    return name.index;
}

std::string UpperCased(std::string text)
{
    // ASCII letters only and independent of the locale: 'a' is 97 and becomes 65, 'A'. Other
    // bytes, such as those of UTF-8 sequences, stay as they are.
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return text;
}

// The result is the position in the table, ignoring ASCII case: "texcoord1" gives 4. An unknown
// name gives -1, which the callers hand on to Bind together with the error list.
int MeshChannelIndex(const std::string& name)
{
    static const char* const kChannels[] = {"VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TANGENT"};
    const std::string upper = UpperCased(name);
    for (int i = 0; i < 6; ++i)
        if (upper == kChannels[i])
            return i;
    return -1;
}

// Numbers used as counts and indices are truncated; out-of-range values are clamped, since
// casting them would be undefined.
int TruncateToInt(float value)
{
    if (std::isnan(value))
        return 0;
    // The literal rounds to 2147483648 as a float, one more than an int can hold, so the equal
    // case has to be caught here too. The next smaller float, 2147483520, casts without trouble.
    if (value >= 2147483647.0f)
        return 2147483647;
    // The lowest int is spelled as a difference because 2147483648 without its sign does not fit
    // an int. Values between the limits drop their fraction: 2.9 gives 2 and -2.9 gives -2.
    if (value <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int>(value);
}

int ProgramKind(const std::string& text)
{
    static const char* const kKinds[] = {nullptr, "vp", "fp", "gp", "hp", "dp"};
    // Starts at 1 because slot 0 has no name, and comparing a string with a null pointer is
    // undefined. "vp" gives 1 and "fp" gives 2. A new slot needs a new entry in the table, or the
    // loop reads past its end.
    for (int i = 1; i < kProgramSlotCount; ++i)
        if (text == kKinds[i])
            return i;
    return -1;
}

void AddError(const std::string& message)
{
    // Outside a parse (the scanner run alone) messages go where the scanner's go.
    ShaderErrors* errors = gParse.errors ? gParse.errors : GetScanErrors();
    // Reporting does not stop the parse; code that wants to stop throws ParseAbort afterwards.
    // With no error list at all the message is dropped.
    if (errors)
        errors->AddShaderError(message, GetCurrentLine(), ShaderErrors::kError);
}

void MergeTags(ParserTagMap& into, const ParserTagMap& from)
{
    // Keys already present keep their value: the outer scope wins.
    for (const auto& entry : from)
        into.emplace(entry.first, entry.second);
}

// Recursive descent over the scanner's tokens with one token of lookahead, read only when a
// decision needs it (as an LALR parser would), so actions see the same line numbers.
class Grammar
{
public:
    void Shader()
    {
        Expect(kTokShader);
        const std::string name = Take(kTokString).text;
        gParse.shader->name = name;
        // Set before the body is read, so the name is already in place while the rest of the
        // shader is parsed.
        gCurrentShaderName = name;
        Expect('{');
        // The property block is optional and has one place, before everything else in the shader.
        // A second one, or one after a sub-shader, meets the closing brace check below and is a
        // syntax error.
        if (Peek() == kTokProperties)
        {
            Next();
            Expect('{');
            ParserPropertyList list = PropertyList();
            Expect('}');
            gParse.shader->properties = std::move(list);
        }
        // Depth 0 is the shader itself; Category counts up from there.
        ShaderBody(0);
        Expect('}');
        // The text has to end after the closing brace. Anything but the end token is an error,
        // even if a complete shader has been read.
        if (Peek() != kTokEnd)
            SyntaxError();
    }

private:
    // The lookahead token. It counts as unread only while m_HasLook is true; m_Value is the
    // scanner's yylval copied at the moment the token was read.
    int m_Look = 0;
    bool m_HasLook = false;
    TokenValue m_Value;

    // Calls the scanner at most once per token, however often it is asked. Since reading moves the
    // scanner's line and may depend on its state, an extra Peek in a rule can change reported
    // lines or how a word is read.
    int Peek()
    {
        if (!m_HasLook)
        {
            m_Look = yylex();
            m_Value = yylval;
            m_HasLook = true;
        }
        return m_Look;
    }
    // Reads a token first if none is waiting, then marks it as used. The next Peek overwrites
    // m_Value, so callers that need the value copy it first.
    void Next()
    {
        Peek();
        m_HasLook = false;
    }
    // There is no recovery: the first syntax error is reported and ends the parse.
    [[noreturn]] void SyntaxError()
    {
        yyerror("syntax error");
        throw ParseAbort{1};
    }
    [[noreturn]] void Exhausted()
    {
        yyerror("memory exhausted");
        throw ParseAbort{2};
    }
    void Expect(int token)
    {
        if (Peek() != token)
            SyntaxError();
        m_HasLook = false;
    }
    // Moves the value out, which saves copying the text. m_Value must not be read again until the
    // next Peek has filled it.
    TokenValue Take(int token)
    {
        if (Peek() != token)
            SyntaxError();
        m_HasLook = false;
        return std::move(m_Value);
    }
    float Number() { return Take(kTokNumber).fval; }
    // Integers arrive as float tokens, so fractions are cut and huge values clamped by
    // TruncateToInt.
    int Integer() { return TruncateToInt(Number()); }

    // --- properties

    ParserPropertyList PropertyList()
    {
        ParserPropertyList list;
        while (Peek() == kTokPropertyRef || Peek() == kTokName)
        {
            // Attributes use the same token as property references and stand before the name. Once
            // one has been read a name must follow, or Take reports a syntax error.
            std::vector<std::string> attributes;
            while (Peek() == kTokPropertyRef)
                attributes.push_back(Take(kTokPropertyRef).text);
            const std::string name = Take(kTokName).text;
            Expect('(');
            const std::string description = Take(kTokString).text;
            Expect(',');
            switch (Peek())
            {
            case kTokColor:
            {
                Next();
                Expect(')');
                Expect('=');
                float v[4];
                ConstantVector(v);
                AddColorProperty(list, name, description, attributes, v[0], v[1], v[2], v[3]);
                break;
            }
            case kTokFloat:
            case kTokVector:
            {
                // Remembered before Next, because the following Peek replaces the token that tells
                // the two types apart.
                const bool isFloat = Peek() == kTokFloat;
                Next();
                Expect(')');
                Expect('=');
                // A Float whose default is a plain number becomes a float property. With a
                // parenthesised default it falls through and is stored as a vector property; a
                // Vector with a plain number fails on the missing parenthesis.
                if (isFloat && Peek() == kTokNumber)
                {
                    AddFloatProperty(list, name, description, attributes, Number());
                    break;
                }
                float v[4];
                ConstantVector(v);
                AddVectorProperty(list, name, description, attributes, v[0], v[1], v[2], v[3]);
                break;
            }
            case kTokRange:
            {
                Next();
                Expect('(');
                const float minimum = Number();
                Expect(',');
                const float maximum = Number();
                // The first parenthesis closes the range limits, the second the property's
                // declaration. The default is read last but passed before the limits, and it is
                // not compared with them here.
                Expect(')');
                Expect(')');
                Expect('=');
                const float value = Number();
                AddRangeProperty(list, name, description, attributes, value, minimum, maximum);
                break;
            }
            case kTokTexDimension:
            {
                // Copied now, since the value is gone once the closing parenthesis has been read.
                const int dimension = m_Value.ival;
                Next();
                Expect(')');
                Expect('=');
                ParserTextureDefault texture;
                const std::string textureName = Take(kTokString).text;
                // Deciding between a block and no block needs one token of lookahead, so without a
                // block the first token of the next declaration has already been scanned here.
                if (Peek() == '{')
                {
                    Next();
                    texture = TextureOptions();
                    Expect('}');
                }
                else
                {
                    // The dimension word left the scanner in its texture state, where Color and
                    // Range are no keywords: read what follows the default as ordinary text.
                    RescanLastToken(ScanNormal);
                    m_HasLook = false;
                }
                texture.textureName = textureName;
                // Assigned after TextureOptions because the block may hold a dimension word as
                // well; the one in the declaration wins.
                texture.dimension = dimension;
                AddTextureProperty(list, name, description, attributes, texture);
                break;
            }
            default:
                SyntaxError();
            }
        }
        return list;
    }

    // Reads three or four plain numbers; a missing fourth becomes 1. So (1, 0.5, 0) gives 1, 0.5,
    // 0, 1. Property references are not accepted here, unlike in ColorValue.
    void ConstantVector(float v[4])
    {
        Expect('(');
        v[0] = Number();
        Expect(',');
        v[1] = Number();
        Expect(',');
        v[2] = Number();
        v[3] = 1.0f;
        if (Peek() == ',')
        {
            Next();
            v[3] = Number();
        }
        Expect(')');
    }

    // Options may come in any order and repeat, the last one winning. An unknown token ends the
    // list without an error; the caller's check for the closing brace then reports it.
    ParserTextureDefault TextureOptions()
    {
        ParserTextureDefault texture;
        for (;;)
        {
            switch (Peek())
            {
            case kTokTexDimension:
                texture.dimension = m_Value.ival;
                Next();
                break;
            case kTokTexGen:
                Next();
                texture.texGen = Take(kTokTexGenMode).ival;
                break;
            case kTokMatrix:
                Next();
                texture.matrixName = Take(kTokPropertyRef).text;
                break;
            // Accepted and dropped, so texts that carry this option still parse.
            case kTokLightmapMode:
                Next();
                break;
            default:
                return texture;
            }
        }
    }

    // --- shader structure

    void ShaderBody(int depth)
    {
        // Shared by the shader and its categories. Results go straight into the shader, so
        // sub-shaders from nested categories end up in one flat list in source order. The loop
        // leaves at the first token it does not know, and the caller checks that this is the
        // closing brace.
        for (;;)
        {
            switch (Peek())
            {
            case kTokCategory:
                Category(depth + 1);
                break;
            case kTokSubShader:
                gParse.shader->subShaders.push_back(SubShader());
                break;
            case kTokFallback:
            {
                Next();
                if (Peek() == kTokOff)
                {
                    Next();
                    gParse.shader->fallbackOff = 1;
                    break;
                }
                std::string fallback = Take(kTokString).text;
                // A number may follow the name; it is checked for syntax and its value is ignored.
                if (Peek() == ',')
                {
                    Next();
                    Number();
                }
                gParse.shader->fallbackName = std::move(fallback);
                break;
            }
            case kTokDependency:
            {
                Next();
                std::string dependency = Take(kTokString).text;
                Expect('=');
                std::string shaderName = Take(kTokString).text;
                // Pairs are appended in source order, and repeated names are kept.
                gParse.shader->dependencies.emplace_back(std::move(dependency), std::move(shaderName));
                break;
            }
            case kTokCustomEditor:
                Next();
                gParse.shader->customEditorName = Take(kTokString).text;
                break;
            default:
                return;
            }
        }
    }

    void Category(int depth)
    {
        Expect(kTokCategory);
        // The limit is tested only when a brace is next, so a missing brace is still reported as a
        // syntax error. At level 1999 the stack would hold 8 + 5 * 1998 + 2 = 10000 entries, which
        // is full; level 1998 still passes.
        if (Peek() == '{' && depth > kMaxCategoryDepth)
            Exhausted();
        Expect('{');
        PushParserState();
        // State commands come first in a category. One that follows a sub-shader or a nested
        // category is not seen by ShaderBody and fails on the closing brace.
        StateCommands();
        ShaderBody(depth);
        Expect('}');
        // Skipped when something inside throws; ParseShaderText then removes the records that are
        // left.
        PopParserState();
    }

    std::unique_ptr<ParserSubShader> SubShader()
    {
        Expect(kTokSubShader);
        Expect('{');
        PushParserState();
        auto subShader = std::make_unique<ParserSubShader>();
        // A sub-shader needs at least one pass. Commands between passes change the sub-shader's
        // own record, so they reach the passes after them but not those before. Commands after the
        // last pass are a syntax error, because another pass is then required.
        do
        {
            StateCommands();
            subShader->passes.push_back(Pass());
        } while (Peek() != '}');
        Next();
        // Read at the end and before the pop, so tags and lod given between passes count, and so
        // do those inherited from the categories around it.
        subShader->tags = Top().tags;
        subShader->lod = Top().lod;
        PopParserState();
        return subShader;
    }

    std::unique_ptr<ParserBasePass> Pass()
    {
        switch (Peek())
        {
        case kTokPass:
        {
            Next();
            Expect('{');
            PushParserState();
            // Keeps programs read before this pass, in whatever scope, from ending up in it.
            for (auto& p : gParse.pending)
                p.reset();
            StateCommands();
            // Texture stages follow the state commands. A state command after the first stage is a
            // syntax error.
            std::vector<ParserTextureStage> stages = TextureStages();
            Expect('}');
            auto pass = std::make_unique<ParserPass>();
            // The record must be copied before PopParserState deletes it. A pass without its own
            // name keeps the one inherited from the outer record.
            pass->name = Top().name;
            pass->state = Top().state;
            pass->tags = Top().tags;
            for (int i = 0; i < kProgramSlotCount; ++i)
                pass->programs[i] = std::move(gParse.pending[i]);
            pass->stages = std::move(stages);
            PopParserState();
            return pass;
        }
        case kTokGrabPass:
        {
            Next();
            Expect('{');
            // No state record is pushed: this pass starts with empty tags and inherits nothing
            // from the scopes around it.
            auto pass = std::make_unique<ParserGrabPass>();
            for (bool more = true; more;)
            {
                switch (Peek())
                {
                case kTokTags:
                    MergeTags(pass->tags, TagBlock());
                    break;
                case kTokNameKw:
                    Next();
                    pass->name = UpperCased(Take(kTokString).text);
                    break;
                case kTokString:
                    // A bare string is the texture name and is kept as written, while the pass
                    // name above is upper-cased.
                    pass->textureName = Take(kTokString).text;
                    break;
                default:
                    more = false;
                }
            }
            Expect('}');
            return pass;
        }
        case kTokUsePass:
        {
            Next();
            auto pass = std::make_unique<ParserUsePass>();
            // Stored as written; only names given with the name command are upper-cased by this
            // parser.
            pass->name = Take(kTokString).text;
            return pass;
        }
        default:
            SyntaxError();
        }
    }

    ParserTagMap TagBlock()
    {
        Expect(kTokTags);
        Expect('{');
        ParserTagMap tags;
        for (;;)
        {
            const int token = Peek();
            if (token != kTokName && token != kTokString)
                break;
            // Key and value must be the same kind of token, both names or both strings.
            const std::string key = Take(token).text;
            Expect('=');
            const std::string value = Take(token).text;
            const int keyID = GetTagID(key);
            // Within one block the last value of a key wins, but MergeTags keeps the first across
            // blocks. Setting A to 1 and then 2 in one block gives 2, and a later block in the
            // same scope setting A to 3 leaves it at 2.
            tags[keyID] = GetTagID(value);
        }
        Expect('}');
        return tags;
    }

    // --- render-state commands

    ParserFloat Reference()
    {
        // The value 0 is a placeholder; the name index marks the field as taken from a property.
        return ParserFloat(0.0f, PropertyNameID(Take(kTokPropertyRef).text));
    }

    // A code-valued keyword of the given token, or a property reference.
    ParserFloat CodeValue(int token)
    {
        if (Peek() == token)
        {
            // Read before Next, as the value belongs to the token being consumed.
            const int code = m_Value.ival;
            Next();
            return ParserFloat(static_cast<float>(code));
        }
        if (Peek() == kTokPropertyRef)
            return Reference();
        SyntaxError();
    }

    ParserFloat FloatValue()
    {
        if (Peek() == kTokNumber)
            return ParserFloat(Number());
        if (Peek() == kTokPropertyRef)
            return Reference();
        SyntaxError();
    }

    ParserFloat SwitchValue()
    {
        if (Peek() == kTokOn || Peek() == kTokOff)
        {
            const bool on = Peek() == kTokOn;
            Next();
            return ParserFloat(on ? 1.0f : 0.0f);
        }
        if (Peek() == kTokPropertyRef)
            return Reference();
        SyntaxError();
    }

    // For fields that are plain bytes and have no room for a name index, so a property reference
    // is a syntax error here. SwitchValue is the version that accepts one.
    uint8_t OnOff()
    {
        if (Peek() == kTokOn || Peek() == kTokOff)
        {
            const bool on = Peek() == kTokOn;
            Next();
            return on ? 1 : 0;
        }
        SyntaxError();
    }

    ParserVector ColorValue()
    {
        ParserVector v;
        // A single reference stands for the whole vector and goes into vectorNameID. In the
        // parenthesised form each component may be a number or a reference of its own, and a
        // missing fourth becomes 1.
        if (Peek() == kTokPropertyRef)
        {
            v = ParserVector(0, 0, 0, 0);
            v.vectorNameID = PropertyNameID(Take(kTokPropertyRef).text);
            return v;
        }
        Expect('(');
        v.x = FloatValue();
        Expect(',');
        v.y = FloatValue();
        Expect(',');
        v.z = FloatValue();
        v.w = ParserFloat(1.0f);
        if (Peek() == ',')
        {
            Next();
            v.w = FloatValue();
        }
        Expect(')');
        return v;
    }

    static bool IsStateCommand(int token)
    {
        // Must stay in step with the switch in StateCommand. A token listed here without a case
        // there ends in a syntax error, and a case there without an entry here is not reached.
        switch (token)
        {
        case kTokLod: case kTokNameKw: case kTokTags: case kTokBindChannels: case kTokMaterial: case kTokFog:
        case kTokStencil: case kTokColor: case kTokLighting: case kTokSeparateSpecular: case kTokColorMaterial:
        case kTokAlphaToMask: case kTokZWrite: case kTokZTest: case kTokAlphaTest: case kTokCull: case kTokBlend:
        case kTokBlendOp2: case kTokColorMaskKw: case kTokOffset: case kTokGpuProgramID: case kTokProgram:
            return true;
        default:
            return false;
        }
    }

    void StateCommands()
    {
        // Zero commands are fine. The loop ends at the first token that starts no command, which
        // is left unread for the caller.
        while (IsStateCommand(Peek()))
            StateCommand();
    }

    void StateCommand()
    {
        // The reference holds for the whole command, because no command pushes or pops a record,
        // not even a program block.
        ParserPassState& s = Top().state;
        const int token = Peek();
        if (token == kTokTags)
        {
            // Handled before Next because TagBlock expects the keyword itself. Top() already holds
            // the outer scope's tags from the copy, which is how those win over the ones read
            // here.
            MergeTags(Top().tags, TagBlock());
            return;
        }
        Next();
        switch (token)
        {
        case kTokLod:
            Top().lod = Integer();
            break;
        case kTokNameKw:
            Top().name = UpperCased(Take(kTokString).text);
            break;
        case kTokBindChannels:
        {
            Expect('{');
            // Collected on the side and merged once the block is complete. The block needs at
            // least one entry, and name and target are separated by a comma here, unlike in a
            // sub-program.
            ParserChannelBindings bindings;
            do
            {
                Expect(kTokBind);
                const std::string channelName = Take(kTokString).text;
                Expect(',');
                const int target = Take(kTokChannel).ival;
                bindings.Bind(MeshChannelIndex(channelName), target, true, gParse.errors);
            } while (Peek() == kTokBind);
            Expect('}');
            s.channels.Merge(bindings);
            break;
        }
        case kTokMaterial:
            Expect('{');
            // A break inside the switch leaves only the switch, hence the flag to end the loop.
            // Entries may come in any order, and a repeated one replaces the earlier value. The
            // fog and stencil blocks work the same way.
            for (bool more = true; more;)
            {
                switch (Peek())
                {
                case kTokAmbient: Next(); s.ambient = ColorValue(); break;
                case kTokDiffuse: Next(); s.diffuse = ColorValue(); break;
                case kTokSpecular: Next(); s.specular = ColorValue(); break;
                case kTokEmission: Next(); s.emission = ColorValue(); break;
                case kTokShininess: Next(); s.shininess = FloatValue(); break;
                default: more = false;
                }
            }
            Expect('}');
            break;
        case kTokFog:
            Expect('{');
            for (bool more = true; more;)
            {
                switch (Peek())
                {
                case kTokColor: Next(); s.fogColor = ColorValue(); break;
                case kTokMode: Next(); s.fogMode = Take(kTokFogMode).ival; break;
                case kTokDensity: Next(); s.fogDensity = FloatValue(); break;
                case kTokRange:
                    Next();
                    s.fogStart = FloatValue();
                    Expect(',');
                    s.fogEnd = FloatValue();
                    break;
                default: more = false;
                }
            }
            Expect('}');
            break;
        case kTokStencil:
            Expect('{');
            for (bool more = true; more;)
            {
                switch (Peek())
                {
                // The first index of stencilOp is the group: 0 for the plain keywords, 1 for
                // front, 2 for back. The second is 0 for pass, 1 for fail, 2 for depth fail and 3
                // for the comparison. A keyword writes one group only, so the plain ones leave
                // front and back untouched.
                case kTokRef: Next(); s.stencilRef = FloatValue(); break;
                case kTokReadMask: Next(); s.stencilReadMask = FloatValue(); break;
                case kTokWriteMask: Next(); s.stencilWriteMask = FloatValue(); break;
                case kTokComp: Next(); s.stencilOp[0][3] = CodeValue(kTokCmpFunc); break;
                case kTokStencilPass: Next(); s.stencilOp[0][0] = CodeValue(kTokStencilOp); break;
                case kTokFail: Next(); s.stencilOp[0][1] = CodeValue(kTokStencilOp); break;
                case kTokZFail: Next(); s.stencilOp[0][2] = CodeValue(kTokStencilOp); break;
                case kTokCompFront: Next(); s.stencilOp[1][3] = CodeValue(kTokCmpFunc); break;
                case kTokPassFront: Next(); s.stencilOp[1][0] = CodeValue(kTokStencilOp); break;
                case kTokFailFront: Next(); s.stencilOp[1][1] = CodeValue(kTokStencilOp); break;
                case kTokZFailFront: Next(); s.stencilOp[1][2] = CodeValue(kTokStencilOp); break;
                case kTokCompBack: Next(); s.stencilOp[2][3] = CodeValue(kTokCmpFunc); break;
                case kTokPassBack: Next(); s.stencilOp[2][0] = CodeValue(kTokStencilOp); break;
                case kTokFailBack: Next(); s.stencilOp[2][1] = CodeValue(kTokStencilOp); break;
                case kTokZFailBack: Next(); s.stencilOp[2][2] = CodeValue(kTokStencilOp); break;
                default: more = false;
                }
            }
            Expect('}');
            break;
        case kTokColor:
            s.color = ColorValue();
            break;
        case kTokLighting:
            s.lighting = OnOff();
            break;
        case kTokSeparateSpecular:
            s.separateSpecular = OnOff();
            break;
        case kTokColorMaterial:
            s.colorMaterial = Take(kTokColorMaterialMode).ival;
            break;
        case kTokAlphaToMask:
            s.alphaToMask = SwitchValue();
            break;
        case kTokZWrite:
            s.zWrite = SwitchValue();
            break;
        case kTokZTest:
            if (Peek() == kTokOn || Peek() == kTokOff)
            {
                // On writes 4, the same code as the default in SetDefaultParserState, and Off
                // writes 0. The token has to be looked at before Next consumes it.
                s.zTest = ParserFloat(Peek() == kTokOn ? 4.0f : 0.0f);
                Next();
            }
            else
                s.zTest = CodeValue(kTokCmpFunc);
            break;
        case kTokAlphaTest:
            // Off takes no reference value and leaves alphaTestRef as inherited. On and the
            // comparison keywords require one.
            if (Peek() == kTokOff)
            {
                Next();
                s.alphaTest = ParserFloat(0.0f);
            }
            else if (Peek() == kTokOn)
            {
                Next();
                s.alphaTest = ParserFloat(4.0f);
                s.alphaTestRef = FloatValue();
            }
            else
            {
                s.alphaTest = CodeValue(kTokCmpFunc);
                s.alphaTestRef = FloatValue();
            }
            break;
        case kTokCull:
            if (Peek() == kTokOff)
            {
                Next();
                s.cull = ParserFloat(0.0f);
            }
            else
                s.cull = CodeValue(kTokCullMode);
            break;
        case kTokBlend:
            if (Peek() == kTokOff)
            {
                Next();
                // Off writes the same factors as the defaults, so it undoes blending inherited
                // from an outer scope.
                s.srcBlend = s.srcBlendAlpha = ParserFloat(1.0f);
                s.destBlend = s.destBlendAlpha = ParserFloat(0.0f);
            }
            else
            {
                const ParserFloat src = CodeValue(kTokBlendFactor);
                const ParserFloat dst = CodeValue(kTokBlendFactor);
                s.srcBlend = src;
                s.destBlend = dst;
                // Factors after a comma apply to alpha alone. Without them alpha gets the same
                // pair as colour, which also replaces an alpha pair inherited from outside.
                if (Peek() == ',')
                {
                    Next();
                    s.srcBlendAlpha = CodeValue(kTokBlendFactor);
                    s.destBlendAlpha = CodeValue(kTokBlendFactor);
                }
                else
                {
                    s.srcBlendAlpha = src;
                    s.destBlendAlpha = dst;
                }
            }
            break;
        case kTokBlendOp2:
        {
            const ParserFloat op = CodeValue(kTokBlendOp);
            s.blendOp = op;
            // Alpha follows colour unless a second operation comes after the comma.
            s.blendOpAlpha = op;
            if (Peek() == ',')
            {
                Next();
                s.blendOpAlpha = CodeValue(kTokBlendOp);
            }
            break;
        }
        case kTokColorMaskKw:
            if (Peek() == kTokOff)
            {
                Next();
                s.colorMask = ParserFloat(0.0f);
            }
            else
                s.colorMask = CodeValue(kTokColorMask);
            break;
        case kTokOffset:
            s.offsetFactor = FloatValue();
            Expect(',');
            s.offsetUnits = FloatValue();
            break;
        case kTokGpuProgramID:
            s.gpuProgramID = Integer();
            break;
        case kTokProgram:
            ProgramBlock();
            break;
        default:
            SyntaxError();
        }
    }

    // --- texture stages

    std::vector<ParserTextureStage> TextureStages()
    {
        std::vector<ParserTextureStage> stages;
        while (Peek() == kTokSetTexture)
        {
            Next();
            const int textureID = PropertyNameID(Take(kTokPropertyRef).text);
            ParserTextureStage stage;
            // The block is optional; without it the stage keeps its default combiners and carries
            // just the texture.
            if (Peek() == '{')
            {
                Next();
                StageCommands(stage);
                Expect('}');
            }
            stage.textureNameID = textureID;
            stages.push_back(stage);
        }
        return stages;
    }

    void StageCommands(ParserTextureStage& stage)
    {
        for (;;)
        {
            switch (Peek())
            {
            case kTokConstantColor:
                Next();
                stage.constantColor = ColorValue();
                // Tells a colour written in the shader from the stage's default one.
                stage.hasConstantColor = 1;
                break;
            case kTokCombine:
            {
                Next();
                const uint32_t color = Combiner();
                // Without a comma the same word serves for alpha unchanged. A separately written
                // alpha combiner gets bit 2 set in both operand bytes: 0x01010002 becomes
                // 0x01050006.
                uint32_t alpha = color;
                if (Peek() == ',')
                {
                    Next();
                    // The alpha combiner reads the alpha of both main operands.
                    alpha = Combiner() | 0x00040004u;
                }
                stage.colorCombiner = color;
                stage.alphaCombiner = alpha;
                break;
            }
            case kTokMatrix:
                Next();
                stage.matrixNameID = PropertyNameID(Take(kTokPropertyRef).text);
                break;
            default:
                return;
            }
        }
    }

    // Returns the source's code, or the code plus 8 for "one minus source": source 3 gives 3 plain
    // and 11 inverted.
    uint32_t Operand()
    {
        if (Peek() == kTokCombineSource)
        {
            const int code = m_Value.ival;
            Next();
            return static_cast<uint32_t>(code);
        }
        Expect(kTokCombineOne);
        Expect('-');
        return static_cast<uint32_t>(Take(kTokCombineSource).ival + 8);
    }

    // Packs one combiner into four bytes: scale, first operand, operation, second operand, from
    // high to low. With sources 1 and 2, a product with double scale gives 0x02010102. Operand
    // order is as written in the text.
    uint32_t Combiner()
    {
        const uint32_t a = Operand();
        uint32_t op = 0, b = 0;
        switch (Peek())
        {
        case '*':
        {
            Next();
            const uint32_t m = Operand();
            // Only after the second operand can a plain product be told from a three-operand form.
            // Those forms hide the middle operand in the low bits of the operation: 1 * 2 + 3
            // gives operation 0xA2 and the word 0x0101A203. Operand codes must stay below 0x20, or
            // they would run into the next form.
            if (Peek() == '+')
            {
                Next();
                if (Peek() == '-')
                {
                    Next();
                    op = 0xC0 + m;
                }
                else
                    op = 0xA0 + m;
                b = Operand();
            }
            else if (Peek() == '-')
            {
                Next();
                op = 0xE0 + m;
                b = Operand();
            }
            else
            {
                // A plain product has no third operand, so the one already read becomes the
                // second.
                op = 1;
                b = m;
            }
            break;
        }
        case '+':
            Next();
            op = 2;
            // A minus straight after the plus is a separate operation, 3 instead of 2, not a
            // negative operand.
            if (Peek() == '-')
            {
                Next();
                op = 3;
            }
            b = Operand();
            break;
        case '-':
            Next();
            op = 4;
            b = Operand();
            break;
        case kTokDot3:
            Next();
            op = 6;
            b = Operand();
            break;
        case kTokDot3RGBA:
            Next();
            op = 7;
            b = Operand();
            break;
        case kTokLerp:
            Next();
            Expect('(');
            // The blend source must be a plain source, with no inverted form. Source 3 gives
            // operation 0x83.
            op = 0x80 + static_cast<uint32_t>(Take(kTokCombineSource).ival);
            Expect(')');
            b = Operand();
            break;
        default:
            break;
        }
        // The scale is a suffix to the whole expression and is 1 when absent. A lone operand
        // leaves operation and second operand at 0.
        uint32_t scale = 1;
        if (Peek() == kTokDouble)
        {
            Next();
            scale = 2;
        }
        else if (Peek() == kTokQuad)
        {
            Next();
            scale = 4;
        }
        return (scale << 24) | ((a & 0xFF) << 16) | ((op & 0xFF) << 8) | (b & 0xFF);
    }

    // --- programs

    void ProgramBlock()
    {
        const std::string kindText = Take(kTokString).text;
        Expect('{');
        std::unique_ptr<ParserProgram> program = ProgramList();
        Expect('}');
        // Looked up after the block has been read, so the parser is past the closing brace when an
        // unknown kind is reported. The program is then dropped and parsing goes on with the next
        // command.
        const int kind = ProgramKind(kindText);
        if (kind < 0)
        {
            AddError("Shader program had errors");
            return;
        }
        // A second program of the same kind is reported and still replaces the first.
        if (gParse.pending[kind])
            AddError(FormatString("Shader program of type '%s' already exists", kindText.c_str()));
        gParse.pending[kind] = std::move(program);
    }

    std::unique_ptr<ParserProgram> ProgramList()
    {
        auto program = std::make_unique<ParserProgram>();
        while (Peek() == kTokSubProgram)
        {
            Next();
            if (Peek() == kTokString)
            {
                const std::string platformName = Take(kTokString).text;
                Expect('{');
                // Set just before the body, which reads it on entry. A sub-program without a
                // platform string is kept on every platform.
                gParse.skipSubProgram = IsSubProgramForOtherPlatform(gParse.platform, platformName.c_str());
            }
            else
                Expect('{');
            std::unique_ptr<ParserSubProgram> sub = SubProgramBody();
            Expect('}');
            // Must be lowered again, or the next sub-program without a platform string would be
            // skipped too.
            gParse.skipSubProgram = false;
            if (sub)
                program->subPrograms.push_back(std::move(sub));
        }
        return program;
    }

    // Reads index, name and size whether or not there is a sub-program to fill. Scalars have size
    // 1 and take no number; with optionalDim a missing size means 4; otherwise the size is
    // required.
    void VectorParam(ParserSubProgram* sub, int type, bool scalar, bool optionalDim)
    {
        const int index = Integer();
        const std::string name = Take(kTokPropertyRef).text;
        int dim = scalar ? 1 : 4;
        if (!scalar && (!optionalDim || Peek() == kTokNumber))
            dim = Integer();
        if (sub)
            sub->AddVectorParam(type, index, dim, name);
    }

    // Returns null for a skipped sub-program. Its tokens are still read in full, so the closing
    // brace is found and syntax errors in it are reported on every platform.
    std::unique_ptr<ParserSubProgram> SubProgramBody()
    {
        std::unique_ptr<ParserSubProgram> sub;
        if (!gParse.skipSubProgram)
            sub = std::make_unique<ParserSubProgram>();
        ParserSubProgram* sp = sub.get();
        for (;;)
        {
            const int token = Peek();
            switch (token)
            {
            case kTokString:
            {
                std::string text = Take(kTokString).text;
                // If there are several strings, the last one is the program's text.
                if (sp)
                    sp->programText = std::move(text);
                break;
            }
            case kTokBind:
            {
                Next();
                const std::string channelName = Take(kTokString).text;
                const int target = Take(kTokChannel).ival;
                if (sp)
                    sp->channels.Bind(MeshChannelIndex(channelName), target, false, gParse.errors);
                break;
            }
            case kTokFloat: Next(); VectorParam(sp, kParamFloat, true, false); break;
            case kTokVector: Next(); VectorParam(sp, kParamFloat, false, true); break;
            case kTokScalarInt: Next(); VectorParam(sp, kParamInt, true, false); break;
            case kTokVectorInt: Next(); VectorParam(sp, kParamInt, false, false); break;
            case kTokScalarBool: Next(); VectorParam(sp, kParamBool, true, false); break;
            case kTokVectorBool: Next(); VectorParam(sp, kParamBool, false, false); break;
            case kTokScalarHalf: Next(); VectorParam(sp, kParamHalf, true, false); break;
            case kTokVectorHalf: Next(); VectorParam(sp, kParamHalf, false, false); break;
            case kTokScalarShort: Next(); VectorParam(sp, kParamShort, true, false); break;
            case kTokVectorShort: Next(); VectorParam(sp, kParamShort, false, false); break;
            case kTokMatrix:
            case kTokMatrixHalf:
            {
                Next();
                const int index = Integer();
                const std::string name = Take(kTokPropertyRef).text;
                // The row count is optional and defaults to 4.
                const int rows = Peek() == kTokNumber ? Integer() : 4;
                if (sp)
                    sp->AddMatrixParam(token == kTokMatrix ? kParamFloat : kParamHalf, index, name, rows);
                break;
            }
            case kTokSetTexture:
            {
                Next();
                // Two forms: with an explicit unit, where the sampler defaults to that unit, or
                // without any numbers.
                if (Peek() == kTokNumber)
                {
                    const int unit = Integer();
                    const std::string name = Take(kTokPropertyRef).text;
                    const int dim = Take(kTokTexDimension).ival;
                    const int sampler = Peek() == kTokNumber ? Integer() : unit;
                    if (sp)
                        sp->AddTextureParam(unit, name, dim, sampler);
                }
                else
                {
                    const std::string name = Take(kTokPropertyRef).text;
                    const int dim = Take(kTokTexDimension).ival;
                    if (sp)
                    {
                        // The unit is the number of textures added so far, so in a list without
                        // numbers the third texture gets unit 2, and its sampler is the same.
                        const int unit = static_cast<int>(sp->textureParams.size());
                        sp->AddTextureParam(unit, name, dim, unit);
                    }
                }
                break;
            }
            case kTokKeywords:
            {
                Next();
                Expect('{');
                std::vector<std::string> names;
                // The list may be empty; SetKeywords is then called with no names.
                while (Peek() == kTokString)
                    names.push_back(Take(kTokString).text);
                Expect('}');
                if (sp)
                    sp->SetKeywords(names);
                break;
            }
            case kTokConstBuffer:
            case kTokBindCB:
            {
                Next();
                const std::string name = Take(kTokString).text;
                const int value = Integer();
                // Both keywords have the same layout, a name and an integer, and differ in which
                // list receives them.
                if (sp && token == kTokConstBuffer)
                    sp->AddConstantBuffer(name, value);
                else if (sp)
                    sp->AddConstantBufferBinding(name, value);
                break;
            }
            case kTokSetBuffer:
            {
                Next();
                const int index = Integer();
                const std::string name = Take(kTokPropertyRef).text;
                if (sp)
                    sp->bufferParams.push_back(ParserBufferParam{name, index});
                break;
            }
            default:
                return sub;
            }
        }
    }
};
}

// Adds the message to the error list and returns; ending the parse is left to the caller.
int yyerror(const char* message)
{
    AddError(FormatString("Parse error: %s", message));
    return 0;
}

// Returns 0 on success, 1 on a syntax error and 2 when nesting or memory runs out. Objects held by
// the rules are freed as the exception unwinds, but state records on the stack stay for
// ParseShaderText to remove.
int yyparse()
{
    try
    {
        Grammar grammar;
        grammar.Shader();
        return 0;
    }
    catch (const ParseAbort& abort)
    {
        return abort.result;
    }
    catch (const std::bad_alloc&)
    {
        yyerror("memory exhausted");
        return 2;
    }
}

bool IsSubProgramForOtherPlatform(int platform, const char* subProgramText)
{
    // Indexed by platform number, 0 to 14; a null entry means that platform filters nothing. The
    // space after "gles" keeps it from matching "glesdesktop ".
    static const char* const kPlatformNames[] = {
        "opengl", "d3d9", "d3d11", "ps3", nullptr, nullptr, "xbox360", nullptr, "gles ", "flash", "glesdesktop ",
        nullptr, "psp2", "ps4", "xboxone",
    };
    // When in doubt the sub-program is kept: a null text, a number outside the table or a platform
    // without a name all give false.
    if (!subProgramText || platform < 0 || platform > 14 || !kPlatformNames[platform])
        return false;
    // The name may stand anywhere in the text. For platform 2, "d3d11 " gives false and is kept,
    // while "d3d9 " gives true and is skipped.
    return std::strstr(subProgramText, kPlatformNames[platform]) == nullptr;
}

void InitParserStateRecord(ParserStateRecord& record)
{
    // Resets the whole record, tags, name and lod included. SetDefaultParserState writes only the
    // state part, so it has to run after this.
    record = ParserStateRecord();
}

void SetDefaultParserState(ParserStateRecord& record)
{
    ParserPassState& s = record.state;
    // These are the codes the commands write too: 4 is what a depth test of On stores, and 0 for
    // alphaTest is what Off stores. Changing a default changes every shader that does not set the
    // field itself.
    s.zTest = ParserFloat(4.0f);
    s.zWrite = ParserFloat(1.0f);
    s.alphaTest = ParserFloat(0.0f);
    s.alphaTestRef = ParserFloat(0.0f);
    s.shininess = ParserFloat(0.0f);
    s.cull = ParserFloat(2.0f);
    s.offsetFactor = s.offsetUnits = ParserFloat(0.0f);
    s.lighting = 0;
    s.alphaToMask = ParserFloat(0.0f);
    s.srcBlend = s.srcBlendAlpha = ParserFloat(1.0f);
    s.destBlend = s.destBlendAlpha = ParserFloat(0.0f);
    s.blendOp = s.blendOpAlpha = ParserFloat(0.0f);
    s.colorMask = ParserFloat(15.0f);
    s.color = s.diffuse = s.ambient = s.specular = s.emission = ParserVector(0, 0, 0, 1);
    s.separateSpecular = 0;
    for (auto& group : s.stencilOp)
    {
        group[0] = group[1] = group[2] = ParserFloat(0.0f);
        group[3] = ParserFloat(8.0f);
    }
    s.stencilReadMask = s.stencilWriteMask = ParserFloat(255.0f);
    s.stencilRef = ParserFloat(0.0f);
    // Without a fog block the fog values are references to these properties. A literal in a fog
    // block replaces the reference along with the value.
    s.fogStart = ParserFloat(0.0f, PropertyNameID("movra_FogStart"));
    s.fogEnd = ParserFloat(0.0f, PropertyNameID("movra_FogEnd"));
    s.fogDensity = ParserFloat(0.0f, PropertyNameID("movra_FogDensity"));
    s.fogColor = ParserVector(0, 0, 0, 0);
    s.fogColor.vectorNameID = PropertyNameID("movra_FogColor");
    s.fogMode = -1;
    s.gpuProgramID = -1;
    s.colorMaterial = 0;
    s.channels = ParserChannelBindings();
}

ParserShader* ParseShaderText(const char* text, size_t length, int platform, ShaderErrors& errors)
{
    // A null text is parsed as an empty one. With length 0 the byte order mark test below stops
    // before it touches the pointer.
    if (!text)
        length = 0;
    // Skips a UTF-8 byte order mark. A text of just those three bytes becomes empty.
    if (length > 2 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF)
    {
        text += 3;
        length -= 3;
    }

    // Bottom of the state stack for this parse. It is a local, so its address must be off the
    // stack before the function returns.
    ParserStateRecord defaults;
    InitParserStateRecord(defaults);
    SetDefaultParserState(defaults);

    // Every parse starts from a clean context, whatever an earlier failed parse left behind.
    while (!gParse.stack.empty())
    {
        // The bottom pointer refers to a local of an earlier call, so it is dropped without a
        // delete.
        if (gParse.stack.size() > 1)
            delete gParse.stack.back();
        gParse.stack.pop_back();
    }
    gParse.ResetPrograms();
    gParse.platform = platform;
    gCurrentShaderName.reserve(99);
    gCurrentShaderName.clear();
    gParse.stack.push_back(&defaults);
    gParse.errors = &errors;
    auto shader = std::make_unique<ParserShader>();
    gParse.shader = shader.get();

    // Token texts live only as long as the parse: they come from a block of their own, and
    // whatever is still in it goes with it.
    auto tempStrings = std::make_unique<StackAllocator>(32768, "ALLOC_TEMP_STRINGS");
    // Has to be in place before ScanBegin, so that it is there for the first token.
    SetTempStringAllocator(tempStrings.get());
    ScanBegin(text, length, &errors);
    const int result = yyparse();
    ScanEnd();
    // yylval is a global and would outlive the block, so its last text must be released while the
    // block still exists. The grammar's own copy went away when yyparse returned.
    yylval.text.Release();
    tempStrings.reset();
    SetTempStringAllocator(nullptr);

    gParse.shader = nullptr;
    gParse.errors = nullptr;
    // After a failed parse the records of the scopes left open are still here; after a good one
    // only the bottom record remains.
    while (gParse.stack.size() > 1)
        PopParserState();
    gParse.stack.clear();
    gParse.stack.shrink_to_fit();
    gParse.ResetPrograms();

    // On success the caller takes ownership. Errors that were only reported, such as an unknown
    // program kind, still give a shader, so the error list has to be checked as well. On failure
    // the half-built shader is destroyed here.
    return result == 0 ? shader.release() : nullptr;
}

void CleanupParserStates()
{
    // Does nothing when the stack is already empty, as it is after ParseShaderText returns. It
    // must not run during a parse, since the grammar needs the bottom record.
    while (gParse.stack.size() > 1)
        PopParserState();
    gParse.stack.clear();
    gParse.stack.shrink_to_fit();
}

// Parsed shaders hold tags and property references as ids made through these name tables, not as
// text.
void CleanupNames()
{
    FastPropertyName::Cleanup();
    CleanupTags();
    ShaderKeywordMap::Cleanup();
}
}
