// The overlay camera's replacement shader: whatever it draws comes out one flat highlight colour.
Shader "Hidden/DemoHighlight" {
SubShader {
  Tags { "RenderType" = "Opaque" }
  Pass {
    Fog { Mode Off }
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
  gl_FragData[0] = vec4(1.0, 0.85, 0.2, 1.0);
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
  _glesFragData = vec4(1.0, 0.85, 0.2, 1.0);
}
#endif
"
      }
    }
  }
}
Fallback Off
}
