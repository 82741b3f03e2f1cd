// The terrain's first splat pass: four ground textures, each through its tiling (_SplatN_ST), blended
// by the four channels of the control map and lit by the main directional light and the ambient
// light, as Diffuse lights. Later groups of four splats are added by the add pass.
Shader "Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass" {
Properties {
  _Control ("Control (RGBA)", 2D) = "red" {}
  _Splat3 ("Layer 3 (A)", 2D) = "white" {}
  _Splat2 ("Layer 2 (B)", 2D) = "white" {}
  _Splat1 ("Layer 1 (G)", 2D) = "white" {}
  _Splat0 ("Layer 0 (R)", 2D) = "white" {}
  _MainTex ("BaseMap (RGB)", 2D) = "white" {}
}
SubShader {
  Tags { "SplatCount" = "4" "Queue" = "Geometry-100" "IgnoreProjector" = "True" "RenderType" = "Opaque" }
  Pass {
    Name "FORWARD"
    Tags { "LightMode" = "ForwardBase" }
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
        Bind "normal" Normal
        Bind "texcoord" TexCoord0
        SetTexture 0 [_Control] 2D 0
        SetTexture 1 [_Splat0] 2D 1
        SetTexture 2 [_Splat1] 2D 2
        SetTexture 3 [_Splat2] 2D 3
        SetTexture 4 [_Splat3] 2D 4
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
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform sampler2D _Control;
uniform sampler2D _Splat0;
uniform sampler2D _Splat1;
uniform sampler2D _Splat2;
uniform sampler2D _Splat3;
uniform highp vec4 _Splat0_ST;
uniform highp vec4 _Splat1_ST;
uniform highp vec4 _Splat2_ST;
uniform highp vec4 _Splat3_ST;
varying highp vec3 xlv_LIGHT;
varying highp vec3 xlv_NORMAL;
varying highp vec2 xlv_UV;
void main ()
{
  lowp vec4 control = texture2D(_Control, xlv_UV);
  lowp vec3 albedo = control.x * texture2D(_Splat0, xlv_UV * _Splat0_ST.xy + _Splat0_ST.zw).xyz;
  albedo += control.y * texture2D(_Splat1, xlv_UV * _Splat1_ST.xy + _Splat1_ST.zw).xyz;
  albedo += control.z * texture2D(_Splat2, xlv_UV * _Splat2_ST.xy + _Splat2_ST.zw).xyz;
  albedo += control.w * texture2D(_Splat3, xlv_UV * _Splat3_ST.xy + _Splat3_ST.zw).xyz;
  highp float diff = max(0.0, dot(normalize(xlv_NORMAL), _WorldSpaceLightPos0.xyz));
  lowp vec4 c;
  c.xyz = albedo * _LightColor0.xyz * (diff * 2.0) + albedo * xlv_LIGHT;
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
        SetTexture 0 [_Control] 2D 0
        SetTexture 1 [_Splat0] 2D 1
        SetTexture 2 [_Splat1] 2D 2
        SetTexture 3 [_Splat2] 2D 3
        SetTexture 4 [_Splat3] 2D 4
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
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform sampler2D _Control;
uniform sampler2D _Splat0;
uniform sampler2D _Splat1;
uniform sampler2D _Splat2;
uniform sampler2D _Splat3;
uniform highp vec4 _Splat0_ST;
uniform highp vec4 _Splat1_ST;
uniform highp vec4 _Splat2_ST;
uniform highp vec4 _Splat3_ST;
in highp vec3 xlv_LIGHT;
in highp vec3 xlv_NORMAL;
in highp vec2 xlv_UV;
layout(location = 0) out mediump vec4 _glesFragData;
void main ()
{
  lowp vec4 control = texture(_Control, xlv_UV);
  lowp vec3 albedo = control.x * texture(_Splat0, xlv_UV * _Splat0_ST.xy + _Splat0_ST.zw).xyz;
  albedo += control.y * texture(_Splat1, xlv_UV * _Splat1_ST.xy + _Splat1_ST.zw).xyz;
  albedo += control.z * texture(_Splat2, xlv_UV * _Splat2_ST.xy + _Splat2_ST.zw).xyz;
  albedo += control.w * texture(_Splat3, xlv_UV * _Splat3_ST.xy + _Splat3_ST.zw).xyz;
  highp float diff = max(0.0, dot(normalize(xlv_NORMAL), _WorldSpaceLightPos0.xyz));
  lowp vec4 c;
  c.xyz = albedo * _LightColor0.xyz * (diff * 2.0) + albedo * xlv_LIGHT;
  c.w = 0.0;
  _glesFragData = c;
}
#endif
"
      }
    }
  }
}
Fallback Off
}
