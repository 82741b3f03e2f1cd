// The pictures of trees for their billboards: the tree's mesh turned by "_TerrainEngineBendTree",
// the texture times "_Color", kept where alpha times "_HalfOverCutoff" reaches one half (the
// material's own cut-off) and written opaque, lit by the first tree light and the ambient.
Shader "Hidden/TerrainEngine/TreeImposter" {
Properties {
  _Color ("Main Color", Color) = (1, 1, 1, 1)
  _MainTex ("Base (RGB) Alpha (A)", 2D) = "white" {}
  _HalfOverCutoff ("Half over cutoff", Float) = 1
}
SubShader {
  Tags { "Queue" = "Geometry" "IgnoreProjector" = "True" "RenderType" = "TreeOpaque" }
  Pass {
    Name "FORWARD"
    Tags { "LightMode" = "ForwardBase" }
    Cull Off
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
uniform highp mat4 _TerrainEngineBendTree;
uniform highp vec4 _TerrainTreeLightDirections0;
uniform highp vec4 _TerrainTreeLightColors0;
uniform highp vec4 movra_SHAr;
uniform highp vec4 movra_SHAg;
uniform highp vec4 movra_SHAb;
varying lowp vec3 xlv_LIGHT;
varying highp vec2 xlv_UV;
void main ()
{
  highp vec4 pos = _TerrainEngineBendTree * vec4(_glesVertex.xyz, 1.0);
  highp vec3 N = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp vec4 n4 = vec4(normalize(N), 1.0);
  highp vec3 ambient = vec3(dot(movra_SHAr, n4), dot(movra_SHAg, n4), dot(movra_SHAb, n4));
  xlv_LIGHT = ambient + _TerrainTreeLightColors0.xyz * max(0.0, dot(N, _TerrainTreeLightDirections0.xyz)) * 2.0;
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * pos;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp float _HalfOverCutoff;
varying lowp vec3 xlv_LIGHT;
varying highp vec2 xlv_UV;
void main ()
{
  lowp vec4 t = texture2D(_MainTex, xlv_UV);
  // Alpha times half over the cut-off reaches 0.5 exactly at the cut-off.
  if (t.w * _HalfOverCutoff < 0.5)
    discard;
  gl_FragData[0] = vec4(t.xyz * _Color.xyz * xlv_LIGHT, 1.0);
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
uniform highp mat4 _TerrainEngineBendTree;
uniform highp vec4 _TerrainTreeLightDirections0;
uniform highp vec4 _TerrainTreeLightColors0;
uniform highp vec4 movra_SHAr;
uniform highp vec4 movra_SHAg;
uniform highp vec4 movra_SHAb;
out lowp vec3 xlv_LIGHT;
out highp vec2 xlv_UV;
void main ()
{
  highp vec4 pos = _TerrainEngineBendTree * vec4(_glesVertex.xyz, 1.0);
  highp vec3 N = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp vec4 n4 = vec4(normalize(N), 1.0);
  highp vec3 ambient = vec3(dot(movra_SHAr, n4), dot(movra_SHAg, n4), dot(movra_SHAb, n4));
  xlv_LIGHT = ambient + _TerrainTreeLightColors0.xyz * max(0.0, dot(N, _TerrainTreeLightDirections0.xyz)) * 2.0;
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * pos;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp float _HalfOverCutoff;
in lowp vec3 xlv_LIGHT;
in highp vec2 xlv_UV;
layout(location = 0) out mediump vec4 _glesFragData;
void main ()
{
  lowp vec4 t = texture(_MainTex, xlv_UV);
  // Alpha times half over the cut-off reaches 0.5 exactly at the cut-off.
  if (t.w * _HalfOverCutoff < 0.5)
    discard;
  _glesFragData = vec4(t.xyz * _Color.xyz * xlv_LIGHT, 1.0);
}
#endif
"
      }
    }
  }
}
Fallback Off
}
