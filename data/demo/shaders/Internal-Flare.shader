// Lens flares: the vertex colour times the flare texture (weighted by its alpha, so that
// images drawn in alpha show their shape), added over the finished image; neither depth
// tested nor written (the flare belongs to the lens, not to the scene).
Shader "Hidden/Internal-Flare" {
SubShader {
  Tags { "Queue" = "Overlay" "IgnoreProjector" = "True" "RenderType" = "Overlay" }
  Pass {
    Cull Off ZWrite Off ZTest Always Fog { Mode Off }
    Blend One One
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
        Bind "color" Color
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_FlareTexture] 2D 0
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_COLOR = _glesColor;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _FlareTexture;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
  lowp vec4 t = texture2D(_FlareTexture, xlv_TEXCOORD0);
  gl_FragData[0] = xlv_COLOR * t * t.a;
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Bind "color" Color
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_FlareTexture] 2D 0
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 xlv_COLOR;
out highp vec2 xlv_TEXCOORD0;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_COLOR = _glesColor;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _FlareTexture;
in lowp vec4 xlv_COLOR;
in highp vec2 xlv_TEXCOORD0;
layout(location = 0) out mediump vec4 _glesFragData;
void main ()
{
  lowp vec4 t = texture(_FlareTexture, xlv_TEXCOORD0);
  _glesFragData = xlv_COLOR * t * t.a;
}
#endif
"
      }
    }
  }
}
Fallback Off
}
