// The player's body: one colour, the effect tint "_AnimColor1" that the material animator
// drives; no lighting or texture.
Shader "Demo/AnimTint" {
Properties {
  _AnimColor1 ("Main Color", Color) = (1, 1, 1, 1)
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
        Vector 4 [_AnimColor1]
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
uniform lowp vec4 _AnimColor1;
void main ()
{
  gl_FragData[0] = _AnimColor1;
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Matrix 0 [glstate_matrix_mvp]
        Vector 4 [_AnimColor1]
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
uniform lowp vec4 _AnimColor1;
layout(location = 0) out mediump vec4 _glesFragData;
void main ()
{
  _glesFragData = _AnimColor1;
}
#endif
"
      }
    }
  }
}
Fallback Off
}
