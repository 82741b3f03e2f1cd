// GUI textures clipped by the GUI clip texture: the texture times twice the vertex colour,
// its alpha times the clip texture's, sampled at the local position (the vertex through
// view and world) through the clip matrix (everything outside the clip rectangle falls on
// the clip texture's transparent border).
Shader "Hidden/Internal-GUITextureClip" {
Properties {
  _MainTex ("Texture", 2D) = "white" {}
}
SubShader {
  Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
  Pass {
    Cull Off ZWrite Off ZTest Always Fog { Mode Off }
    Blend SrcAlpha OneMinusSrcAlpha
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
        Bind "color" Color
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        Matrix 4 [glstate_matrix_modelview0]
        Matrix 8 [_GUIClipTextureMatrix]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_GUIClipTexture] 2D 1
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 _GUIClipTextureMatrix;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD1;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_COLOR = _glesColor;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
  xlv_TEXCOORD1 = (_GUIClipTextureMatrix * (glstate_matrix_modelview0 * vec4(_glesVertex.xy, 0.0, 1.0))).xy;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform sampler2D _GUIClipTexture;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD1;
void main ()
{
  lowp vec4 col = 2.0 * texture2D(_MainTex, xlv_TEXCOORD0) * xlv_COLOR;
  col.a *= texture2D(_GUIClipTexture, xlv_TEXCOORD1).a;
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
        Matrix 4 [glstate_matrix_modelview0]
        Matrix 8 [_GUIClipTextureMatrix]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_GUIClipTexture] 2D 1
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 _GUIClipTextureMatrix;
out lowp vec4 xlv_COLOR;
out highp vec2 xlv_TEXCOORD0;
out highp vec2 xlv_TEXCOORD1;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_COLOR = _glesColor;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
  xlv_TEXCOORD1 = (_GUIClipTextureMatrix * (glstate_matrix_modelview0 * vec4(_glesVertex.xy, 0.0, 1.0))).xy;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform sampler2D _GUIClipTexture;
in lowp vec4 xlv_COLOR;
in highp vec2 xlv_TEXCOORD0;
in highp vec2 xlv_TEXCOORD1;
layout(location = 0) out mediump vec4 _glesFragData;
void main ()
{
  lowp vec4 col = 2.0 * texture(_MainTex, xlv_TEXCOORD0) * xlv_COLOR;
  col.a *= texture(_GUIClipTexture, xlv_TEXCOORD1).a;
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
