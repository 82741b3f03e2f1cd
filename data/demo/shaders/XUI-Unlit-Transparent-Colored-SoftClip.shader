// XUI widgets under one soft-clipping panel, older form: the clip rectangle comes through
// the main texture's scale and offset (_MainTex_ST) and the sharpness through _ClipSharpness.
Shader "XUI/Unlit Transparent Colored (SoftClip)" {
Properties {
  _MainTex ("Base (RGB), Alpha (A)", 2D) = "white" {}
}
SubShader {
  LOD 100
  Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
  Pass {
    Cull Off ZWrite Off Fog { Mode Off }
    Blend SrcAlpha OneMinusSrcAlpha
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
        Bind "color" Color
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        Vector 4 [_MainTex_ST]
        Vector 5 [_ClipSharpness]
        SetTexture 0 [_MainTex] 2D 0
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD1;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_COLOR = _glesColor;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
  xlv_TEXCOORD1 = ((_glesVertex.xy * _MainTex_ST.xy) + _MainTex_ST.zw);
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _ClipSharpness;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD1;
void main ()
{
  lowp vec4 col = (texture2D (_MainTex, xlv_TEXCOORD0) * xlv_COLOR);
  highp vec2 factor = ((vec2(1.0, 1.0) - abs (xlv_TEXCOORD1)) * _ClipSharpness.xy);
  col.w = (col.w * clamp (min (factor.x, factor.y), 0.0, 1.0));
  gl_FragData[0] = col;
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Bind "color" Color
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        Vector 4 [_MainTex_ST]
        Vector 5 [_ClipSharpness]
        SetTexture 0 [_MainTex] 2D 0
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
out lowp vec4 xlv_COLOR;
out highp vec2 xlv_TEXCOORD0;
out highp vec2 xlv_TEXCOORD1;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_COLOR = _glesColor;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
  xlv_TEXCOORD1 = ((_glesVertex.xy * _MainTex_ST.xy) + _MainTex_ST.zw);
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _ClipSharpness;
in lowp vec4 xlv_COLOR;
in highp vec2 xlv_TEXCOORD0;
in highp vec2 xlv_TEXCOORD1;
layout(location = 0) out mediump vec4 _glesFragData;
void main ()
{
  lowp vec4 col = (texture (_MainTex, xlv_TEXCOORD0) * xlv_COLOR);
  highp vec2 factor = ((vec2(1.0, 1.0) - abs (xlv_TEXCOORD1)) * _ClipSharpness.xy);
  col.w = (col.w * clamp (min (factor.x, factor.y), 0.0, 1.0));
  _glesFragData = col;
}
#endif
"
      }
    }
  }
}
Fallback Off
}
