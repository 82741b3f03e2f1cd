// XUI text from a dynamic font under one soft-clipping panel: the vertex colour, its alpha times
// the coverage the font texture holds in its alpha channel, faded out over the panel's soft edge
// as the clipped widget shader does (_ClipRange0 maps panel space to -1..1, _ClipArgs0 holds the
// sharpness and the sine and cosine of the panel's turn).
Shader "Hidden/XUI/Text 1" {
Properties {
  _MainTex ("Font Texture", 2D) = "white" {}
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
        SetTexture 0 [_MainTex] 2D 0
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _ClipRange0;
uniform highp vec4 _ClipArgs0;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD1;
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
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _ClipArgs0;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD1;
void main ()
{
  lowp vec4 col = vec4 (xlv_COLOR.xyz, (xlv_COLOR.w * texture2D (_MainTex, xlv_TEXCOORD0).w));
  highp vec2 factor0 = ((vec2(1.0, 1.0) - abs (xlv_TEXCOORD1)) * _ClipArgs0.xy);
  col.w = (col.w * clamp (min (factor0.x, factor0.y), 0.0, 1.0));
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
        SetTexture 0 [_MainTex] 2D 0
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _ClipRange0;
uniform highp vec4 _ClipArgs0;
out lowp vec4 xlv_COLOR;
out highp vec2 xlv_TEXCOORD0;
out highp vec2 xlv_TEXCOORD1;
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
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _ClipArgs0;
in lowp vec4 xlv_COLOR;
in highp vec2 xlv_TEXCOORD0;
in highp vec2 xlv_TEXCOORD1;
layout(location = 0) out mediump vec4 _glesFragData;
void main ()
{
  lowp vec4 col = vec4 (xlv_COLOR.xyz, (xlv_COLOR.w * texture (_MainTex, xlv_TEXCOORD0).w));
  highp vec2 factor0 = ((vec2(1.0, 1.0) - abs (xlv_TEXCOORD1)) * _ClipArgs0.xy);
  col.w = (col.w * clamp (min (factor0.x, factor0.y), 0.0, 1.0));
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
