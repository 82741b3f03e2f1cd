#pragma once
// The Prismel scanner: longest-match tokens over one shader text in nine scanner states,
// with line counting, comments and the "#line", "#warning" and "#error" directives. One
// text at a time (module-wide state); scanning never reads past the given length.
#include <cstddef>
#include <string>

class ShaderErrors;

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

// The value of the last token: ival for codes, fval for numbers, text for names, strings
// and property references.
struct TokenValue
{
    int ival = 0;
    float fval = 0.0f;
    std::string text;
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
