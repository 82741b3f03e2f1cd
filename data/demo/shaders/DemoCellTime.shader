// The walker's floor trail: each cell's inner vertices carry the game time of their last touch
// in the second texture coordinates; a cell glows orange right after the touch and dims to
// purple over sixteen seconds. Cells never touched (time 0) stay invisible. Blended over the
// floor, depth tested but not written.
Shader "Demo/CellTime" {
Properties {
  _Color ("Glow", Color) = (1,0.6,0.1,1)
  _Fade ("Fade seconds", Float) = 16
}
SubShader {
  Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
  Pass {
    Cull Off ZWrite Off Fog { Mode Off }
    Blend SrcAlpha OneMinusSrcAlpha
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
        Bind "texcoord1" TexCoord1
        Matrix 0 [glstate_matrix_mvp]
        Vector 4 [_Color]
        Vector 5 [_Time]
        Float 6 [_Fade]
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord1;
uniform highp mat4 glstate_matrix_mvp;
uniform lowp vec4 _Color;
uniform highp vec4 _Time;
uniform highp float _Fade;
varying lowp vec4 xlv_COLOR;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  highp float stamp = _glesMultiTexCoord1.x;
  highp float age = clamp((_Time.y - stamp) / _Fade, 0.0, 1.0);
  lowp float touched = stamp > 0.0 ? 1.0 : 0.0;
  xlv_COLOR = vec4(mix(_Color.rgb, vec3(0.45, 0.1, 0.7), age), touched * mix(1.0, 0.85, age));
}
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
void main ()
{
  gl_FragData[0] = xlv_COLOR;
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Bind "texcoord1" TexCoord1
        Matrix 0 [glstate_matrix_mvp]
        Vector 4 [_Color]
        Vector 5 [_Time]
        Float 6 [_Fade]
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord1;
uniform highp mat4 glstate_matrix_mvp;
uniform lowp vec4 _Color;
uniform highp vec4 _Time;
uniform highp float _Fade;
out lowp vec4 xlv_COLOR;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  highp float stamp = _glesMultiTexCoord1.x;
  highp float age = clamp((_Time.y - stamp) / _Fade, 0.0, 1.0);
  lowp float touched = stamp > 0.0 ? 1.0 : 0.0;
  xlv_COLOR = vec4(mix(_Color.rgb, vec3(0.45, 0.1, 0.7), age), touched * mix(1.0, 0.85, age));
}
#endif
#ifdef FRAGMENT
in lowp vec4 xlv_COLOR;
layout(location = 0) out mediump vec4 _glesFragData;
void main ()
{
  _glesFragData = xlv_COLOR;
}
#endif
"
      }
    }
  }
}
Fallback Off
}
