/*
 * Turns one shader text into the tokens the parser asks for. ScanBegin copies the text into the
 * shared gScan, each yylex call returns the next token and leaves its value in yylval, and ScanEnd
 * frees the copy. The current scan state decides which keywords exist; keywords can switch that
 * state, and so can callers through SetScanState or RescanLastToken. Blanks, comments and
 * directives are consumed inside yylex and reach the caller only as line numbers or error entries.
 * Token texts are TempText values, stored in the installed temporary allocator or, without one, on
 * the heap.
 */
#include "Runtime/Shaders/Prismel/PrismelScanner.h"

#include <cfloat>
#include <cmath>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "Runtime/Memory/StackAllocator.h"
#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "Runtime/Shaders/ShaderErrors.h"

namespace Prismel
{
// Each token sets only the member that fits it: ival for keywords, masks and single characters,
// fval for numbers, text for names, strings and property references. The other members still hold
// values from earlier tokens, so read only the one that belongs to the token, and before the next
// yylex call.
TokenValue yylval;

namespace
{
// Null means that new token texts go to the heap.
StackAllocator* gTempStrings = nullptr;
}

// Texts stored earlier stay where they are and are later released through the allocator they came
// from. That allocator therefore has to outlive every TempText that still points to it, even after
// another one is installed here.
void SetTempStringAllocator(StackAllocator* allocator) { gTempStrings = allocator; }

StackAllocator* GetTempStringAllocator() { return gTempStrings; }

TempText& TempText::operator=(const TempText& other)
{
    // Assigning a text to itself must do nothing: assign could release the very storage it is
    // about to copy from.
    if (this != &other)
        assign(other.c_str(), other.size());
    return *this;
}

TempText& TempText::operator=(TempText&& other) noexcept
{
    // Without this check a self-move would release the text and leave it empty.
    if (this != &other)
    {
        // The old storage goes first, so the swap hands the source an empty text instead of this
        // one's former contents.
        Release();
        Swap(other);
    }
    return *this;
}

void TempText::Swap(TempText& other) noexcept
{
    // All four members travel together: the data has to stay paired with the allocator it must be
    // returned to.
    std::swap(m_Data, other.m_Data);
    std::swap(m_Size, other.m_Size);
    std::swap(m_Capacity, other.m_Capacity);
    std::swap(m_From, other.m_From);
}

void TempText::assign(const char* text, size_t length)
{
    // Storage from an allocator that is no longer the installed one is not reused.
    if (m_Data == nullptr || length + 1 > m_Capacity || m_From != gTempStrings)
    {
        // Storage only grows. After an 8-character text the capacity is 9, so any text of up to 8
        // characters reuses it, while one of 9 needs 10 bytes and a new allocation.
        Release();
        m_From = gTempStrings;
        m_Data = m_From ? static_cast<char*>(m_From->Allocate(length + 1, 1)) : nullptr;
        // Past its block the allocator turns to its overflow label; should that give nothing, the heap does.
        if (m_Data == nullptr)
        {
            // Clearing the owner marks the storage as heap memory, which is how Release picks the
            // matching way to free it. The next assign with an allocator installed sees the
            // mismatch and moves the text back to that allocator.
            m_From = nullptr;
            m_Data = static_cast<char*>(::operator new(length + 1));
        }
        // The capacity counts the terminating zero, unlike m_Size.
        m_Capacity = length + 1;
    }
    // An empty text may come with a null pointer, which must not reach memcpy.
    if (length > 0)
        memcpy(m_Data, text, length);
    m_Data[length] = 0;
    m_Size = length;
}

void TempText::Release()
{
    // Does nothing on an empty text, so repeated calls are harmless. Afterwards the object is as
    // good as new and can be assigned again.
    if (m_Data != nullptr)
    {
        if (m_From != nullptr)
            m_From->Deallocate(m_Data);
        else
            ::operator delete(m_Data);
    }
    m_Data = nullptr;
    m_Size = m_Capacity = 0;
    m_From = nullptr;
}

bool TempText::InAllocator(const StackAllocator& allocator) const
{
    // The owner alone does not settle it: a text that came from the allocator's overflow has
    // m_From set but lies outside the block, and gives false.
    return m_Data != nullptr && m_From == &allocator && allocator.InBlock(m_Data);
}

namespace
{
// One bit per scan state, so that a keyword can be valid in several. kInCommon leaves out the
// texture, fog, stencil and color material states, where a word such as "CULL" is not a keyword;
// in a texture block it comes out as a plain name.
enum : unsigned
{
    kInNormal = 1u << ScanNormal, kInTexture = 1u << ScanTexture, kInFog = 1u << ScanFog,
    kInColorMaterial = 1u << ScanColorMaterial, kInStencil = 1u << ScanStencil, kInTexGen = 1u << ScanTexGen,
    kInBind = 1u << ScanBind, kInCompare = 1u << ScanCompare, kInColorMask = 1u << ScanColorMask,
    kInCommon = kInNormal | kInTexGen | kInBind | kInCompare | kInColorMask,
    kInNT = kInNormal | kInTexture,
};

// One word the scanner knows. The text must be upper case, because only the input is folded before
// comparing, and its value becomes yylval.ival.
struct Keyword
{
    const char* text;
    unsigned states;
    int token;
    int value;
    int nextState; // -1: unchanged
};

// A word may have several rows as long as their states do not overlap, since the first row wins
// between equal ones. "COLOR" therefore leaves the bind state out of its general row, so that
// there it is a channel. "ONE" is a blend factor in normal state and kTokCombineOne in a texture
// block. Rows with ScanNormal as next state also end a state that was still waiting for its
// argument. Among rows sharing a token, the first supplies the word GetTokenName shows.
const Keyword kKeywords[] = {
    {"SHADER", kInCommon, kTokShader, 0, -1},
    {"PROPERTIES", kInCommon, kTokProperties, 0, -1},
    {"SUBSHADER", kInCommon, kTokSubShader, 0, -1},
    {"CATEGORY", kInCommon, kTokCategory, 0, -1},
    {"FALLBACK", kInCommon, kTokFallback, 0, -1},
    {"DEPENDENCY", kInCommon, kTokDependency, 0, -1},
    {"CUSTOMEDITOR", kInCommon, kTokCustomEditor, 0, -1},
    {"TAGS", kInCommon, kTokTags, 0, -1},
    {"LOD", kInCommon, kTokLod, 0, -1},
    {"NAME", kInCommon, kTokNameKw, 0, -1},
    {"BINDCHANNELS", kInCommon, kTokBindChannels, 0, -1},
    {"SEPARATESPECULAR", kInCommon, kTokSeparateSpecular, 0, -1},
    {"OFFSET", kInCommon, kTokOffset, 0, -1},
    {"ZWRITE", kInCommon, kTokZWrite, 0, -1},
    {"ALPHATOMASK", kInCommon, kTokAlphaToMask, 0, -1},
    {"CULL", kInCommon, kTokCull, 0, -1},
    {"MATERIAL", kInCommon, kTokMaterial, 0, -1},
    {"AMBIENT", kInCommon, kTokAmbient, 0, -1},
    {"DIFFUSE", kInCommon, kTokDiffuse, 0, -1},
    {"SPECULAR", kInCommon, kTokSpecular, 0, -1},
    {"EMISSION", kInCommon, kTokEmission, 0, -1},
    {"SHININESS", kInCommon, kTokShininess, 0, -1},
    {"LIGHTING", kInCommon, kTokLighting, 0, -1},
    {"GPUPROGRAMID", kInCommon, kTokGpuProgramID, 0, -1},
    {"RANGE", kInCommon | kInFog, kTokRange, 0, -1},
    {"ON", kInCommon, kTokOn, 0, -1},
    {"TRUE", kInCommon, kTokOn, 0, -1},
    {"OFF", kInCommon, kTokOff, 0, -1},
    {"FALSE", kInCommon, kTokOff, 0, -1},
    {"COLOR", (kInCommon & ~kInBind) | kInFog, kTokColor, 0, -1},
    {"BIND", kInCommon, kTokBind, 0, ScanBind},
    {"BIND", kInTexture, kTokBind, 0, -1},
    {"ZTEST", kInCommon, kTokZTest, 0, ScanCompare},
    {"ALPHATEST", kInCommon, kTokAlphaTest, 0, ScanCompare},
    {"FOG", kInCommon, kTokFog, 0, ScanFog},
    {"STENCIL", kInCommon, kTokStencil, 0, ScanStencil},
    {"COLORMASK", kInCommon, kTokColorMaskKw, 0, ScanColorMask},
    {"COLORMATERIAL", kInCommon, kTokColorMaterial, 0, ScanColorMaterial},
    {"BLEND", kInCommon, kTokBlend, 0, ScanNormal},
    {"BLENDOP", kInCommon, kTokBlendOp2, 0, ScanNormal},
    {"PASS", kInCommon, kTokPass, 0, ScanNormal},
    {"GRABPASS", kInCommon, kTokGrabPass, 0, ScanNormal},
    {"USEPASS", kInCommon, kTokUsePass, 0, ScanNormal},
    {"PROGRAM", kInCommon, kTokProgram, 0, ScanNormal},
    {"SUBPROGRAM", kInCommon, kTokSubProgram, 0, ScanNormal},
    {"FRONT", kInCommon, kTokCullMode, 1, -1},
    {"BACK", kInCommon, kTokCullMode, 2, -1},
    {"ZERO", kInCommon, kTokBlendFactor, 0, -1},
    {"ONE", kInCommon, kTokBlendFactor, 1, -1},
    {"DSTCOLOR", kInCommon, kTokBlendFactor, 2, -1},
    {"SRCCOLOR", kInCommon, kTokBlendFactor, 3, -1},
    {"ONEMINUSDSTCOLOR", kInCommon, kTokBlendFactor, 4, -1},
    {"SRCALPHA", kInCommon, kTokBlendFactor, 5, -1},
    {"ONEMINUSSRCCOLOR", kInCommon, kTokBlendFactor, 6, -1},
    {"DSTALPHA", kInCommon, kTokBlendFactor, 7, -1},
    {"ONEMINUSDSTALPHA", kInCommon, kTokBlendFactor, 8, -1},
    {"SRCALPHASATURATE", kInCommon, kTokBlendFactor, 9, -1},
    {"ONEMINUSSRCALPHA", kInCommon, kTokBlendFactor, 10, -1},
    {"CONSTANTCOLOR", kInCommon, kTokBlendFactor, 1, -1},
    {"ONEMINUSCONSTANTCOLOR", kInCommon, kTokBlendFactor, 0, -1},
    {"CONSTANTALPHA", kInCommon, kTokBlendFactor, 1, -1},
    {"ONEMINUSCONSTANTALPHA", kInCommon, kTokBlendFactor, 0, -1},
    {"ADD", kInCommon, kTokBlendOp, 0, -1},
    {"SUB", kInCommon, kTokBlendOp, 1, -1},
    {"REVSUB", kInCommon, kTokBlendOp, 2, -1},
    {"MIN", kInCommon, kTokBlendOp, 3, -1},
    {"MAX", kInCommon, kTokBlendOp, 4, -1},
    {"LOGICALCLEAR", kInCommon, kTokBlendOp, 5, -1},
    {"LOGICALSET", kInCommon, kTokBlendOp, 6, -1},
    {"LOGICALCOPY", kInCommon, kTokBlendOp, 7, -1},
    {"LOGICALCOPYINVERTED", kInCommon, kTokBlendOp, 8, -1},
    {"LOGICALNOOP", kInCommon, kTokBlendOp, 9, -1},
    {"LOGICALINVERT", kInCommon, kTokBlendOp, 10, -1},
    {"LOGICALAND", kInCommon, kTokBlendOp, 11, -1},
    {"LOGICALNAND", kInCommon, kTokBlendOp, 12, -1},
    {"LOGICALOR", kInCommon, kTokBlendOp, 13, -1},
    {"LOGICALNOR", kInCommon, kTokBlendOp, 14, -1},
    {"LOGICALXOR", kInCommon, kTokBlendOp, 15, -1},
    {"LOGICALEQUIV", kInCommon, kTokBlendOp, 16, -1},
    {"LOGICALANDREVERSE", kInCommon, kTokBlendOp, 17, -1},
    {"LOGICALANDINVERTED", kInCommon, kTokBlendOp, 18, -1},
    {"LOGICALORREVERSE", kInCommon, kTokBlendOp, 19, -1},
    {"LOGICALORINVERTED", kInCommon, kTokBlendOp, 20, -1},
    {"SETTEXTURE", kInNT, kTokSetTexture, 0, ScanTexture},
    {"2D", kInNT, kTokTexDimension, 2, ScanTexture},
    {"3D", kInNT, kTokTexDimension, 3, ScanTexture},
    {"CUBE", kInNT, kTokTexDimension, 4, ScanTexture},
    {"RECT", kInNT, kTokTexDimension, 2, ScanTexture},
    {"ANY", kInNT, kTokTexDimension, 5, ScanTexture},
    {"FLOAT", kInNT, kTokFloat, 0, -1},
    {"INT", kInNT, kTokFloat, 0, -1},
    {"VECTOR", kInNT, kTokVector, 0, -1},
    {"MATRIX", kInNT, kTokMatrix, 0, -1},
    {"MATRIXHALF", kInNT, kTokMatrixHalf, 0, -1},
    {"KEYWORDS", kInNT, kTokKeywords, 0, -1},
    {"CONSTBUFFER", kInNT, kTokConstBuffer, 0, -1},
    {"BINDCB", kInNT, kTokBindCB, 0, -1},
    {"SETBUFFER", kInNT, kTokSetBuffer, 0, -1},
    {"VECTORINT", kInNT, kTokVectorInt, 0, -1},
    {"SCALARINT", kInNT, kTokScalarInt, 0, -1},
    {"VECTORBOOL", kInNT, kTokVectorBool, 0, -1},
    {"SCALARBOOL", kInNT, kTokScalarBool, 0, -1},
    {"VECTORHALF", kInNT, kTokVectorHalf, 0, -1},
    {"SCALARHALF", kInNT, kTokScalarHalf, 0, -1},
    {"VECTORSHORT", kInNT, kTokVectorShort, 0, -1},
    {"SCALARSHORT", kInNT, kTokScalarShort, 0, -1},
    {"NEVER", kInCompare, kTokCmpFunc, 1, ScanNormal},
    {"LESS", kInCompare, kTokCmpFunc, 2, ScanNormal},
    {"EQUAL", kInCompare, kTokCmpFunc, 3, ScanNormal},
    {"LEQUAL", kInCompare, kTokCmpFunc, 4, ScanNormal},
    {"GREATER", kInCompare, kTokCmpFunc, 5, ScanNormal},
    {"NOTEQUAL", kInCompare, kTokCmpFunc, 6, ScanNormal},
    {"GEQUAL", kInCompare, kTokCmpFunc, 7, ScanNormal},
    {"ALWAYS", kInCompare, kTokCmpFunc, 8, ScanNormal},
    {"NEVER", kInStencil, kTokCmpFunc, 1, -1},
    {"LESS", kInStencil, kTokCmpFunc, 2, -1},
    {"EQUAL", kInStencil, kTokCmpFunc, 3, -1},
    {"LEQUAL", kInStencil, kTokCmpFunc, 4, -1},
    {"GREATER", kInStencil, kTokCmpFunc, 5, -1},
    {"NOTEQUAL", kInStencil, kTokCmpFunc, 6, -1},
    {"GEQUAL", kInStencil, kTokCmpFunc, 7, -1},
    {"ALWAYS", kInStencil, kTokCmpFunc, 8, -1},
    {"VERTEX", kInBind, kTokChannel, 1, ScanNormal},
    {"COLOR", kInBind, kTokChannel, 2, ScanNormal},
    {"COLOR0", kInBind, kTokChannel, 2, ScanNormal},
    {"NORMAL", kInBind, kTokChannel, 3, ScanNormal},
    {"TEXCOORD", kInBind, kTokChannel, 4, ScanNormal},
    {"TEXCOORD0", kInBind, kTokChannel, 5, ScanNormal},
    {"TEXCOORD1", kInBind, kTokChannel, 6, ScanNormal},
    {"TEXCOORD2", kInBind, kTokChannel, 7, ScanNormal},
    {"TEXCOORD3", kInBind, kTokChannel, 8, ScanNormal},
    {"TEXCOORD4", kInBind, kTokChannel, 9, ScanNormal},
    {"TEXCOORD5", kInBind, kTokChannel, 10, ScanNormal},
    {"TEXCOORD6", kInBind, kTokChannel, 11, ScanNormal},
    {"TEXCOORD7", kInBind, kTokChannel, 12, ScanNormal},
    {"ATTR0", kInBind, kTokChannel, 13, ScanNormal},
    {"ATTR1", kInBind, kTokChannel, 14, ScanNormal},
    {"ATTR2", kInBind, kTokChannel, 15, ScanNormal},
    {"ATTR3", kInBind, kTokChannel, 16, ScanNormal},
    {"ATTR4", kInBind, kTokChannel, 17, ScanNormal},
    {"ATTR5", kInBind, kTokChannel, 18, ScanNormal},
    {"ATTR6", kInBind, kTokChannel, 19, ScanNormal},
    {"ATTR7", kInBind, kTokChannel, 20, ScanNormal},
    {"ATTR8", kInBind, kTokChannel, 21, ScanNormal},
    {"ATTR9", kInBind, kTokChannel, 22, ScanNormal},
    {"ATTR10", kInBind, kTokChannel, 23, ScanNormal},
    {"ATTR11", kInBind, kTokChannel, 24, ScanNormal},
    {"ATTR12", kInBind, kTokChannel, 25, ScanNormal},
    {"ATTR13", kInBind, kTokChannel, 26, ScanNormal},
    {"ATTR14", kInBind, kTokChannel, 27, ScanNormal},
    {"ATTR15", kInBind, kTokChannel, 28, ScanNormal},
    {"MODE", kInFog, kTokMode, 0, -1},
    {"DENSITY", kInFog, kTokDensity, 0, -1},
    {"OFF", kInFog, kTokFogMode, 0, -1},
    {"LINEAR", kInFog, kTokFogMode, 1, -1},
    {"EXP", kInFog, kTokFogMode, 2, -1},
    {"EXP2", kInFog, kTokFogMode, 3, -1},
    {"GLOBAL", kInFog, kTokFogMode, -1, -1},
    {"}", kInFog | kInStencil | kInTexture, '}', 0, ScanNormal},
    {"REF", kInStencil, kTokRef, 0, -1},
    {"READMASK", kInStencil, kTokReadMask, 0, -1},
    {"WRITEMASK", kInStencil, kTokWriteMask, 0, -1},
    {"COMP", kInStencil, kTokComp, 0, -1},
    {"COMPFRONT", kInStencil, kTokCompFront, 0, -1},
    {"COMPBACK", kInStencil, kTokCompBack, 0, -1},
    {"FAIL", kInStencil, kTokFail, 0, -1},
    {"ZFAIL", kInStencil, kTokZFail, 0, -1},
    {"PASSFRONT", kInStencil, kTokPassFront, 0, -1},
    {"FAILFRONT", kInStencil, kTokFailFront, 0, -1},
    {"ZFAILFRONT", kInStencil, kTokZFailFront, 0, -1},
    {"PASSBACK", kInStencil, kTokPassBack, 0, -1},
    {"FAILBACK", kInStencil, kTokFailBack, 0, -1},
    {"ZFAILBACK", kInStencil, kTokZFailBack, 0, -1},
    {"PASS", kInStencil, kTokStencilPass, 0, -1},
    {"KEEP", kInStencil, kTokStencilOp, 0, -1},
    {"ZERO", kInStencil, kTokStencilOp, 1, -1},
    {"REPLACE", kInStencil, kTokStencilOp, 2, -1},
    {"INCRSAT", kInStencil, kTokStencilOp, 3, -1},
    {"DECRSAT", kInStencil, kTokStencilOp, 4, -1},
    {"INVERT", kInStencil, kTokStencilOp, 5, -1},
    {"INCRWRAP", kInStencil, kTokStencilOp, 6, -1},
    {"DECRWRAP", kInStencil, kTokStencilOp, 7, -1},
    {"EMISSION", kInColorMaterial, kTokColorMaterialMode, 1, ScanNormal},
    {"AMBIENTANDDIFFUSE", kInColorMaterial, kTokColorMaterialMode, 2, ScanNormal},
    {"CONSTANTCOLOR", kInTexture, kTokConstantColor, 0, -1},
    {"COMBINE", kInTexture, kTokCombine, 0, -1},
    {"QUAD", kInTexture, kTokQuad, 0, -1},
    {"DOUBLE", kInTexture, kTokDouble, 0, -1},
    {"LERP", kInTexture, kTokLerp, 0, -1},
    {"DOT3", kInTexture, kTokDot3, 0, -1},
    {"DOT3RGBA", kInTexture, kTokDot3RGBA, 0, -1},
    {"LIGHTMAPMODE", kInTexture, kTokLightmapMode, 0, -1},
    {"ONE", kInTexture, kTokCombineOne, 0, -1},
    {"TEXGEN", kInTexture, kTokTexGen, 0, ScanTexGen},
    {"PREVIOUS", kInTexture, kTokCombineSource, 0, -1},
    {"TEXTURE", kInTexture, kTokCombineSource, 1, -1},
    {"CONSTANT", kInTexture, kTokCombineSource, 2, -1},
    {"PRIMARY", kInTexture, kTokCombineSource, 3, -1},
    {"PREVIOUS ALPHA", kInTexture, kTokCombineSource, 4, -1},
    {"TEXTURE ALPHA", kInTexture, kTokCombineSource, 5, -1},
    {"CONSTANT ALPHA", kInTexture, kTokCombineSource, 6, -1},
    {"PRIMARY ALPHA", kInTexture, kTokCombineSource, 7, -1},
    {"SPHEREMAP", kInTexGen, kTokTexGenMode, 1, ScanTexture},
    {"OBJECTLINEAR", kInTexGen, kTokTexGenMode, 2, ScanTexture},
    {"EYELINEAR", kInTexGen, kTokTexGenMode, 3, ScanTexture},
    {"CUBEREFLECT", kInTexGen, kTokTexGenMode, 4, ScanTexture},
    {"CUBENORMAL", kInTexGen, kTokTexGenMode, 5, ScanTexture},
};

inline unsigned char UpperAscii(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}
inline bool IsLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}
inline bool IsNameStart(unsigned char c)
{
    // '#' starts a name, so a directive such as "#line" also matches as a name. Their order in
    // Match decides that tie for the directive.
    return IsLetter(c) || c == '_' || c == '#';
}
inline bool IsNameChar(unsigned char c)
{
    return IsNameStart(c) || IsDigit(c);
}
inline bool IsRefChar(unsigned char c)
{
    // The extra characters let a reference hold text with arguments, such as "[Range(0, 1)]". Line
    // ends are not among them, so a reference stays on one line.
    return IsNameChar(c) || c == ' ' || c == '(' || c == ')' || c == ',' || c == '.';
}
inline bool IsMaskChar(unsigned char c)
{
    const unsigned char u = UpperAscii(c);
    return u == '0' || u == 'R' || u == 'G' || u == 'B' || u == 'A';
}

// Keywords of each state, bucketed by their first (upper-case) byte.
struct KeywordIndex
{
    // The first index is the scan state, the second the folded first byte, so yylex compares only
    // words that can start at the current character. The pointers refer to kKeywords itself, and
    // each bucket keeps the table's order.
    std::vector<const Keyword*> buckets[kScanStateCount][256];
    KeywordIndex()
    {
        for (const Keyword& kw : kKeywords)
            for (int s = 0; s < kScanStateCount; ++s)
                if (kw.states & (1u << s))
                    buckets[s][UpperAscii(static_cast<unsigned char>(kw.text[0]))].push_back(&kw);
    }
};
const KeywordIndex& GetKeywordIndex()
{
    // Built on the first call and shared by all later scans.
    static const KeywordIndex index;
    return index;
}

struct ScannerState
{
    // The text and two zero bytes: a zero ends the input, so no read goes past the end.
    std::vector<unsigned char> buffer;
    // pos is the next byte to read and line the line it is on.
    size_t pos = 0;
    int line = 1;
    ScanState state = ScanNormal;
    // While set, yylex returns only kTokEnd. It starts out true, so nothing is scanned before
    // ScanBegin, and Fail sets it to stop a scan early.
    bool finished = true;
    ShaderErrors* errors = nullptr;
    // Where the latest token began and the line it began on. RescanLastToken needs both, as
    // reading a string can move the line as well as the position.
    size_t lastTokenStart = 0;
    int lastTokenLine = 1;
    // The position of a quote known to have no closing one after it; SIZE_MAX while no such quote
    // has been met.
    size_t noClosingQuoteFrom = SIZE_MAX;
};
ScannerState gScan;

inline unsigned char At(size_t p)
{
    // Looking ahead needs no bounds checks at the call site: positions past the buffer read as
    // zero, which matches no character the rules look for.
    return p < gScan.buffer.size() ? gScan.buffer[p] : 0;
}

// "#line" may have set the largest number already; later lines keep it.
inline void AdvanceLine()
{
    if (gScan.line < INT_MAX)
        ++gScan.line;
}

void Fail(const char* message)
{
    // The error is recorded before the scan is stopped, at the line reached so far. After that the
    // parser sees the end of its input.
    yyerror(message);
    gScan.finished = true;
}

void AddDirective(const std::string& text, int kind)
{
    if (gScan.errors)
        gScan.errors->AddShaderError(text, gScan.line, kind);
}

// Length of a line end at p ("\r\n", "\n\r", "\r" or "\n"), or 0.
size_t LineEndLength(size_t p)
{
    const unsigned char c = At(p);
    if (c != '\r' && c != '\n')
        return 0;
    const unsigned char d = At(p + 1);
    // Two equal characters are two line ends: "\n\n" gives 1 here and is counted again on the next
    // round, while "\r\n" is one end of length 2.
    if ((c == '\r' && d == '\n') || (c == '\n' && d == '\r'))
        return 2;
    return 1;
}

// One byte of a block comment; line ends are counted as they are read. -1 at the end.
int CommentGet()
{
    const unsigned char c = At(gScan.pos);
    if (c == 0)
        return -1;
    ++gScan.pos;
    // In "\r\n" the '\r' is passed over and the '\n' counts, so the pair adds one line. A '\r'
    // without a '\n' behind it counts by itself.
    if (c == '\n' || (c == '\r' && At(gScan.pos) != '\n'))
        AdvanceLine();
    return c;
}

// After "/*": nested comments, ended by the matching "*/".
bool SkipBlockComment()
{
    int depth = 1;
    for (;;)
    {
        int c = CommentGet();
        if (c < 0)
            break;
        if (c == '/')
        {
            c = CommentGet();
            if (c < 0)
                break;
            if (c == '*')
                ++depth;
        }
        else if (c == '*')
        {
            do
                c = CommentGet();
            while (c == '*');
            if (c < 0)
                break;
            if (c != '/')
                continue;
            if (--depth == 0)
                return true;
            c = CommentGet();
            if (c < 0)
                break;
            if (c == '*')
                ++depth;
        }
        else if (c == '\r')
        {
            if (CommentGet() < 0)
                break;
        }
    }
    // Every break above means the input ended inside the comment, and that ends the scan.
    Fail("Block comment not closed (EOF in comment)");
    return false;
}

// After "#line": the number becomes the line of the next line.
bool ReadLineDirective()
{
    while (At(gScan.pos) == ' ' || At(gScan.pos) == '\t')
        ++gScan.pos;
    long long value = 0;
    int digits = 0;
    for (;;)
    {
        const unsigned char c = At(gScan.pos);
        if (c == 0)
        {
            Fail("EOF in #LINE directive");
            return false;
        }
        ++gScan.pos;
        if (!IsDigit(c) || digits == 255)
            break;
        ++digits;
        // More digits than an int holds clamp to the largest line number.
        if (value <= INT_MAX)
            value = value * 10 + (c - '0');
    }
    gScan.line = value > INT_MAX ? INT_MAX : static_cast<int>(value);
    return true;
}

// After "#warning" or "#error": the rest of the line goes to the errors.
bool ReadMessageDirective(bool isError)
{
    // The message must have at least one character after the blanks and must be followed by a line
    // end. A directive that runs into the end of the input fails the scan instead of being
    // reported.
    const char* unterminated = isError ? "#error not terminated" : "#warning not terminated";
    while (At(gScan.pos) == ' ' || At(gScan.pos) == '\t')
        ++gScan.pos;
    unsigned char c = At(gScan.pos);
    if (c == 0 || c == '\n' || c == '\r')
    {
        Fail(unterminated);
        return false;
    }
    const size_t start = gScan.pos;
    while ((c = At(gScan.pos)) != '\n' && c != '\r')
    {
        if (c == 0)
        {
            Fail(unterminated);
            return false;
        }
        ++gScan.pos;
    }
    // Recorded before the line is advanced, so the entry carries the directive's own line. Even
    // "#error" lets the scan go on afterwards.
    AddDirective(std::string(reinterpret_cast<const char*>(&gScan.buffer[start]), gScan.pos - start),
                 isError ? ShaderErrors::kError : ShaderErrors::kWarning);
    // The line end is consumed here, so yylex does not count it a second time.
    gScan.pos += LineEndLength(gScan.pos);
    AdvanceLine();
    return true;
}

// In ScanColorMaterial everything but the two mode words is skipped.
int LexColorMaterial()
{
    for (;;)
    {
        const unsigned char c = At(gScan.pos);
        if (c == 0)
        {
            gScan.finished = true;
            return kTokEnd;
        }
        // Noted at every position tried, so when a word is found these hold its start.
        gScan.lastTokenStart = gScan.pos;
        gScan.lastTokenLine = gScan.line;
        size_t best = 0;
        const Keyword* found = nullptr;
        for (const Keyword* kw : GetKeywordIndex().buckets[ScanColorMaterial][UpperAscii(c)])
        {
            const size_t n = std::strlen(kw->text);
            size_t i = 0;
            while (i < n && UpperAscii(At(gScan.pos + i)) == static_cast<unsigned char>(kw->text[i]))
                ++i;
            // In "ColorMaterial AmbientAndDiffuse" the blank is skipped byte by byte, then all 17
            // letters match and the value is 2. No word boundary is checked on either side, and
            // comments and quotes get no special treatment in this state.
            if (i == n && n > best)
            {
                best = n;
                found = kw;
            }
        }
        if (found)
        {
            gScan.pos += best;
            yylval.ival = found->value;
            // The state lasts for one mode word only; what follows is scanned normally again.
            gScan.state = ScanNormal;
            return found->token;
        }
        const size_t lineEnd = LineEndLength(gScan.pos);
        if (lineEnd)
        {
            gScan.pos += lineEnd;
            AdvanceLine();
        }
        else
            ++gScan.pos;
    }
}

float NumberValue(size_t start, size_t end)
{
    size_t p = start;
    // Expects a range yylex has already matched as a number, so the forms are limited to an
    // optional minus, digits and a point, with no exponent. "-12.5" gives 12, then 5 * 0.1 on top,
    // then the sign: -12.5. Both "3." and ".5" work, as either digit run may be empty.
    const bool negative = At(p) == '-';
    if (negative)
        ++p;
    double value = 0.0;
    while (p < end && IsDigit(At(p)))
        value = value * 10.0 + (At(p++) - '0');
    if (p < end && At(p) == '.')
    {
        ++p;
        double weight = 0.1;
        while (p < end && IsDigit(At(p)))
        {
            value += (At(p++) - '0') * weight;
            weight *= 0.1;
        }
    }
    if (negative)
        value = -value;
    // A float cannot hold every double: very long digit runs become infinities.
    if (value > FLT_MAX)
        return INFINITY;
    // Converting a double outside the float range is undefined in C++, so both ends are cut off
    // before the cast.
    if (value < -FLT_MAX)
        return -INFINITY;
    return static_cast<float>(value);
}

// The order is a priority list for matches of equal length. kMatchChar has to stay last: it is the
// starting choice in yylex, and every rule that matches one character must be able to replace it.
enum Match
{
    kMatchNone, kMatchKeyword, kMatchMask, kMatchRef, kMatchNumber, kMatchLine, kMatchWarning, kMatchError,
    kMatchName, kMatchString, kMatchBlank, kMatchLineComment, kMatchLineEnd, kMatchBlockComment, kMatchChar
};

bool MatchesWordCI(size_t p, const char* word)
{
    // The word must be upper case. The input may go on after it, since yylex leaves it to the
    // longest match to tell "ONE" from a name like "OneMore". A text that ends too early reads as
    // zero and fails to match.
    for (size_t i = 0; word[i]; ++i)
        if (UpperAscii(At(p + i)) != static_cast<unsigned char>(word[i]))
            return false;
    return true;
}
}

void ScanBegin(const char* text, size_t length, ShaderErrors* errors)
{
    // The scan works on its own copy, so the caller's text is not needed after this call. A null
    // text scans as empty, and a zero byte inside the text ends the input at that point.
    gScan.buffer.assign(reinterpret_cast<const unsigned char*>(text),
                        reinterpret_cast<const unsigned char*>(text) + (text ? length : 0));
    gScan.buffer.push_back(0);
    gScan.buffer.push_back(0);
    gScan.pos = 0;
    gScan.line = 1;
    gScan.state = ScanNormal;
    // From here on yylex reads again, even if the previous scan ended in a failure.
    gScan.finished = false;
    // Only the pointer is kept, so the errors object must live until ScanEnd.
    gScan.errors = errors;
    gScan.lastTokenStart = 0;
    gScan.lastTokenLine = 1;
    gScan.noClosingQuoteFrom = SIZE_MAX;
}

void ScanEnd()
{
    // Swapping with an empty vector gives the memory back, which clear() would not. The current
    // line is left as it was, so GetCurrentLine still tells where the scan stopped.
    std::vector<unsigned char>().swap(gScan.buffer);
    gScan.pos = 0;
    gScan.finished = true;
    gScan.errors = nullptr;
}

ShaderErrors* GetScanErrors()
{
    // Null before the first ScanBegin and after ScanEnd.
    return gScan.errors;
}

int GetCurrentLine()
{
    // After a token that spans lines, such as a string, this is the line it ended on.
    return gScan.line;
}

ScanState GetScanState()
{
    return gScan.state;
}

void SetScanState(ScanState state)
{
    // Takes effect at the next yylex call. A token that has already been read keeps its old
    // meaning unless RescanLastToken takes it back.
    gScan.state = state;
}

// Gives back the token read last so that the next yylex call reads it under another state. "One"
// read as a blend factor comes out as kTokCombineOne when rescanned in the texture state. Only one
// token can be given back. Directives before it are not reported twice, because the position
// returns to the token itself.
void RescanLastToken(ScanState state)
{
    // At the end of the input, or after a failure, there is no token to give back, and the scan
    // must stay finished.
    if (gScan.finished)
        return;
    gScan.pos = gScan.lastTokenStart;
    gScan.line = gScan.lastTokenLine;
    gScan.state = state;
}

int yylex()
{
    for (;;)
    {
        if (gScan.finished)
            return kTokEnd;
        // Checked on every round before the common rules, because this state ignores all of them,
        // comments and strings included.
        if (gScan.state == ScanColorMaterial)
            return LexColorMaterial();

        const size_t p = gScan.pos;
        const unsigned char c = At(p);
        if (c == 0)
        {
            gScan.finished = true;
            return kTokEnd;
        }
        // Set for skipped blanks and comments as well; by the time a token is returned, it holds
        // that token's start.
        gScan.lastTokenStart = p;
        gScan.lastTokenLine = gScan.line;

        // A single character is the fallback, so every round consumes at least one byte and the
        // loop cannot stall.
        Match match = kMatchChar;
        size_t length = 1;
        auto offer = [&](Match m, size_t n) {
            // Longest wins; on equal length the earlier rule (lower Match) wins.
            if (n > length || (n == length && m < match))
            {
                match = m;
                length = n;
            }
        };

        // Keywords of this state.
        const Keyword* keyword = nullptr;
        {
            size_t best = 0;
            for (const Keyword* kw : GetKeywordIndex().buckets[gScan.state][UpperAscii(c)])
            {
                const size_t n = std::strlen(kw->text);
                // The longest word is kept: "SrcAlphaSaturate" matches both "SRCALPHA" with 8 and
                // its own row with 16. "PREVIOUS ALPHA" beats "PREVIOUS" in the same way, but only
                // with exactly one space between the words.
                if (n > best && MatchesWordCI(p, kw->text))
                {
                    best = n;
                    keyword = kw;
                }
            }
            // Even a keyword must win against the other rules. "OneMore" offers 3 here and 7 as a
            // name, so it is a name, while "2D" in normal state beats the number 2 by one
            // character.
            if (keyword)
                offer(kMatchKeyword, best);
        }
        if (gScan.state == ScanColorMask && IsMaskChar(c))
        {
            size_t n = 0;
            while (IsMaskChar(At(p + n)))
                ++n;
            // "RGB" ties with the name rule and wins by order, and so does "0" against the number
            // rule. "RGBX" is longer as a name and therefore is no mask.
            offer(kMatchMask, n);
        }
        if (c == '[' && IsNameStart(At(p + 1)))
        {
            size_t n = 2;
            while (IsRefChar(At(p + n)))
                ++n;
            // Without the closing bracket nothing is offered, and '[' comes out as a single
            // character.
            if (At(p + n) == ']')
                offer(kMatchRef, n + 1);
        }
        {
            // The minus belongs to the number only if digits, or a point and a digit, follow
            // directly; otherwise it is returned as a character. "1.2.3" splits into 1.2 and .3,
            // as one number takes one point.
            size_t n = c == '-' ? 1 : 0;
            size_t digits = 0;
            while (IsDigit(At(p + n + digits)))
                ++digits;
            if (digits > 0)
            {
                n += digits;
                if (At(p + n) == '.')
                {
                    ++n;
                    while (IsDigit(At(p + n)))
                        ++n;
                }
                offer(kMatchNumber, n);
            }
            else if (At(p + n) == '.' && IsDigit(At(p + n + 1)))
            {
                n += 1;
                while (IsDigit(At(p + n)))
                    ++n;
                offer(kMatchNumber, n);
            }
        }
        if (c == '#')
        {
            if (MatchesWordCI(p, "#LINE"))
                offer(kMatchLine, 5);
            if (MatchesWordCI(p, "#WARNING"))
                offer(kMatchWarning, 8);
            if (MatchesWordCI(p, "#ERROR"))
                offer(kMatchError, 6);
        }
        if (IsNameStart(c))
        {
            size_t n = 1;
            while (IsNameChar(At(p + n)))
                ++n;
            offer(kMatchName, n);
        }
        // Once no closing quote follows some position, none follows a later one: without that
        // knowledge every stray quote would search to the end again.
        if (c == '"' && p < gScan.noClosingQuoteFrom)
        {
            // A string runs to the next quote whatever lies between: it may span lines, and a
            // backslash does not protect a quote. Without a closing quote the opening one is
            // returned as a single character.
            size_t n = 1;
            while (At(p + n) != '"' && At(p + n) != 0)
                ++n;
            if (At(p + n) == '"')
                offer(kMatchString, n + 1);
            else
                gScan.noClosingQuoteFrom = p;
        }
        if (c == ' ' || c == '\t')
        {
            size_t n = 1;
            while (At(p + n) == ' ' || At(p + n) == '\t')
                ++n;
            offer(kMatchBlank, n);
        }
        if (c == '/' && At(p + 1) == '/')
        {
            // The line end is left in place, so the next round counts it like any other.
            size_t n = 2;
            while (At(p + n) != '\n' && At(p + n) != '\r' && At(p + n) != 0)
                ++n;
            offer(kMatchLineComment, n);
        }
        if (const size_t n = LineEndLength(p))
            offer(kMatchLineEnd, n);
        // Only the opening two characters are matched here; SkipBlockComment reads the rest.
        if (c == '/' && At(p + 1) == '*')
            offer(kMatchBlockComment, 2);

        // Moved before the switch, because the directive and comment readers carry on from
        // gScan.pos.
        gScan.pos = p + length;
        const char* tokenText = reinterpret_cast<const char*>(&gScan.buffer[p]);
        switch (match)
        {
        case kMatchKeyword:
            yylval.ival = keyword->value;
            // The keyword itself was matched in the old state; the change applies to the text
            // after it.
            if (keyword->nextState >= 0)
                gScan.state = static_cast<ScanState>(keyword->nextState);
            return keyword->token;
        case kMatchMask:
        {
            // Letters may come in any order and repeat. "RGB" gives 8 | 4 | 2 = 14, and "0" adds
            // no bit, so alone it gives 0.
            int mask = 0;
            for (size_t i = 0; i < length; ++i)
            {
                switch (UpperAscii(At(p + i)))
                {
                case 'A': mask |= 1; break;
                case 'B': mask |= 2; break;
                case 'G': mask |= 4; break;
                case 'R': mask |= 8; break;
                default: break;
                }
            }
            yylval.ival = mask;
            gScan.state = ScanNormal;
            return kTokColorMask;
        }
        case kMatchRef:
            // The brackets are cut off: "[_Color]" has length 8 and yields the 6 characters
            // "_Color".
            yylval.text.assign(tokenText + 1, length - 2);
            return kTokPropertyRef;
        case kMatchNumber:
            yylval.fval = NumberValue(p, p + length);
            return kTokNumber;
        case kMatchLine:
            // A failed directive has already been reported and has finished the scan, so the
            // parser just gets the end token.
            if (!ReadLineDirective())
                return kTokEnd;
            continue;
        case kMatchWarning:
        case kMatchError:
            if (!ReadMessageDirective(match == kMatchError))
                return kTokEnd;
            continue;
        case kMatchName:
            yylval.text.assign(tokenText, length);
            return kTokName;
        case kMatchString:
            yylval.text.assign(tokenText + 1, length - 2);
            // Counted after the match, since the string rule only measured the length. Looking at
            // '\n' alone makes "\r\n" one line.
            for (size_t i = 1; i + 1 < length; ++i)
                if (tokenText[i] == '\n')
                    AdvanceLine();
            return kTokString;
        case kMatchBlank:
        case kMatchLineComment:
            continue;
        case kMatchLineEnd:
            AdvanceLine();
            continue;
        case kMatchBlockComment:
            if (!SkipBlockComment())
                return kTokEnd;
            continue;
        case kMatchChar:
        case kMatchNone:
            break;
        }
        // Single characters serve as their own token numbers. Bytes from 128 up come back
        // negative, such as -61 for 0xC3, and zero cannot occur because it was handled as the end
        // of the input above.
        yylval.ival = static_cast<signed char>(c);
        return static_cast<signed char>(c);
    }
}
}

namespace Prismel
{
const char* GetTokenName(int token)
{
    // These tokens either have no fixed text or stand for a group of words. The keyword search
    // below would name a group after its first row, so kTokCullMode would wrongly read as "FRONT".
    switch (token)
    {
    case kTokEnd: return "end of input";
    case kTokNumber: return "NUMBER";
    case kTokPropertyRef: return "PROPERTY_REF";
    case kTokName: return "NAME";
    case kTokString: return "STRING";
    case kTokCullMode: return "CULL_MODE";
    case kTokBlendFactor: return "BLEND_FACTOR";
    case kTokBlendOp: return "BLEND_OP";
    case kTokTexDimension: return "TEX_DIMENSION";
    case kTokCmpFunc: return "CMP_FUNC";
    case kTokChannel: return "CHANNEL";
    case kTokColorMask: return "COLOR_MASK";
    case kTokFogMode: return "FOG_MODE";
    case kTokStencilPass: return "STENCIL_PASS";
    case kTokStencilOp: return "STENCIL_OP";
    case kTokColorMaterialMode: return "COLOR_MATERIAL_MODE";
    case kTokCombineOne: return "COMBINE_ONE";
    case kTokCombineSource: return "COMBINE_SOURCE";
    case kTokTexGenMode: return "TEXGEN_MODE";
    default: break;
    }
    // Above 255 the table gives the first word with this token; kTokFloat shows as "FLOAT" even
    // when the text said "INT". A token without a row gives "?".
    if (token > 255)
    {
        for (const Keyword& kw : kKeywords)
            if (kw.token == token)
                return kw.text;
        return "?";
    }
    // Single characters name themselves.
    static char chars[256][2];
    // Undoes the sign yylex gave to high bytes, so -61 becomes 195 again and the index stays in
    // range. Each byte has its own slot, so the returned pointer stays valid and naming another
    // character does not change it.
    const unsigned char c = static_cast<unsigned char>(token);
    chars[c][0] = static_cast<char>(c);
    chars[c][1] = '\0';
    return chars[c];
}
}
