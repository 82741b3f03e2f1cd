// Collects the main directional light's shadow into a screen-sized texture for deferred
// lighting: every pixel's world position comes from the scene depth along the camera-space ray
// its corner of the full-screen quad carries (the far-plane point, as the normal), is taken
// into the shadow map of its cascade (chosen by view depth, or by the split spheres) and
// compared there. The result, already weakened by the shadow strength, goes to every channel.
Shader "Hidden/Internal-PrePassCollectShadows" {
Properties {
  _ShadowMapTexture ("Shadow map", 2D) = "white" { }
}
SubShader {
  Pass {
    ZTest Always ZWrite Off Cull Off
    Fog { Mode Off }
    Program "vp" {
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Bind "normal" Normal
        Bind "texcoord" TexCoord0
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_ShadowMapTexture] 2D 1
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec3 xlv_RAY;
out highp vec2 xlv_UV;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = _glesNormal;
  xlv_UV = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
in highp vec3 xlv_RAY;
in highp vec2 xlv_UV;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  highp float d = texture(_CameraDepthTexture, xlv_UV).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec4 worldPos = _CameraToWorld * vec4(cameraPos, 1.0);
  highp vec4 weights = vec4(greaterThanEqual(vec4(cameraPos.z), _LightSplitsNear)) * vec4(lessThan(vec4(cameraPos.z), _LightSplitsFar));
  highp vec4 first = _World2Shadow * worldPos;
  highp vec4 coord = first * weights.x + (_World2Shadow1 * worldPos) * weights.y + (_World2Shadow2 * worldPos) * weights.z + (_World2Shadow3 * worldPos) * weights.w;
  // Past the cascades in use (their matrices are zero) the first one answers.
  if (coord.w <= 0.0) coord = first;
  highp float shadow = texture(_ShadowMapTexture, coord.xyz / coord.w);
  _glesFragColor = vec4(_LightShadowData.x + shadow * (1.0 - _LightShadowData.x));
}
#endif
"
      }
      SubProgram "gles " {
        Bind "vertex" Vertex
        Bind "normal" Normal
        Bind "texcoord" TexCoord0
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_ShadowMapTexture] 2D 1
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
varying highp vec3 xlv_RAY;
varying highp vec2 xlv_UV;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = _glesNormal;
  xlv_UV = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
varying highp vec3 xlv_RAY;
varying highp vec2 xlv_UV;
void main ()
{
  highp float d = texture2D(_CameraDepthTexture, xlv_UV).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec4 worldPos = _CameraToWorld * vec4(cameraPos, 1.0);
  highp vec4 weights = vec4(greaterThanEqual(vec4(cameraPos.z), _LightSplitsNear)) * vec4(lessThan(vec4(cameraPos.z), _LightSplitsFar));
  highp vec4 first = _World2Shadow * worldPos;
  highp vec4 coord = first * weights.x + (_World2Shadow1 * worldPos) * weights.y + (_World2Shadow2 * worldPos) * weights.z + (_World2Shadow3 * worldPos) * weights.w;
  // Past the cascades in use (their matrices are zero) the first one answers.
  if (coord.w <= 0.0) coord = first;
  highp vec3 projected = coord.xyz / coord.w;
  highp float shadow = texture2D(_ShadowMapTexture, projected.xy).x < projected.z ? 0.0 : 1.0;
  gl_FragData[0] = vec4(_LightShadowData.x + shadow * (1.0 - _LightShadowData.x));
}
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "SHADOWS_SPLIT_SPHERES" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        Bind "texcoord" TexCoord0
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_ShadowMapTexture] 2D 1
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec3 xlv_RAY;
out highp vec2 xlv_UV;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = _glesNormal;
  xlv_UV = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightShadowData;
uniform highp vec4 movra_ShadowSplitSpheres0;
uniform highp vec4 movra_ShadowSplitSpheres1;
uniform highp vec4 movra_ShadowSplitSpheres2;
uniform highp vec4 movra_ShadowSplitSpheres3;
uniform highp vec4 movra_ShadowSplitSqRadii;
in highp vec3 xlv_RAY;
in highp vec2 xlv_UV;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  highp float d = texture(_CameraDepthTexture, xlv_UV).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec4 worldPos = _CameraToWorld * vec4(cameraPos, 1.0);
  highp vec4 distances = vec4(dot(worldPos.xyz - movra_ShadowSplitSpheres0.xyz, worldPos.xyz - movra_ShadowSplitSpheres0.xyz),
    dot(worldPos.xyz - movra_ShadowSplitSpheres1.xyz, worldPos.xyz - movra_ShadowSplitSpheres1.xyz),
    dot(worldPos.xyz - movra_ShadowSplitSpheres2.xyz, worldPos.xyz - movra_ShadowSplitSpheres2.xyz),
    dot(worldPos.xyz - movra_ShadowSplitSpheres3.xyz, worldPos.xyz - movra_ShadowSplitSpheres3.xyz));
  highp vec4 inside = vec4(lessThan(distances, movra_ShadowSplitSqRadii));
  highp vec4 weights = inside * clamp(vec4(1.0) - vec4(0.0, inside.x, inside.y, inside.z) - vec4(0.0, 0.0, inside.x, inside.y) - vec4(0.0, 0.0, 0.0, inside.x), 0.0, 1.0);
  highp vec4 first = _World2Shadow * worldPos;
  highp vec4 coord = first * weights.x + (_World2Shadow1 * worldPos) * weights.y + (_World2Shadow2 * worldPos) * weights.z + (_World2Shadow3 * worldPos) * weights.w;
  // Past the cascades in use (their matrices are zero) the first one answers.
  if (coord.w <= 0.0) coord = first;
  highp float shadow = texture(_ShadowMapTexture, coord.xyz / coord.w);
  _glesFragColor = vec4(_LightShadowData.x + shadow * (1.0 - _LightShadowData.x));
}
#endif
"
      }
      SubProgram "gles " {
        Keywords { "SHADOWS_SPLIT_SPHERES" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        Bind "texcoord" TexCoord0
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_ShadowMapTexture] 2D 1
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
varying highp vec3 xlv_RAY;
varying highp vec2 xlv_UV;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = _glesNormal;
  xlv_UV = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp mat4 _World2Shadow1;
uniform highp mat4 _World2Shadow2;
uniform highp mat4 _World2Shadow3;
uniform highp vec4 _LightShadowData;
uniform highp vec4 movra_ShadowSplitSpheres0;
uniform highp vec4 movra_ShadowSplitSpheres1;
uniform highp vec4 movra_ShadowSplitSpheres2;
uniform highp vec4 movra_ShadowSplitSpheres3;
uniform highp vec4 movra_ShadowSplitSqRadii;
varying highp vec3 xlv_RAY;
varying highp vec2 xlv_UV;
void main ()
{
  highp float d = texture2D(_CameraDepthTexture, xlv_UV).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec4 worldPos = _CameraToWorld * vec4(cameraPos, 1.0);
  highp vec4 distances = vec4(dot(worldPos.xyz - movra_ShadowSplitSpheres0.xyz, worldPos.xyz - movra_ShadowSplitSpheres0.xyz),
    dot(worldPos.xyz - movra_ShadowSplitSpheres1.xyz, worldPos.xyz - movra_ShadowSplitSpheres1.xyz),
    dot(worldPos.xyz - movra_ShadowSplitSpheres2.xyz, worldPos.xyz - movra_ShadowSplitSpheres2.xyz),
    dot(worldPos.xyz - movra_ShadowSplitSpheres3.xyz, worldPos.xyz - movra_ShadowSplitSpheres3.xyz));
  highp vec4 inside = vec4(lessThan(distances, movra_ShadowSplitSqRadii));
  highp vec4 weights = inside * clamp(vec4(1.0) - vec4(0.0, inside.x, inside.y, inside.z) - vec4(0.0, 0.0, inside.x, inside.y) - vec4(0.0, 0.0, 0.0, inside.x), 0.0, 1.0);
  highp vec4 first = _World2Shadow * worldPos;
  highp vec4 coord = first * weights.x + (_World2Shadow1 * worldPos) * weights.y + (_World2Shadow2 * worldPos) * weights.z + (_World2Shadow3 * worldPos) * weights.w;
  // Past the cascades in use (their matrices are zero) the first one answers.
  if (coord.w <= 0.0) coord = first;
  highp vec3 projected = coord.xyz / coord.w;
  highp float shadow = texture2D(_ShadowMapTexture, projected.xy).x < projected.z ? 0.0 : 1.0;
  gl_FragData[0] = vec4(_LightShadowData.x + shadow * (1.0 - _LightShadowData.x));
}
#endif
"
      }
    }
  }
}
Fallback Off
}
