#pragma once
// The Prismel scanner: longest-match tokens over one shader text in nine scanner states,
// with line counting, comments and the "#line", "#warning" and "#error" directives. One
// text at a time (module-wide state); scanning never reads past the given length.
#include <cstddef>
#include <string>

class ShaderErrors;
class StackAllocator;

namespace Prismel
{
// Token codes: single characters stand for themselves (1-255), 0 is the end of input.
enum Token
{
    kTokEnd = 0,
    kTokNumber = 258, kTokPropertyRef, kTokName, kTokString,
    kTokCullMode, kTokBlendFactor, kTokBlendOp, kTokTexDimension, kTokCmpFunc, kTokChannel, kTokColorMask,
    kTokFogMode, kTokStencilPass, kTokStencilOp, kTokColorMaterialMode, kTokCombineOne, kTokCombineSource,
    kTokTexGenMode,
    kTokShader, kTokProperties, kTokSubShader, kTokCategory, kTokFallback, kTokDependency, kTokCustomEditor,
    kTokTags, kTokLod, kTokNameKw, kTokBindChannels, kTokSeparateSpecular, kTokOffset, kTokZWrite,
    kTokAlphaToMask, kTokCull, kTokMaterial, kTokAmbient, kTokDiffuse, kTokSpecular, kTokEmission,
    kTokShininess, kTokLighting, kTokGpuProgramID, kTokRange, kTokOn, kTokOff, kTokColor, kTokBind, kTokZTest,
    kTokAlphaTest, kTokFog, kTokStencil, kTokColorMaskKw, kTokColorMaterial, kTokBlend, kTokBlendOp2,
    kTokPass, kTokGrabPass, kTokUsePass, kTokProgram, kTokSubProgram, kTokSetTexture, kTokFloat, kTokVector,
    kTokMatrix, kTokMatrixHalf, kTokKeywords, kTokConstBuffer, kTokBindCB, kTokSetBuffer, kTokVectorInt,
    kTokScalarInt, kTokVectorBool, kTokScalarBool, kTokVectorHalf, kTokScalarHalf, kTokVectorShort,
    kTokScalarShort, kTokMode, kTokDensity, kTokRef, kTokReadMask, kTokWriteMask, kTokComp, kTokCompFront,
    kTokCompBack, kTokFail, kTokZFail, kTokPassFront, kTokFailFront, kTokZFailFront, kTokPassBack,
    kTokFailBack, kTokZFailBack, kTokConstantColor, kTokCombine, kTokQuad, kTokDouble, kTokLerp, kTokDot3,
    kTokDot3RGBA, kTokLightmapMode, kTokTexGen,
};

enum ScanState
{
    ScanNormal, ScanTexture, ScanFog, ScanColorMaterial, ScanStencil, ScanTexGen, ScanBind, ScanCompare,
    ScanColorMask, kScanStateCount
};

// Where token texts are copied: the allocator the parse entry installs for one parse, or
// the general heap while none is installed.
void SetTempStringAllocator(StackAllocator* allocator);
StackAllocator* GetTempStringAllocator();

// A token's text, zero-terminated, in the temporary string allocator; a rule that keeps it
// converts it to a std::string, and the text is freed with its token.
class TempText
{
public:
    TempText() = default;
    TempText(const TempText& other) { assign(other.c_str(), other.size()); }
    TempText(TempText&& other) noexcept { Swap(other); }
    TempText& operator=(const TempText& other);
    TempText& operator=(TempText&& other) noexcept;
    ~TempText() { Release(); }

    void assign(const char* text, size_t length);
    // Gives the storage back to the allocator it came from.
    void Release();
    const char* c_str() const { return m_Data ? m_Data : ""; }
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    bool InAllocator(const StackAllocator& allocator) const;
    operator std::string() const { return std::string(c_str(), m_Size); }

private:
    void Swap(TempText& other) noexcept;

    char* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
    StackAllocator* m_From = nullptr;
};

// The value of the last token: ival for codes, fval for numbers, text for names, strings
// and property references.
struct TokenValue
{
    int ival = 0;
    float fval = 0.0f;
    TempText text;
};

extern TokenValue yylval;

// Copies the text (zero bytes appended), starts at line 1 in ScanNormal. Directives and
// scanner errors go to errors (null: dropped).
void ScanBegin(const char* text, size_t length, ShaderErrors* errors);
void ScanEnd();
// The next token; 0 at the end of the input and after a scanner error.
int yylex();
int GetCurrentLine();
// Where the scanner's messages go (as given to ScanBegin).
ShaderErrors* GetScanErrors();
ScanState GetScanState();
void SetScanState(ScanState state);
// Scans the last token again from its first byte in the given state (directives before it
// are not read again).
void RescanLastToken(ScanState state);
// A readable name of a token code, for messages and dumps.
const char* GetTokenName(int token);
}
