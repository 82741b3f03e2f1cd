// One colour, no lighting or texture; opaque geometry at the default level of detail.
Shader "Unlit/Color" {
Properties {
  _Color ("Main Color", Color) = (1, 1, 1, 1)
}
SubShader {
  Tags { "Queue" = "Geometry" "RenderType" = "Opaque" }
  LOD 100
  Pass {
    Name "BASE"
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
        Matrix 0 [glstate_matrix_mvp]
        Vector 4 [_Color]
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
uniform lowp vec4 _Color;
void main ()
{
  gl_FragData[0] = _Color;
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Matrix 0 [glstate_matrix_mvp]
        Vector 4 [_Color]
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
uniform lowp vec4 _Color;
layout(location = 0) out mediump vec4 _glesFragData;
void main ()
{
  _glesFragData = _Color;
}
#endif
"
      }
    }
  }
}
Fallback Off
}
