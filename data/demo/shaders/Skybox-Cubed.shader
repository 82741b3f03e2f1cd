// The sky as one cube map: the cube's positions are the look-up directions, so the faces meet
// without seams whatever the camera looks at.
Shader "RenderFX/Skybox Cubed" {
Properties {
  _Tint ("Tint Color", Color) = (0.5,0.5,0.5,0.5)
  _Tex ("Cubemap", Cube) = "white" {}
}
SubShader {
  Tags { "Queue" = "Background" "RenderType" = "Background" }
  Pass {
    Cull Off ZWrite Off Fog { Mode Off }
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        Vector 4 [_Tint]
        SetTexture 0 [_Tex] CUBE 0
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
varying highp vec3 xlv_TEXCOORD0;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xyz;
}
#endif
#ifdef FRAGMENT
uniform samplerCube _Tex;
uniform lowp vec4 _Tint;
varying highp vec3 xlv_TEXCOORD0;
void main ()
{
  lowp vec4 c = textureCube(_Tex, xlv_TEXCOORD0);
  gl_FragData[0] = vec4(c.rgb * _Tint.rgb * 2.0, c.a * _Tint.a);
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        Vector 4 [_Tint]
        SetTexture 0 [_Tex] CUBE 0
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec3 xlv_TEXCOORD0;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xyz;
}
#endif
#ifdef FRAGMENT
uniform lowp samplerCube _Tex;
uniform lowp vec4 _Tint;
in highp vec3 xlv_TEXCOORD0;
layout(location = 0) out mediump vec4 _glesFragData;
void main ()
{
  lowp vec4 c = texture(_Tex, xlv_TEXCOORD0);
  _glesFragData = vec4(c.rgb * _Tint.rgb * 2.0, c.a * _Tint.a);
}
#endif
"
      }
    }
  }
}
Fallback Off
}
