// The scratch card: the cover texture shown where the scratch mask is opaque and blended away
// where it has been scratched, so what lies behind the card shows through the strokes.
Shader "XUI/Scratch Card" {
Properties {
  _MainTex ("Cover (RGB)", 2D) = "white" {}
  _MaskTex ("Scratch mask (A)", 2D) = "white" {}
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
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_MaskTex] 2D 1
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform sampler2D _MaskTex;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
  lowp vec4 cover = texture2D(_MainTex, xlv_TEXCOORD0);
  gl_FragData[0] = vec4(cover.rgb, cover.a * texture2D(_MaskTex, xlv_TEXCOORD0).a);
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_MaskTex] 2D 1
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 xlv_TEXCOORD0;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform sampler2D _MaskTex;
in highp vec2 xlv_TEXCOORD0;
layout(location = 0) out mediump vec4 _glesFragData;
void main ()
{
  lowp vec4 cover = texture(_MainTex, xlv_TEXCOORD0);
  _glesFragData = vec4(cover.rgb, cover.a * texture(_MaskTex, xlv_TEXCOORD0).a);
}
#endif
"
      }
    }
  }
}
Fallback Off
}
