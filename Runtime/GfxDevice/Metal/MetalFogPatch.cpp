/*
 * Rewrites generated Metal source by finding fixed anchor strings and inserting text at the first
 * match. The vertex patch computes a fog factor from the output position, and the fragment patch
 * blends with it. Both insert the struct ahead of the function, then the buffer parameter, the
 * shared member and the code before the return.
 */
#include "Runtime/GfxDevice/Metal/MetalFogPatch.h"

#include <cstdio>

namespace
{
const char kUniformParam[] = "constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]]";

// The trailing comma lets the result stand directly before the uniform parameter in the function's
// argument list.
std::string FogParamLine(int index)
{
    char line[96];
    std::snprintf(line, sizeof(line), "constant metalFogStruct& _mtl_fog [[buffer(%d)]], ", index);
    return line;
}

// Inserts before the "};" that closes the struct opened by head.
bool InsertIntoStruct(std::string& text, const char* head, const char* member)
{
    const size_t open = text.find(head);
    if (open == std::string::npos)
        return false;
    const size_t close = text.find("};", open);
    if (close == std::string::npos)
        return false;
    text.insert(close, member);
    return true;
}

bool InsertBefore(std::string& text, const char* anchor, const std::string& insert)
{
    const size_t at = text.find(anchor);
    if (at == std::string::npos)
        return false;
    text.insert(at, insert);
    return true;
}
} // namespace

// The patches work in place: a failing step leaves the earlier insertions, and the caller
// discards the text.
bool MetalPatchVertexShaderForFog(std::string& text, int fogMode)
{
    if (!InsertBefore(text, "vertex xlatMtlShaderOutput", "struct metalFogStruct { float4 fogParams; };\n"))
        return false;
    if (!InsertBefore(text, kUniformParam, FogParamLine(kMetalFogVertexBufferIndex)))
        return false;
    // The fragment patch adds a member of the same name and type to its input, which is how the
    // two stages link.
    if (!InsertIntoStruct(text, "struct xlatMtlShaderOutput {", "  half fogVar;\n"))
        return false;
    if (text.find("float4 gl_Position [[position]]") == std::string::npos)
        return false;
    const char* fog = "";
    switch (fogMode)
    {
        case 1:
            // With start 10 and end 110, z is -0.01 and w is 1.1, so a position z of 60 gives 0.5.
            fog = "  _mtl_o.fogVar = saturate (_mtl_fog.fogParams.z * _mtl_o.gl_Position.z + _mtl_fog.fogParams.w);\n";
            break;
        case 2:
            // y holds density / ln 2, so exp2 here yields exp(-density * z).
            fog = "  float _patchFog = _mtl_fog.fogParams.y * _mtl_o.gl_Position.z;\n"
                  "  _mtl_o.fogVar = saturate (exp2(-_patchFog));\n";
            break;
        case 3:
            // Squaring cancels the root in x, giving exp(-(density * z)^2).
            fog = "  float _patchFog = _mtl_fog.fogParams.x * _mtl_o.gl_Position.z;\n"
                  "  _patchFog = _patchFog * _patchFog;\n"
                  "  _mtl_o.fogVar = saturate (exp2(-_patchFog));\n";
            break;
        default:
            break;
    }
    return InsertBefore(text, "return _mtl_o;", fog);
}

bool MetalPatchFragmentShaderForFog(std::string& text)
{
    if (!InsertBefore(text, "fragment xlatMtlShaderOutput", "struct metalFogStruct { half4 fogColor; };\n"))
        return false;
    if (!InsertBefore(text, kUniformParam, FogParamLine(kMetalFogFragmentBufferIndex)))
        return false;
    if (!InsertIntoStruct(text, "struct xlatMtlShaderInput {", "  half fogVar;\n"))
        return false;
    if (text.find("half4 _glesFragData_0 [[color(0)]]") == std::string::npos)
        return false;
    // A factor of 1 keeps the shaded colour and 0 gives pure fog; alpha is not touched.
    return InsertBefore(text, "return _mtl_o;",
                        "  _mtl_o._glesFragData_0.rgb = mix (_mtl_fog.fogColor.rgb, _mtl_o._glesFragData_0.rgb, "
                        "_mtl_i.fogVar);\n");
}
