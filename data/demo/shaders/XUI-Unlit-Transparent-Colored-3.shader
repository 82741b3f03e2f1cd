// XUI widgets under three nested soft-clipping panels: each level fades the alpha at its own
// edges; each level's positions are turned by that panel's angle first.
Shader "Hidden/XUI/Unlit Transparent Colored 3" {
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
        Vector 4 [_ClipRange0]
        Vector 5 [_ClipArgs0]
        Vector 6 [_ClipRange1]
        Vector 7 [_ClipArgs1]
        Vector 8 [_ClipRange2]
        Vector 9 [_ClipArgs2]
        SetTexture 0 [_MainTex] 2D 0
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _ClipRange0;
uniform highp vec4 _ClipArgs0;
uniform highp vec4 _ClipRange1;
uniform highp vec4 _ClipArgs1;
uniform highp vec4 _ClipRange2;
uniform highp vec4 _ClipArgs2;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD1;
varying highp vec2 xlv_TEXCOORD2;
varying highp vec2 xlv_TEXCOORD3;
highp vec2 Turn (in highp vec2 p, in highp vec2 sinCos)
{
  return vec2 (((p.x * sinCos.y) - (p.y * sinCos.x)), ((p.x * sinCos.x) + (p.y * sinCos.y)));
}
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_COLOR = _glesColor;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
  xlv_TEXCOORD1 = ((Turn (_glesVertex.xy, _ClipArgs0.zw) * _ClipRange0.zw) + _ClipRange0.xy);
  xlv_TEXCOORD2 = ((Turn (_glesVertex.xy, _ClipArgs1.zw) * _ClipRange1.zw) + _ClipRange1.xy);
  xlv_TEXCOORD3 = ((Turn (_glesVertex.xy, _ClipArgs2.zw) * _ClipRange2.zw) + _ClipRange2.xy);
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _ClipArgs0;
uniform highp vec4 _ClipArgs1;
uniform highp vec4 _ClipArgs2;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD1;
varying highp vec2 xlv_TEXCOORD2;
varying highp vec2 xlv_TEXCOORD3;
void main ()
{
  lowp vec4 col = (texture2D (_MainTex, xlv_TEXCOORD0) * xlv_COLOR);
  highp vec2 factor0 = ((vec2(1.0, 1.0) - abs (xlv_TEXCOORD1)) * _ClipArgs0.xy);
  col.w = (col.w * clamp (min (factor0.x, factor0.y), 0.0, 1.0));
  highp vec2 factor1 = ((vec2(1.0, 1.0) - abs (xlv_TEXCOORD2)) * _ClipArgs1.xy);
  col.w = (col.w * clamp (min (factor1.x, factor1.y), 0.0, 1.0));
  highp vec2 factor2 = ((vec2(1.0, 1.0) - abs (xlv_TEXCOORD3)) * _ClipArgs2.xy);
  col.w = (col.w * clamp (min (factor2.x, factor2.y), 0.0, 1.0));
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
        Vector 4 [_ClipRange0]
        Vector 5 [_ClipArgs0]
        Vector 6 [_ClipRange1]
        Vector 7 [_ClipArgs1]
        Vector 8 [_ClipRange2]
        Vector 9 [_ClipArgs2]
        SetTexture 0 [_MainTex] 2D 0
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _ClipRange0;
uniform highp vec4 _ClipArgs0;
uniform highp vec4 _ClipRange1;
uniform highp vec4 _ClipArgs1;
uniform highp vec4 _ClipRange2;
uniform highp vec4 _ClipArgs2;
out lowp vec4 xlv_COLOR;
out highp vec2 xlv_TEXCOORD0;
out highp vec2 xlv_TEXCOORD1;
out highp vec2 xlv_TEXCOORD2;
out highp vec2 xlv_TEXCOORD3;
highp vec2 Turn (in highp vec2 p, in highp vec2 sinCos)
{
  return vec2 (((p.x * sinCos.y) - (p.y * sinCos.x)), ((p.x * sinCos.x) + (p.y * sinCos.y)));
}
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_COLOR = _glesColor;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
  xlv_TEXCOORD1 = ((Turn (_glesVertex.xy, _ClipArgs0.zw) * _ClipRange0.zw) + _ClipRange0.xy);
  xlv_TEXCOORD2 = ((Turn (_glesVertex.xy, _ClipArgs1.zw) * _ClipRange1.zw) + _ClipRange1.xy);
  xlv_TEXCOORD3 = ((Turn (_glesVertex.xy, _ClipArgs2.zw) * _ClipRange2.zw) + _ClipRange2.xy);
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _ClipArgs0;
uniform highp vec4 _ClipArgs1;
uniform highp vec4 _ClipArgs2;
in lowp vec4 xlv_COLOR;
in highp vec2 xlv_TEXCOORD0;
in highp vec2 xlv_TEXCOORD1;
in highp vec2 xlv_TEXCOORD2;
in highp vec2 xlv_TEXCOORD3;
layout(location = 0) out mediump vec4 _glesFragData;
void main ()
{
  lowp vec4 col = (texture (_MainTex, xlv_TEXCOORD0) * xlv_COLOR);
  highp vec2 factor0 = ((vec2(1.0, 1.0) - abs (xlv_TEXCOORD1)) * _ClipArgs0.xy);
  col.w = (col.w * clamp (min (factor0.x, factor0.y), 0.0, 1.0));
  highp vec2 factor1 = ((vec2(1.0, 1.0) - abs (xlv_TEXCOORD2)) * _ClipArgs1.xy);
  col.w = (col.w * clamp (min (factor1.x, factor1.y), 0.0, 1.0));
  highp vec2 factor2 = ((vec2(1.0, 1.0) - abs (xlv_TEXCOORD3)) * _ClipArgs2.xy);
  col.w = (col.w * clamp (min (factor2.x, factor2.y), 0.0, 1.0));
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
