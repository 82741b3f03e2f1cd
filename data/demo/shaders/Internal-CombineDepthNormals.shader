// Combines deferred lighting's scene depth and world-space normals into one depth-normals
// texture: the view-space normal (camera looking down -z) in red and green, folded onto the
// plane by a stereographic projection scaled by 1 / 1.7777, and the depth as a fraction of the
// far plane in blue and alpha, 8 bits each (blue the coarse part). Pixels with nothing drawn
// keep the cleared value (0.5, 0.5, 1, 1).
Shader "Hidden/Internal-CombineDepthNormals" {
Properties {
}
SubShader {
  Pass {
    ZTest Always ZWrite Off Cull Off
    Fog { Mode Off }
    Program "vp" {
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 xlv_UV;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_UV = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _WorldToCamera;
in highp vec2 xlv_UV;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  highp float d = texture(_CameraDepthTexture, xlv_UV).x;
  highp vec3 worldNormal = normalize(texture(_CameraNormalsTexture, xlv_UV).xyz * 2.0 - 1.0);
  if (d >= 1.0)
  {
    _glesFragColor = vec4(0.5, 0.5, 1.0, 1.0);
    return;
  }
  highp vec3 n = (_WorldToCamera * vec4(worldNormal, 0.0)).xyz;
  n.z = -n.z;
  highp vec2 folded = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
  highp float depth = 1.0 / (_ZBufferParams.x * d + _ZBufferParams.y);
  highp vec2 split = fract(vec2(1.0, 255.0) * min(depth, 0.99999));
  split.x -= split.y / 255.0;
  _glesFragColor = vec4(folded, split);
}
#endif
"
      }
      SubProgram "gles " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
varying highp vec2 xlv_UV;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_UV = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _WorldToCamera;
varying highp vec2 xlv_UV;
void main ()
{
  highp float d = texture2D(_CameraDepthTexture, xlv_UV).x;
  highp vec3 worldNormal = normalize(texture2D(_CameraNormalsTexture, xlv_UV).xyz * 2.0 - 1.0);
  if (d >= 1.0)
  {
    gl_FragData[0] = vec4(0.5, 0.5, 1.0, 1.0);
    return;
  }
  highp vec3 n = (_WorldToCamera * vec4(worldNormal, 0.0)).xyz;
  n.z = -n.z;
  highp vec2 folded = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
  highp float depth = 1.0 / (_ZBufferParams.x * d + _ZBufferParams.y);
  highp vec2 split = fract(vec2(1.0, 255.0) * min(depth, 0.99999));
  split.x -= split.y / 255.0;
  gl_FragData[0] = vec4(folded, split);
}
#endif
"
      }
    }
  }
}
Fallback Off
}
