// Diffuse lighting, forward or deferred. Forward: the base pass carries the main directional light, up to
// four vertex lights and the spherical-harmonics light with ambient; one additive pass per
// per-pixel light (point and spot lights fade out towards their range, spot lights also towards
// the edge of their cone). A light with a cookie scales its light by the cookie's alpha: a
// directional one at the light-space position, a point one along the direction from the light
// (a cube map); the forward loop gives such a directional light an additive pass of its own.
// Where a light has a shadow map
// (the main directional light in the base pass, a spot or point light in its additive pass)
// the pass reads it; the caster pass draws depth into shadow maps, pushed away from the light by
// the bias, or for a point light's cube map the distance to the light over its range, packed
// into the four 8-bit channels. Deferred cameras draw the normals pass and then the final pass, which reads the light
// buffer (stored as exp2(-light), or the light itself for HDR cameras) and adds the spherical-harmonics light. Vertex-lit cameras draw it with the second sub-shader: fixed-function lighting by up to
// eight lights. On Metal the two forward passes have programs of their own (the same maths); the
// deferred and shadow-caster passes have none there and are skipped.
Shader "Diffuse" {
Properties {
  _Color ("Main Color", Color) = (1, 1, 1, 1)
  _MainTex ("Base (RGB)", 2D) = "white" { }
}
SubShader {
  Tags { "RenderType" = "Opaque" }
  LOD 200
  Pass {
    Name "FORWARD"
    Tags { "LightMode" = "ForwardBase" }
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
        Bind "normal" Normal
        Bind "texcoord" TexCoord0
        SetTexture 0 [_MainTex] 2D 0
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 movra_SHAr;
uniform highp vec4 movra_SHAg;
uniform highp vec4 movra_SHAb;
uniform highp vec4 movra_SHBr;
uniform highp vec4 movra_SHBg;
uniform highp vec4 movra_SHBb;
uniform highp vec4 movra_SHC;
varying highp vec3 xlv_LIGHT;
varying highp vec3 xlv_NORMAL;
varying highp vec2 xlv_UV;
void main ()
{
  highp vec3 worldN = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp vec3 worldPos = (_Object2World * _glesVertex).xyz;
  highp vec4 n = vec4(worldN, 1.0);
  highp vec3 sh;
  sh.x = dot(movra_SHAr, n);
  sh.y = dot(movra_SHAg, n);
  sh.z = dot(movra_SHAb, n);
  highp vec4 vB = n.xyzz * n.yzzx;
  sh.x += dot(movra_SHBr, vB);
  sh.y += dot(movra_SHBg, vB);
  sh.z += dot(movra_SHBb, vB);
  sh += movra_SHC.xyz * (n.x * n.x - n.y * n.y);
  xlv_LIGHT = sh;
  xlv_NORMAL = worldN;
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = (glstate_matrix_mvp * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform sampler2D _MainTex;
varying highp vec3 xlv_LIGHT;
varying highp vec3 xlv_NORMAL;
varying highp vec2 xlv_UV;
void main ()
{
  lowp vec3 albedo = texture2D(_MainTex, xlv_UV).xyz * _Color.xyz;
  highp float diff = max(0.0, dot(normalize(xlv_NORMAL), _WorldSpaceLightPos0.xyz));
  lowp vec4 c;
  c.xyz = albedo * _LightColor0.xyz * (diff * 2.0) + albedo * xlv_LIGHT;
  c.w = _Color.w;
  gl_FragData[0] = c;
}
#endif
"
      }
      SubProgram "gles " {
        Keywords { "VERTEXLIGHT_ON" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        Bind "texcoord" TexCoord0
        SetTexture 0 [_MainTex] 2D 0
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 movra_SHAr;
uniform highp vec4 movra_SHAg;
uniform highp vec4 movra_SHAb;
uniform highp vec4 movra_SHBr;
uniform highp vec4 movra_SHBg;
uniform highp vec4 movra_SHBb;
uniform highp vec4 movra_SHC;
uniform highp vec4 movra_4LightPosX0;
uniform highp vec4 movra_4LightPosY0;
uniform highp vec4 movra_4LightPosZ0;
uniform highp vec4 movra_4LightAtten0;
uniform highp vec4 movra_LightColor0;
uniform highp vec4 movra_LightColor1;
uniform highp vec4 movra_LightColor2;
uniform highp vec4 movra_LightColor3;
varying highp vec3 xlv_LIGHT;
varying highp vec3 xlv_NORMAL;
varying highp vec2 xlv_UV;
void main ()
{
  highp vec3 worldN = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp vec3 worldPos = (_Object2World * _glesVertex).xyz;
  highp vec4 n = vec4(worldN, 1.0);
  highp vec3 sh;
  sh.x = dot(movra_SHAr, n);
  sh.y = dot(movra_SHAg, n);
  sh.z = dot(movra_SHAb, n);
  highp vec4 vB = n.xyzz * n.yzzx;
  sh.x += dot(movra_SHBr, vB);
  sh.y += dot(movra_SHBg, vB);
  sh.z += dot(movra_SHBb, vB);
  sh += movra_SHC.xyz * (n.x * n.x - n.y * n.y);
  highp vec4 toX = movra_4LightPosX0 - worldPos.x;
  highp vec4 toY = movra_4LightPosY0 - worldPos.y;
  highp vec4 toZ = movra_4LightPosZ0 - worldPos.z;
  highp vec4 lengthSq = toX * toX + toY * toY + toZ * toZ;
  highp vec4 ndotl = max(vec4(0.0), (toX * worldN.x + toY * worldN.y + toZ * worldN.z) * inversesqrt(max(lengthSq, vec4(0.000001))));
  highp vec4 diff = ndotl / (1.0 + lengthSq * movra_4LightAtten0);
  sh += movra_LightColor0.xyz * diff.x + movra_LightColor1.xyz * diff.y + movra_LightColor2.xyz * diff.z + movra_LightColor3.xyz * diff.w;
  xlv_LIGHT = sh;
  xlv_NORMAL = worldN;
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = (glstate_matrix_mvp * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform sampler2D _MainTex;
varying highp vec3 xlv_LIGHT;
varying highp vec3 xlv_NORMAL;
varying highp vec2 xlv_UV;
void main ()
{
  lowp vec3 albedo = texture2D(_MainTex, xlv_UV).xyz * _Color.xyz;
  highp float diff = max(0.0, dot(normalize(xlv_NORMAL), _WorldSpaceLightPos0.xyz));
  lowp vec4 c;
  c.xyz = albedo * _LightColor0.xyz * (diff * 2.0) + albedo * xlv_LIGHT;
  c.w = _Color.w;
  gl_FragData[0] = c;
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Bind "normal" Normal
        Bind "texcoord" TexCoord0
        SetTexture 0 [_MainTex] 2D 0
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 movra_SHAr;
uniform highp vec4 movra_SHAg;
uniform highp vec4 movra_SHAb;
uniform highp vec4 movra_SHBr;
uniform highp vec4 movra_SHBg;
uniform highp vec4 movra_SHBb;
uniform highp vec4 movra_SHC;
out highp vec3 xlv_LIGHT;
out highp vec3 xlv_NORMAL;
out highp vec2 xlv_UV;
void main ()
{
  highp vec3 worldN = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp vec3 worldPos = (_Object2World * _glesVertex).xyz;
  highp vec4 n = vec4(worldN, 1.0);
  highp vec3 sh;
  sh.x = dot(movra_SHAr, n);
  sh.y = dot(movra_SHAg, n);
  sh.z = dot(movra_SHAb, n);
  highp vec4 vB = n.xyzz * n.yzzx;
  sh.x += dot(movra_SHBr, vB);
  sh.y += dot(movra_SHBg, vB);
  sh.z += dot(movra_SHBb, vB);
  sh += movra_SHC.xyz * (n.x * n.x - n.y * n.y);
  xlv_LIGHT = sh;
  xlv_NORMAL = worldN;
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = (glstate_matrix_mvp * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform sampler2D _MainTex;
in highp vec3 xlv_LIGHT;
in highp vec3 xlv_NORMAL;
in highp vec2 xlv_UV;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  lowp vec3 albedo = texture(_MainTex, xlv_UV).xyz * _Color.xyz;
  highp float diff = max(0.0, dot(normalize(xlv_NORMAL), _WorldSpaceLightPos0.xyz));
  lowp vec4 c;
  c.xyz = albedo * _LightColor0.xyz * (diff * 2.0) + albedo * xlv_LIGHT;
  c.w = _Color.w;
  _glesFragColor = c;
}
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "VERTEXLIGHT_ON" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        Bind "texcoord" TexCoord0
        SetTexture 0 [_MainTex] 2D 0
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 movra_SHAr;
uniform highp vec4 movra_SHAg;
uniform highp vec4 movra_SHAb;
uniform highp vec4 movra_SHBr;
uniform highp vec4 movra_SHBg;
uniform highp vec4 movra_SHBb;
uniform highp vec4 movra_SHC;
uniform highp vec4 movra_4LightPosX0;
uniform highp vec4 movra_4LightPosY0;
uniform highp vec4 movra_4LightPosZ0;
uniform highp vec4 movra_4LightAtten0;
uniform highp vec4 movra_LightColor0;
uniform highp vec4 movra_LightColor1;
uniform highp vec4 movra_LightColor2;
uniform highp vec4 movra_LightColor3;
out highp vec3 xlv_LIGHT;
out highp vec3 xlv_NORMAL;
out highp vec2 xlv_UV;
void main ()
{
  highp vec3 worldN = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp vec3 worldPos = (_Object2World * _glesVertex).xyz;
  highp vec4 n = vec4(worldN, 1.0);
  highp vec3 sh;
  sh.x = dot(movra_SHAr, n);
  sh.y = dot(movra_SHAg, n);
  sh.z = dot(movra_SHAb, n);
  highp vec4 vB = n.xyzz * n.yzzx;
  sh.x += dot(movra_SHBr, vB);
  sh.y += dot(movra_SHBg, vB);
  sh.z += dot(movra_SHBb, vB);
  sh += movra_SHC.xyz * (n.x * n.x - n.y * n.y);
  highp vec4 toX = movra_4LightPosX0 - worldPos.x;
  highp vec4 toY = movra_4LightPosY0 - worldPos.y;
  highp vec4 toZ = movra_4LightPosZ0 - worldPos.z;
  highp vec4 lengthSq = toX * toX + toY * toY + toZ * toZ;
  highp vec4 ndotl = max(vec4(0.0), (toX * worldN.x + toY * worldN.y + toZ * worldN.z) * inversesqrt(max(lengthSq, vec4(0.000001))));
  highp vec4 diff = ndotl / (1.0 + lengthSq * movra_4LightAtten0);
  sh += movra_LightColor0.xyz * diff.x + movra_LightColor1.xyz * diff.y + movra_LightColor2.xyz * diff.z + movra_LightColor3.xyz * diff.w;
  xlv_LIGHT = sh;
  xlv_NORMAL = worldN;
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = (glstate_matrix_mvp * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform sampler2D _MainTex;
in highp vec3 xlv_LIGHT;
in highp vec3 xlv_NORMAL;
in highp vec2 xlv_UV;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  lowp vec3 albedo = texture(_MainTex, xlv_UV).xyz * _Color.xyz;
  highp float diff = max(0.0, dot(normalize(xlv_NORMAL), _WorldSpaceLightPos0.xyz));
  lowp vec4 c;
  c.xyz = albedo * _LightColor0.xyz * (diff * 2.0) + albedo * xlv_LIGHT;
  c.w = _Color.w;
  _glesFragColor = c;
}
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "SHADOWS_SCREEN" "SHADOWS_NATIVE" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        Bind "texcoord" TexCoord0
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_ShadowMapTexture] 2D 1
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
uniform highp vec4 movra_SHAr;
uniform highp vec4 movra_SHAg;
uniform highp vec4 movra_SHAb;
uniform highp vec4 movra_SHBr;
uniform highp vec4 movra_SHBg;
uniform highp vec4 movra_SHBb;
uniform highp vec4 movra_SHC;
out highp vec3 xlv_LIGHT;
out highp vec3 xlv_NORMAL;
out highp vec2 xlv_UV;
out highp vec4 xlv_SHADOW;
out highp vec3 xlv_WORLDPOS;
void main ()
{
  highp vec3 worldN = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp vec3 worldPos = (_Object2World * _glesVertex).xyz;
  highp vec4 n = vec4(worldN, 1.0);
  highp vec3 sh;
  sh.x = dot(movra_SHAr, n);
  sh.y = dot(movra_SHAg, n);
  sh.z = dot(movra_SHAb, n);
  highp vec4 vB = n.xyzz * n.yzzx;
  sh.x += dot(movra_SHBr, vB);
  sh.y += dot(movra_SHBg, vB);
  sh.z += dot(movra_SHBb, vB);
  sh += movra_SHC.xyz * (n.x * n.x - n.y * n.y);
  xlv_LIGHT = sh;
  xlv_NORMAL = worldN;
  xlv_UV = _glesMultiTexCoord0.xy;
  xlv_SHADOW = _World2Shadow * vec4(worldPos, 1.0);
  xlv_WORLDPOS = worldPos;
  gl_Position = (glstate_matrix_mvp * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform sampler2D _MainTex;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp vec4 _LightShadowData;
uniform highp vec4 movra_ShadowFadeCenterAndType;
in highp vec3 xlv_LIGHT;
in highp vec3 xlv_NORMAL;
in highp vec2 xlv_UV;
in highp vec4 xlv_SHADOW;
in highp vec3 xlv_WORLDPOS;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  lowp vec3 albedo = texture(_MainTex, xlv_UV).xyz * _Color.xyz;
  highp float diff = max(0.0, dot(normalize(xlv_NORMAL), _WorldSpaceLightPos0.xyz));
  highp float shadow = _LightShadowData.x + texture(_ShadowMapTexture, xlv_SHADOW.xyz / xlv_SHADOW.w) * (1.0 - _LightShadowData.x);
  highp float fade = clamp(length(xlv_WORLDPOS - movra_ShadowFadeCenterAndType.xyz) * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
  diff *= min(1.0, shadow + fade);
  lowp vec4 c;
  c.xyz = albedo * _LightColor0.xyz * (diff * 2.0) + albedo * xlv_LIGHT;
  c.w = _Color.w;
  _glesFragColor = c;
}
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "VERTEXLIGHT_ON" "SHADOWS_SCREEN" "SHADOWS_NATIVE" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        Bind "texcoord" TexCoord0
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_ShadowMapTexture] 2D 1
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _World2Shadow;
uniform highp vec4 movra_SHAr;
uniform highp vec4 movra_SHAg;
uniform highp vec4 movra_SHAb;
uniform highp vec4 movra_SHBr;
uniform highp vec4 movra_SHBg;
uniform highp vec4 movra_SHBb;
uniform highp vec4 movra_SHC;
uniform highp vec4 movra_4LightPosX0;
uniform highp vec4 movra_4LightPosY0;
uniform highp vec4 movra_4LightPosZ0;
uniform highp vec4 movra_4LightAtten0;
uniform highp vec4 movra_LightColor0;
uniform highp vec4 movra_LightColor1;
uniform highp vec4 movra_LightColor2;
uniform highp vec4 movra_LightColor3;
out highp vec3 xlv_LIGHT;
out highp vec3 xlv_NORMAL;
out highp vec2 xlv_UV;
out highp vec4 xlv_SHADOW;
out highp vec3 xlv_WORLDPOS;
void main ()
{
  highp vec3 worldN = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp vec3 worldPos = (_Object2World * _glesVertex).xyz;
  highp vec4 n = vec4(worldN, 1.0);
  highp vec3 sh;
  sh.x = dot(movra_SHAr, n);
  sh.y = dot(movra_SHAg, n);
  sh.z = dot(movra_SHAb, n);
  highp vec4 vB = n.xyzz * n.yzzx;
  sh.x += dot(movra_SHBr, vB);
  sh.y += dot(movra_SHBg, vB);
  sh.z += dot(movra_SHBb, vB);
  sh += movra_SHC.xyz * (n.x * n.x - n.y * n.y);
  highp vec4 toX = movra_4LightPosX0 - worldPos.x;
  highp vec4 toY = movra_4LightPosY0 - worldPos.y;
  highp vec4 toZ = movra_4LightPosZ0 - worldPos.z;
  highp vec4 lengthSq = toX * toX + toY * toY + toZ * toZ;
  highp vec4 ndotl = max(vec4(0.0), (toX * worldN.x + toY * worldN.y + toZ * worldN.z) * inversesqrt(max(lengthSq, vec4(0.000001))));
  highp vec4 diff = ndotl / (1.0 + lengthSq * movra_4LightAtten0);
  sh += movra_LightColor0.xyz * diff.x + movra_LightColor1.xyz * diff.y + movra_LightColor2.xyz * diff.z + movra_LightColor3.xyz * diff.w;
  xlv_LIGHT = sh;
  xlv_NORMAL = worldN;
  xlv_UV = _glesMultiTexCoord0.xy;
  xlv_SHADOW = _World2Shadow * vec4(worldPos, 1.0);
  xlv_WORLDPOS = worldPos;
  gl_Position = (glstate_matrix_mvp * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform sampler2D _MainTex;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp vec4 _LightShadowData;
uniform highp vec4 movra_ShadowFadeCenterAndType;
in highp vec3 xlv_LIGHT;
in highp vec3 xlv_NORMAL;
in highp vec2 xlv_UV;
in highp vec4 xlv_SHADOW;
in highp vec3 xlv_WORLDPOS;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  lowp vec3 albedo = texture(_MainTex, xlv_UV).xyz * _Color.xyz;
  highp float diff = max(0.0, dot(normalize(xlv_NORMAL), _WorldSpaceLightPos0.xyz));
  highp float shadow = _LightShadowData.x + texture(_ShadowMapTexture, xlv_SHADOW.xyz / xlv_SHADOW.w) * (1.0 - _LightShadowData.x);
  highp float fade = clamp(length(xlv_WORLDPOS - movra_ShadowFadeCenterAndType.xyz) * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
  diff *= min(1.0, shadow + fade);
  lowp vec4 c;
  c.xyz = albedo * _LightColor0.xyz * (diff * 2.0) + albedo * xlv_LIGHT;
  c.w = _Color.w;
  _glesFragColor = c;
}
#endif
"
      }
      SubProgram "metal " {
        Bind "vertex" Vertex
        Bind "normal" Normal
        Bind "texcoord" TexCoord0
        ConstBuffer "$Globals" 240
        Matrix 0 [glstate_matrix_mvp]
        Matrix 64 [_Object2World]
        Vector 128 [movra_SHAr]
        Vector 144 [movra_SHAg]
        Vector 160 [movra_SHAb]
        Vector 176 [movra_SHBr]
        Vector 192 [movra_SHBg]
        Vector 208 [movra_SHBb]
        Vector 224 [movra_SHC]
        BindCB "$Globals" 0
"metal_vs
#include <metal_stdlib>
using namespace metal;
struct xlatMtlShaderInput {
  float4 _glesVertex [[attribute(0)]];
  float3 _glesNormal [[attribute(1)]];
  float4 _glesMultiTexCoord0 [[attribute(2)]];
};
struct xlatMtlShaderOutput {
  float4 gl_Position [[position]];
  float3 xlv_LIGHT;
  float3 xlv_NORMAL;
  float2 xlv_UV;
};
struct xlatMtlShaderUniform {
  float4x4 glstate_matrix_mvp;
  float4x4 _Object2World;
  float4 movra_SHAr;
  float4 movra_SHAg;
  float4 movra_SHAb;
  float4 movra_SHBr;
  float4 movra_SHBg;
  float4 movra_SHBb;
  float4 movra_SHC;
};
vertex xlatMtlShaderOutput xlatMtlMain (xlatMtlShaderInput _mtl_i [[stage_in]], constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]])
{
  xlatMtlShaderOutput _mtl_o;
  float3 worldN = normalize((_mtl_u._Object2World * float4(_mtl_i._glesNormal, 0.0)).xyz);
  float4 n = float4(worldN, 1.0);
  float3 sh;
  sh.x = dot(_mtl_u.movra_SHAr, n);
  sh.y = dot(_mtl_u.movra_SHAg, n);
  sh.z = dot(_mtl_u.movra_SHAb, n);
  float4 vB = n.xyzz * n.yzzx;
  sh.x += dot(_mtl_u.movra_SHBr, vB);
  sh.y += dot(_mtl_u.movra_SHBg, vB);
  sh.z += dot(_mtl_u.movra_SHBb, vB);
  sh += _mtl_u.movra_SHC.xyz * (n.x * n.x - n.y * n.y);
  _mtl_o.xlv_LIGHT = sh;
  _mtl_o.xlv_NORMAL = worldN;
  _mtl_o.xlv_UV = _mtl_i._glesMultiTexCoord0.xy;
  _mtl_o.gl_Position = (_mtl_u.glstate_matrix_mvp * _mtl_i._glesVertex);
  return _mtl_o;
}
"
      }
    }
    Program "fp" {
      SubProgram "metal " {
        ConstBuffer "$Globals" 48
        Vector 0 [_Color]
        Vector 16 [_WorldSpaceLightPos0]
        Vector 32 [_LightColor0]
        BindCB "$Globals" 0
        SetTexture 0 [_MainTex] 2D 0
"metal_fs
#include <metal_stdlib>
using namespace metal;
struct xlatMtlShaderInput {
  float3 xlv_LIGHT;
  float3 xlv_NORMAL;
  float2 xlv_UV;
};
struct xlatMtlShaderOutput {
  half4 _glesFragData_0 [[color(0)]];
};
struct xlatMtlShaderUniform {
  float4 _Color;
  float4 _WorldSpaceLightPos0;
  float4 _LightColor0;
};
fragment xlatMtlShaderOutput xlatMtlMain (xlatMtlShaderInput _mtl_i [[stage_in]], constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]], texture2d<half> _MainTex [[texture(0)]], sampler _mtlsmp__MainTex [[sampler(0)]])
{
  xlatMtlShaderOutput _mtl_o;
  float3 albedo = float3(_MainTex.sample(_mtlsmp__MainTex, _mtl_i.xlv_UV).xyz) * _mtl_u._Color.xyz;
  float diff = max(0.0, dot(normalize(_mtl_i.xlv_NORMAL), _mtl_u._WorldSpaceLightPos0.xyz));
  float4 c;
  c.xyz = albedo * _mtl_u._LightColor0.xyz * (diff * 2.0) + albedo * _mtl_i.xlv_LIGHT;
  c.w = _mtl_u._Color.w;
  _mtl_o._glesFragData_0 = half4(c);
  return _mtl_o;
}
"
      }
    }
  }
  Pass {
    Name "FORWARD_ADD"
    Tags { "LightMode" = "ForwardAdd" }
    ZWrite Off Blend One One
    Fog { Color (0, 0, 0, 0) }
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
        Bind "normal" Normal
        Bind "texcoord" TexCoord0
        SetTexture 0 [_MainTex] 2D 0
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
varying highp vec3 xlv_NORMAL;
varying highp vec3 xlv_WORLDPOS;
varying highp vec2 xlv_UV;
void main ()
{
  xlv_NORMAL = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  xlv_WORLDPOS = (_Object2World * _glesVertex).xyz;
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = (glstate_matrix_mvp * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform sampler2D _MainTex;
varying highp vec3 xlv_NORMAL;
varying highp vec3 xlv_WORLDPOS;
varying highp vec2 xlv_UV;
void main ()
{
  lowp vec3 albedo = texture2D(_MainTex, xlv_UV).xyz * _Color.xyz;
  highp vec3 toLight = _WorldSpaceLightPos0.xyz - xlv_WORLDPOS * _WorldSpaceLightPos0.w;
  highp float diff = max(0.0, dot(normalize(xlv_NORMAL), normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(xlv_WORLDPOS, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  atten = mix(1.0, atten, _WorldSpaceLightPos0.w);
  lowp vec4 c;
  c.xyz = albedo * _LightColor0.xyz * (diff * atten * 2.0);
  c.w = 0.0;
  gl_FragData[0] = c;
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Bind "normal" Normal
        Bind "texcoord" TexCoord0
        SetTexture 0 [_MainTex] 2D 0
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
out highp vec3 xlv_NORMAL;
out highp vec3 xlv_WORLDPOS;
out highp vec2 xlv_UV;
void main ()
{
  xlv_NORMAL = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  xlv_WORLDPOS = (_Object2World * _glesVertex).xyz;
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = (glstate_matrix_mvp * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform sampler2D _MainTex;
in highp vec3 xlv_NORMAL;
in highp vec3 xlv_WORLDPOS;
in highp vec2 xlv_UV;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  lowp vec3 albedo = texture(_MainTex, xlv_UV).xyz * _Color.xyz;
  highp vec3 toLight = _WorldSpaceLightPos0.xyz - xlv_WORLDPOS * _WorldSpaceLightPos0.w;
  highp float diff = max(0.0, dot(normalize(xlv_NORMAL), normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(xlv_WORLDPOS, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  atten = mix(1.0, atten, _WorldSpaceLightPos0.w);
  lowp vec4 c;
  c.xyz = albedo * _LightColor0.xyz * (diff * atten * 2.0);
  c.w = 0.0;
  _glesFragColor = c;
}
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "SPOT" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        Bind "texcoord" TexCoord0
        SetTexture 0 [_MainTex] 2D 0
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
out highp vec3 xlv_NORMAL;
out highp vec3 xlv_WORLDPOS;
out highp vec2 xlv_UV;
void main ()
{
  xlv_NORMAL = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  xlv_WORLDPOS = (_Object2World * _glesVertex).xyz;
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = (glstate_matrix_mvp * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform sampler2D _MainTex;
in highp vec3 xlv_NORMAL;
in highp vec3 xlv_WORLDPOS;
in highp vec2 xlv_UV;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  lowp vec3 albedo = texture(_MainTex, xlv_UV).xyz * _Color.xyz;
  highp vec3 toLight = _WorldSpaceLightPos0.xyz - xlv_WORLDPOS * _WorldSpaceLightPos0.w;
  highp float diff = max(0.0, dot(normalize(xlv_NORMAL), normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(xlv_WORLDPOS, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  atten = mix(1.0, atten, _WorldSpaceLightPos0.w);
  highp vec4 spotCoord = _LightMatrix0 * vec4(xlv_WORLDPOS, 1.0);
  highp float cone = spotCoord.z > 0.0 ? 1.0 - smoothstep(0.4, 0.5, length(spotCoord.xy / spotCoord.w)) : 0.0;
  atten *= cone;
  lowp vec4 c;
  c.xyz = albedo * _LightColor0.xyz * (diff * atten * 2.0);
  c.w = 0.0;
  _glesFragColor = c;
}
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        Bind "texcoord" TexCoord0
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_ShadowMapTexture] 2D 1
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
out highp vec3 xlv_NORMAL;
out highp vec3 xlv_WORLDPOS;
out highp vec2 xlv_UV;
void main ()
{
  xlv_NORMAL = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  xlv_WORLDPOS = (_Object2World * _glesVertex).xyz;
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = (glstate_matrix_mvp * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform sampler2D _MainTex;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
in highp vec3 xlv_NORMAL;
in highp vec3 xlv_WORLDPOS;
in highp vec2 xlv_UV;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  lowp vec3 albedo = texture(_MainTex, xlv_UV).xyz * _Color.xyz;
  highp vec3 toLight = _WorldSpaceLightPos0.xyz - xlv_WORLDPOS * _WorldSpaceLightPos0.w;
  highp float diff = max(0.0, dot(normalize(xlv_NORMAL), normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(xlv_WORLDPOS, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  atten = mix(1.0, atten, _WorldSpaceLightPos0.w);
  highp vec4 spotCoord = _LightMatrix0 * vec4(xlv_WORLDPOS, 1.0);
  highp float cone = spotCoord.z > 0.0 ? 1.0 - smoothstep(0.4, 0.5, length(spotCoord.xy / spotCoord.w)) : 0.0;
  atten *= cone;
  highp vec4 shadowCoord = _World2Shadow * vec4(xlv_WORLDPOS, 1.0);
  highp float shadow = texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w);
  atten *= _LightShadowData.x + shadow * (1.0 - _LightShadowData.x);
  lowp vec4 c;
  c.xyz = albedo * _LightColor0.xyz * (diff * atten * 2.0);
  c.w = 0.0;
  _glesFragColor = c;
}
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "SHADOWS_CUBE" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        Bind "texcoord" TexCoord0
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_ShadowMapTexture] CUBE 1
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
out highp vec3 xlv_NORMAL;
out highp vec3 xlv_WORLDPOS;
out highp vec2 xlv_UV;
void main ()
{
  xlv_NORMAL = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  xlv_WORLDPOS = (_Object2World * _glesVertex).xyz;
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = (glstate_matrix_mvp * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform sampler2D _MainTex;
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
in highp vec3 xlv_NORMAL;
in highp vec3 xlv_WORLDPOS;
in highp vec2 xlv_UV;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  lowp vec3 albedo = texture(_MainTex, xlv_UV).xyz * _Color.xyz;
  highp vec3 toLight = _WorldSpaceLightPos0.xyz - xlv_WORLDPOS * _WorldSpaceLightPos0.w;
  highp float diff = max(0.0, dot(normalize(xlv_NORMAL), normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(xlv_WORLDPOS, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  atten = mix(1.0, atten, _WorldSpaceLightPos0.w);
  highp vec3 fromLight = xlv_WORLDPOS - _LightPositionRange.xyz;
  highp float distance = length(fromLight) * _LightPositionRange.w;
  highp float stored = dot(texture(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
  atten *= distance * 0.97 > stored ? _LightShadowData.x : 1.0;
  lowp vec4 c;
  c.xyz = albedo * _LightColor0.xyz * (diff * atten * 2.0);
  c.w = 0.0;
  _glesFragColor = c;
}
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "DIRECTIONAL_COOKIE" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        Bind "texcoord" TexCoord0
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_LightTexture0] 2D 1
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
out highp vec3 xlv_NORMAL;
out highp vec3 xlv_WORLDPOS;
out highp vec2 xlv_UV;
void main ()
{
  xlv_NORMAL = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  xlv_WORLDPOS = (_Object2World * _glesVertex).xyz;
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = (glstate_matrix_mvp * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform sampler2D _MainTex;
uniform highp sampler2D _LightTexture0;
in highp vec3 xlv_NORMAL;
in highp vec3 xlv_WORLDPOS;
in highp vec2 xlv_UV;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  lowp vec3 albedo = texture(_MainTex, xlv_UV).xyz * _Color.xyz;
  highp vec3 toLight = _WorldSpaceLightPos0.xyz - xlv_WORLDPOS * _WorldSpaceLightPos0.w;
  highp float diff = max(0.0, dot(normalize(xlv_NORMAL), normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(xlv_WORLDPOS, 1.0)).xyz;
  highp float atten = texture(_LightTexture0, lightCoord.xy).w;
  lowp vec4 c;
  c.xyz = albedo * _LightColor0.xyz * (diff * atten * 2.0);
  c.w = 0.0;
  _glesFragColor = c;
}
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "POINT_COOKIE" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        Bind "texcoord" TexCoord0
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_LightTexture0] CUBE 1
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
out highp vec3 xlv_NORMAL;
out highp vec3 xlv_WORLDPOS;
out highp vec2 xlv_UV;
void main ()
{
  xlv_NORMAL = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  xlv_WORLDPOS = (_Object2World * _glesVertex).xyz;
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = (glstate_matrix_mvp * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform sampler2D _MainTex;
uniform highp samplerCube _LightTexture0;
in highp vec3 xlv_NORMAL;
in highp vec3 xlv_WORLDPOS;
in highp vec2 xlv_UV;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  lowp vec3 albedo = texture(_MainTex, xlv_UV).xyz * _Color.xyz;
  highp vec3 toLight = _WorldSpaceLightPos0.xyz - xlv_WORLDPOS * _WorldSpaceLightPos0.w;
  highp float diff = max(0.0, dot(normalize(xlv_NORMAL), normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(xlv_WORLDPOS, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  atten *= texture(_LightTexture0, lightCoord).w;
  lowp vec4 c;
  c.xyz = albedo * _LightColor0.xyz * (diff * atten * 2.0);
  c.w = 0.0;
  _glesFragColor = c;
}
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "POINT_COOKIE" "SHADOWS_CUBE" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        Bind "texcoord" TexCoord0
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_ShadowMapTexture] CUBE 1
        SetTexture 2 [_LightTexture0] CUBE 2
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
out highp vec3 xlv_NORMAL;
out highp vec3 xlv_WORLDPOS;
out highp vec2 xlv_UV;
void main ()
{
  xlv_NORMAL = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  xlv_WORLDPOS = (_Object2World * _glesVertex).xyz;
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = (glstate_matrix_mvp * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform sampler2D _MainTex;
uniform highp samplerCube _LightTexture0;
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
in highp vec3 xlv_NORMAL;
in highp vec3 xlv_WORLDPOS;
in highp vec2 xlv_UV;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  lowp vec3 albedo = texture(_MainTex, xlv_UV).xyz * _Color.xyz;
  highp vec3 toLight = _WorldSpaceLightPos0.xyz - xlv_WORLDPOS * _WorldSpaceLightPos0.w;
  highp float diff = max(0.0, dot(normalize(xlv_NORMAL), normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(xlv_WORLDPOS, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  atten *= texture(_LightTexture0, lightCoord).w;
  highp vec3 fromLight = xlv_WORLDPOS - _LightPositionRange.xyz;
  highp float distance = length(fromLight) * _LightPositionRange.w;
  highp float stored = dot(texture(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
  atten *= distance * 0.97 > stored ? _LightShadowData.x : 1.0;
  lowp vec4 c;
  c.xyz = albedo * _LightColor0.xyz * (diff * atten * 2.0);
  c.w = 0.0;
  _glesFragColor = c;
}
#endif
"
      }
      SubProgram "metal " {
        Bind "vertex" Vertex
        Bind "normal" Normal
        Bind "texcoord" TexCoord0
        ConstBuffer "$Globals" 128
        Matrix 0 [glstate_matrix_mvp]
        Matrix 64 [_Object2World]
        BindCB "$Globals" 0
"metal_vs
#include <metal_stdlib>
using namespace metal;
struct xlatMtlShaderInput {
  float4 _glesVertex [[attribute(0)]];
  float3 _glesNormal [[attribute(1)]];
  float4 _glesMultiTexCoord0 [[attribute(2)]];
};
struct xlatMtlShaderOutput {
  float4 gl_Position [[position]];
  float3 xlv_NORMAL;
  float3 xlv_WORLDPOS;
  float2 xlv_UV;
};
struct xlatMtlShaderUniform {
  float4x4 glstate_matrix_mvp;
  float4x4 _Object2World;
};
vertex xlatMtlShaderOutput xlatMtlMain (xlatMtlShaderInput _mtl_i [[stage_in]], constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]])
{
  xlatMtlShaderOutput _mtl_o;
  _mtl_o.xlv_NORMAL = normalize((_mtl_u._Object2World * float4(_mtl_i._glesNormal, 0.0)).xyz);
  _mtl_o.xlv_WORLDPOS = (_mtl_u._Object2World * _mtl_i._glesVertex).xyz;
  _mtl_o.xlv_UV = _mtl_i._glesMultiTexCoord0.xy;
  _mtl_o.gl_Position = (_mtl_u.glstate_matrix_mvp * _mtl_i._glesVertex);
  return _mtl_o;
}
"
      }
    }
    Program "fp" {
      SubProgram "metal " {
        ConstBuffer "$Globals" 112
        Vector 0 [_Color]
        Vector 16 [_WorldSpaceLightPos0]
        Vector 32 [_LightColor0]
        Matrix 48 [_LightMatrix0]
        BindCB "$Globals" 0
        SetTexture 0 [_MainTex] 2D 0
"metal_fs
#include <metal_stdlib>
using namespace metal;
struct xlatMtlShaderInput {
  float3 xlv_NORMAL;
  float3 xlv_WORLDPOS;
  float2 xlv_UV;
};
struct xlatMtlShaderOutput {
  half4 _glesFragData_0 [[color(0)]];
};
struct xlatMtlShaderUniform {
  float4 _Color;
  float4 _WorldSpaceLightPos0;
  float4 _LightColor0;
  float4x4 _LightMatrix0;
};
fragment xlatMtlShaderOutput xlatMtlMain (xlatMtlShaderInput _mtl_i [[stage_in]], constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]], texture2d<half> _MainTex [[texture(0)]], sampler _mtlsmp__MainTex [[sampler(0)]])
{
  xlatMtlShaderOutput _mtl_o;
  float3 albedo = float3(_MainTex.sample(_mtlsmp__MainTex, _mtl_i.xlv_UV).xyz) * _mtl_u._Color.xyz;
  float3 toLight = _mtl_u._WorldSpaceLightPos0.xyz - _mtl_i.xlv_WORLDPOS * _mtl_u._WorldSpaceLightPos0.w;
  float diff = max(0.0, dot(normalize(_mtl_i.xlv_NORMAL), normalize(toLight)));
  float3 lightCoord = (_mtl_u._LightMatrix0 * float4(_mtl_i.xlv_WORLDPOS, 1.0)).xyz;
  float x = dot(lightCoord, lightCoord);
  float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  atten = mix(1.0, atten, _mtl_u._WorldSpaceLightPos0.w);
  float4 c;
  c.xyz = albedo * _mtl_u._LightColor0.xyz * (diff * atten * 2.0);
  c.w = 0.0;
  _mtl_o._glesFragData_0 = half4(c);
  return _mtl_o;
}
"
      }
    }
  }
  Pass {
    Name "PREPASS"
    Tags { "LightMode" = "PrePassBase" }
    Fog { Mode Off }
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
        Bind "normal" Normal
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
varying highp vec3 xlv_NORMAL;
void main ()
{
  xlv_NORMAL = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  gl_Position = (glstate_matrix_mvp * _glesVertex);
}
#endif
#ifdef FRAGMENT
varying highp vec3 xlv_NORMAL;
void main ()
{
  gl_FragData[0] = vec4(normalize(xlv_NORMAL) * 0.5 + 0.5, 0.0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Bind "normal" Normal
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
out highp vec3 xlv_NORMAL;
void main ()
{
  xlv_NORMAL = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  gl_Position = (glstate_matrix_mvp * _glesVertex);
}
#endif
#ifdef FRAGMENT
in highp vec3 xlv_NORMAL;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  _glesFragColor = vec4(normalize(xlv_NORMAL) * 0.5 + 0.5, 0.0);
}
#endif
"
      }
    }
  }
  Pass {
    Name "PREPASS"
    Tags { "LightMode" = "PrePassFinal" }
    ZWrite Off
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
        Bind "normal" Normal
        Bind "texcoord" TexCoord0
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_LightBuffer] 2D 1
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 movra_SHAr;
uniform highp vec4 movra_SHAg;
uniform highp vec4 movra_SHAb;
uniform highp vec4 movra_SHBr;
uniform highp vec4 movra_SHBg;
uniform highp vec4 movra_SHBb;
uniform highp vec4 movra_SHC;
varying highp vec3 xlv_LIGHT;
varying highp vec2 xlv_UV;
void main ()
{
  highp vec3 worldN = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp vec4 n = vec4(worldN, 1.0);
  highp vec3 sh;
  sh.x = dot(movra_SHAr, n);
  sh.y = dot(movra_SHAg, n);
  sh.z = dot(movra_SHAb, n);
  highp vec4 vB = n.xyzz * n.yzzx;
  sh.x += dot(movra_SHBr, vB);
  sh.y += dot(movra_SHBg, vB);
  sh.z += dot(movra_SHBb, vB);
  sh += movra_SHC.xyz * (n.x * n.x - n.y * n.y);
  xlv_LIGHT = sh;
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = (glstate_matrix_mvp * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
uniform sampler2D _MainTex;
uniform highp sampler2D _LightBuffer;
uniform highp vec4 _ScreenParams;
varying highp vec3 xlv_LIGHT;
varying highp vec2 xlv_UV;
void main ()
{
  lowp vec3 albedo = texture2D(_MainTex, xlv_UV).xyz * _Color.xyz;
  highp vec3 buffered = texture2D(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).xyz;
  highp vec3 light = -log2(max(buffered, vec3(0.0001))) + xlv_LIGHT;
  gl_FragData[0] = vec4(albedo * light, _Color.w);
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Bind "normal" Normal
        Bind "texcoord" TexCoord0
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_LightBuffer] 2D 1
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 movra_SHAr;
uniform highp vec4 movra_SHAg;
uniform highp vec4 movra_SHAb;
uniform highp vec4 movra_SHBr;
uniform highp vec4 movra_SHBg;
uniform highp vec4 movra_SHBb;
uniform highp vec4 movra_SHC;
out highp vec3 xlv_LIGHT;
out highp vec2 xlv_UV;
void main ()
{
  highp vec3 worldN = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp vec4 n = vec4(worldN, 1.0);
  highp vec3 sh;
  sh.x = dot(movra_SHAr, n);
  sh.y = dot(movra_SHAg, n);
  sh.z = dot(movra_SHAb, n);
  highp vec4 vB = n.xyzz * n.yzzx;
  sh.x += dot(movra_SHBr, vB);
  sh.y += dot(movra_SHBg, vB);
  sh.z += dot(movra_SHBb, vB);
  sh += movra_SHC.xyz * (n.x * n.x - n.y * n.y);
  xlv_LIGHT = sh;
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = (glstate_matrix_mvp * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
uniform sampler2D _MainTex;
uniform highp sampler2D _LightBuffer;
uniform highp vec4 _ScreenParams;
in highp vec3 xlv_LIGHT;
in highp vec2 xlv_UV;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  lowp vec3 albedo = texture(_MainTex, xlv_UV).xyz * _Color.xyz;
  highp vec3 buffered = texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).xyz;
  highp vec3 light = -log2(max(buffered, vec3(0.0001))) + xlv_LIGHT;
  _glesFragColor = vec4(albedo * light, _Color.w);
}
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "HDR_LIGHT_PREPASS_ON" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        Bind "texcoord" TexCoord0
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_LightBuffer] 2D 1
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 movra_SHAr;
uniform highp vec4 movra_SHAg;
uniform highp vec4 movra_SHAb;
uniform highp vec4 movra_SHBr;
uniform highp vec4 movra_SHBg;
uniform highp vec4 movra_SHBb;
uniform highp vec4 movra_SHC;
out highp vec3 xlv_LIGHT;
out highp vec2 xlv_UV;
void main ()
{
  highp vec3 worldN = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp vec4 n = vec4(worldN, 1.0);
  highp vec3 sh;
  sh.x = dot(movra_SHAr, n);
  sh.y = dot(movra_SHAg, n);
  sh.z = dot(movra_SHAb, n);
  highp vec4 vB = n.xyzz * n.yzzx;
  sh.x += dot(movra_SHBr, vB);
  sh.y += dot(movra_SHBg, vB);
  sh.z += dot(movra_SHBb, vB);
  sh += movra_SHC.xyz * (n.x * n.x - n.y * n.y);
  xlv_LIGHT = sh;
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = (glstate_matrix_mvp * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
uniform sampler2D _MainTex;
uniform highp sampler2D _LightBuffer;
uniform highp vec4 _ScreenParams;
in highp vec3 xlv_LIGHT;
in highp vec2 xlv_UV;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  lowp vec3 albedo = texture(_MainTex, xlv_UV).xyz * _Color.xyz;
  highp vec3 buffered = texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).xyz;
  highp vec3 light = buffered + xlv_LIGHT;
  _glesFragColor = vec4(albedo * light, _Color.w);
}
#endif
"
      }
    }
  }
  Pass {
    Name "SHADOWCASTER"
    Tags { "LightMode" = "ShadowCaster" }
    Fog { Mode Off }
    ZWrite On ZTest LEqual
    Offset 1, 1
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 movra_LightShadowBias;
void main ()
{
  highp vec4 p = glstate_matrix_mvp * _glesVertex;
  p.z += movra_LightShadowBias.x * p.w;
  gl_Position = p;
}
#endif
#ifdef FRAGMENT
void main ()
{
  gl_FragData[0] = vec4(0.0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 movra_LightShadowBias;
void main ()
{
  highp vec4 p = glstate_matrix_mvp * _glesVertex;
  p.z += movra_LightShadowBias.x * p.w;
  gl_Position = p;
}
#endif
#ifdef FRAGMENT
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  _glesFragColor = vec4(0.0);
}
#endif
"
      }
      SubProgram "gles " {
        Keywords { "SHADOWS_CUBE" }
        Bind "vertex" Vertex
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
varying highp vec3 xlv_WORLDPOS;
void main ()
{
  xlv_WORLDPOS = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform highp vec4 _LightPositionRange;
varying highp vec3 xlv_WORLDPOS;
void main ()
{
  highp float dist = min(length(xlv_WORLDPOS - _LightPositionRange.xyz) * _LightPositionRange.w, 0.999);
  highp vec4 encoded = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * dist);
  gl_FragData[0] = encoded - encoded.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "SHADOWS_CUBE" }
        Bind "vertex" Vertex
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
out highp vec3 xlv_WORLDPOS;
void main ()
{
  xlv_WORLDPOS = (_Object2World * _glesVertex).xyz;
  gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform highp vec4 _LightPositionRange;
in highp vec3 xlv_WORLDPOS;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  highp float distance = min(length(xlv_WORLDPOS - _LightPositionRange.xyz) * _LightPositionRange.w, 0.999);
  highp vec4 encoded = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * distance);
  _glesFragColor = encoded - encoded.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
}
#endif
"
      }
    }
  }
}
SubShader {
  Tags { "RenderType" = "Opaque" }
  LOD 100
  Pass {
    Tags { "LightMode" = "Vertex" }
    Material {
      Diffuse [_Color]
      Ambient [_Color]
    }
    Lighting On
    SetTexture [_MainTex] { Combine texture * primary DOUBLE, texture * primary }
  }
}
Fallback Off
}
