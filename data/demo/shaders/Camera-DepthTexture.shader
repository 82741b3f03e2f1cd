// The camera's depth texture, drawn as a replacement shader chosen by "RenderType": opaque
// geometry writes its depth and no colour. The deferred loop also draws with it the forward
// leftovers that receive shadows, so that they stand in the depth its lights and shadow
// collection read; colour writes stay off there, as the colour bound is the normals texture.
Shader "Hidden/Camera-DepthTexture" {
SubShader {
  Tags { "RenderType" = "Opaque" }
  Pass {
    Fog { Mode Off }
    ColorMask 0
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
        Matrix 0 [glstate_matrix_mvp]
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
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
        Matrix 0 [glstate_matrix_mvp]
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
}
#endif
#ifdef FRAGMENT
layout(location = 0) out mediump vec4 _glesFragData;
void main ()
{
  _glesFragData = vec4(0.0);
}
#endif
"
      }
    }
  }
}
Fallback Off
}
