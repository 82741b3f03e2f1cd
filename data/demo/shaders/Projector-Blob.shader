// A soft round blob shadow for projectors: the receiving surface is multiplied by the colour
// at the middle of the projector's frustum, fading to no change at its edge and outside its
// near and far planes. Drawn over what is there, pulled slightly towards the camera.
Shader "Projector/Blob" {
Properties {
  _Color ("Blob Color", Color) = (0.3, 0.3, 0.3, 1)
}
SubShader {
  Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" }
  Pass {
    ZWrite Off Fog { Mode Off }
    Blend DstColor Zero
    Offset -1, -1
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Projector;
uniform highp mat4 _ProjectorClip;
varying highp vec4 xlv_UV;
varying highp float xlv_CLIP;
void main ()
{
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_UV = _Projector * _glesVertex;
  xlv_CLIP = (_ProjectorClip * _glesVertex).x;
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
varying highp vec4 xlv_UV;
varying highp float xlv_CLIP;
void main ()
{
  highp vec2 uv = xlv_UV.xy / max(xlv_UV.w, 0.00001);
  highp float d = length(uv - vec2(0.5)) * 2.0;
  highp float inside = step(0.0, xlv_UV.w) * step(0.0, xlv_CLIP) * step(xlv_CLIP, 1.0);
  highp float blob = (1.0 - smoothstep(0.35, 1.0, d)) * inside;
  gl_FragData[0] = vec4(mix(vec3(1.0), _Color.xyz, blob), 1.0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Projector;
uniform highp mat4 _ProjectorClip;
out highp vec4 xlv_UV;
out highp float xlv_CLIP;
void main ()
{
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_UV = _Projector * _glesVertex;
  xlv_CLIP = (_ProjectorClip * _glesVertex).x;
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
in highp vec4 xlv_UV;
in highp float xlv_CLIP;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  highp vec2 uv = xlv_UV.xy / max(xlv_UV.w, 0.00001);
  highp float d = length(uv - vec2(0.5)) * 2.0;
  highp float inside = step(0.0, xlv_UV.w) * step(0.0, xlv_CLIP) * step(xlv_CLIP, 1.0);
  highp float blob = (1.0 - smoothstep(0.35, 1.0, d)) * inside;
  _glesFragColor = vec4(mix(vec3(1.0), _Color.xyz, blob), 1.0);
}
#endif
"
      }
    }
  }
}
Fallback Off
}
