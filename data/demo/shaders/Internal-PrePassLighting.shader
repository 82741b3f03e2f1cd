// Deferred lighting: one light over the pixels its stencil test lets through, drawn as a screen
// quad or as a light-volume mesh. Each pixel's position comes from the depth copy along the
// camera-space ray through it: a quad's corners carry the ray as their normal, a volume mesh's
// vertices give it as their own camera-space position (_LightAsQuad picks which). Its normal
// comes from the normals texture. The light is multiplied into the buffer as exp2(-light), so
// the buffer starts white and the final pass reads the sum back with -log2; the second pass,
// for HDR cameras, adds the light itself into a float buffer that starts black. Attenuation, the
// spot cone and the shadows follow the forward passes, so both paths light alike: the main
// directional light reads its shadow collected in screen space, spot lights their shadow map,
// point lights their cube map. A cookie (the _COOKIE variants) scales the attenuation by its
// alpha at the light-space position. Every variant reads all of its textures: a sampler the
// compiler drops would shift the others' texture units. The GLSL ES 1.00 programs are the same
// maths; where the device has no shadow samplers, a spot light's map is a depth texture compared
// by hand ("SPOT" "SHADOWS_DEPTH").
Shader "Hidden/Internal-PrePassLighting" {
Properties {
}
SubShader {
  Pass {
    ZWrite Off Fog { Mode Off }
    Blend DstColor Zero
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec3 xlv_RAY;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp vec3 toLight = _LightPos.xyz - worldPos;
  highp float diff = max(0.0, dot(n, normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  highp vec3 light = _LightColor.xyz * (diff * atten);
  gl_FragData[0] = vec4(exp2(-light), 1.0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
out highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec3 xlv_RAY;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp vec3 toLight = _LightPos.xyz - worldPos;
  highp float diff = max(0.0, dot(n, normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  highp vec3 light = _LightColor.xyz * (diff * atten);
  _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
      }
      SubProgram "gles " {
        Keywords { "POINT_COOKIE" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
        SetTexture 2 [_LightTexture0] CUBE 2
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp samplerCube _LightTexture0;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec3 xlv_RAY;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp vec3 toLight = _LightPos.xyz - worldPos;
  highp float diff = max(0.0, dot(n, normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  atten *= textureCube(_LightTexture0, lightCoord).w;
  highp vec3 light = _LightColor.xyz * (diff * atten);
  gl_FragData[0] = vec4(exp2(-light), 1.0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "POINT_COOKIE" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
        SetTexture 2 [_LightTexture0] CUBE 2
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
out highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp samplerCube _LightTexture0;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec3 xlv_RAY;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp vec3 toLight = _LightPos.xyz - worldPos;
  highp float diff = max(0.0, dot(n, normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  atten *= texture(_LightTexture0, lightCoord).w;
  highp vec3 light = _LightColor.xyz * (diff * atten);
  _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
      }
      SubProgram "gles " {
        Keywords { "SPOT" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec3 xlv_RAY;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp vec3 toLight = _LightPos.xyz - worldPos;
  highp float diff = max(0.0, dot(n, normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  highp vec4 spotCoord = _LightMatrix0 * vec4(worldPos, 1.0);
  atten *= spotCoord.z > 0.0 ? 1.0 - smoothstep(0.4, 0.5, length(spotCoord.xy / spotCoord.w)) : 0.0;
  highp vec3 light = _LightColor.xyz * (diff * atten);
  gl_FragData[0] = vec4(exp2(-light), 1.0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "SPOT" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
out highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec3 xlv_RAY;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp vec3 toLight = _LightPos.xyz - worldPos;
  highp float diff = max(0.0, dot(n, normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  highp vec4 spotCoord = _LightMatrix0 * vec4(worldPos, 1.0);
  atten *= spotCoord.z > 0.0 ? 1.0 - smoothstep(0.4, 0.5, length(spotCoord.xy / spotCoord.w)) : 0.0;
  highp vec3 light = _LightColor.xyz * (diff * atten);
  _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
      }
      SubProgram "gles " {
        Keywords { "DIRECTIONAL" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec3 xlv_RAY;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp float diff = max(0.0, dot(n, -_LightDir.xyz));
  highp float atten = eye > 0.0 ? 1.0 : 0.0;
  highp vec3 light = _LightColor.xyz * (diff * atten);
  gl_FragData[0] = vec4(exp2(-light), 1.0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "DIRECTIONAL" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
out highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec3 xlv_RAY;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp float diff = max(0.0, dot(n, -_LightDir.xyz));
  highp float atten = eye > 0.0 ? 1.0 : 0.0;
  highp vec3 light = _LightColor.xyz * (diff * atten);
  _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
      }
      SubProgram "gles " {
        Keywords { "DIRECTIONAL_COOKIE" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
        SetTexture 2 [_LightTexture0] 2D 2
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec3 xlv_RAY;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp float diff = max(0.0, dot(n, -_LightDir.xyz));
  highp float atten = eye > 0.0 ? 1.0 : 0.0;
  atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).w;
  highp vec3 light = _LightColor.xyz * (diff * atten);
  gl_FragData[0] = vec4(exp2(-light), 1.0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "DIRECTIONAL_COOKIE" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
        SetTexture 2 [_LightTexture0] 2D 2
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
out highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec3 xlv_RAY;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp float diff = max(0.0, dot(n, -_LightDir.xyz));
  highp float atten = eye > 0.0 ? 1.0 : 0.0;
  atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).w;
  highp vec3 light = _LightColor.xyz * (diff * atten);
  _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
      }
      SubProgram "gles " {
        Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
        SetTexture 2 [_ShadowMapTexture] 2D 2
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _LightShadowData;
uniform highp vec4 movra_ShadowFadeCenterAndType;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec3 xlv_RAY;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp float diff = max(0.0, dot(n, -_LightDir.xyz));
  highp float atten = eye > 0.0 ? 1.0 : 0.0;
  highp float shadow = texture2D(_ShadowMapTexture, uv).x;
  highp float fade = clamp(length(worldPos - movra_ShadowFadeCenterAndType.xyz) * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
  atten *= min(1.0, shadow + fade);
  highp vec3 light = _LightColor.xyz * (diff * atten);
  gl_FragData[0] = vec4(exp2(-light), 1.0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
        SetTexture 2 [_ShadowMapTexture] 2D 2
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
out highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _LightShadowData;
uniform highp vec4 movra_ShadowFadeCenterAndType;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec3 xlv_RAY;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp float diff = max(0.0, dot(n, -_LightDir.xyz));
  highp float atten = eye > 0.0 ? 1.0 : 0.0;
  highp float shadow = texture(_ShadowMapTexture, uv).x;
  highp float fade = clamp(length(worldPos - movra_ShadowFadeCenterAndType.xyz) * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
  atten *= min(1.0, shadow + fade);
  highp vec3 light = _LightColor.xyz * (diff * atten);
  _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
      }
      SubProgram "gles " {
        Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_SCREEN" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
        SetTexture 2 [_ShadowMapTexture] 2D 2
        SetTexture 3 [_LightTexture0] 2D 3
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp sampler2D _ShadowMapTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _LightShadowData;
uniform highp vec4 movra_ShadowFadeCenterAndType;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec3 xlv_RAY;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp float diff = max(0.0, dot(n, -_LightDir.xyz));
  highp float atten = eye > 0.0 ? 1.0 : 0.0;
  highp float shadow = texture2D(_ShadowMapTexture, uv).x;
  highp float fade = clamp(length(worldPos - movra_ShadowFadeCenterAndType.xyz) * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
  atten *= min(1.0, shadow + fade);
  atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).w;
  highp vec3 light = _LightColor.xyz * (diff * atten);
  gl_FragData[0] = vec4(exp2(-light), 1.0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_SCREEN" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
        SetTexture 2 [_ShadowMapTexture] 2D 2
        SetTexture 3 [_LightTexture0] 2D 3
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
out highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp sampler2D _ShadowMapTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _LightShadowData;
uniform highp vec4 movra_ShadowFadeCenterAndType;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec3 xlv_RAY;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp float diff = max(0.0, dot(n, -_LightDir.xyz));
  highp float atten = eye > 0.0 ? 1.0 : 0.0;
  highp float shadow = texture(_ShadowMapTexture, uv).x;
  highp float fade = clamp(length(worldPos - movra_ShadowFadeCenterAndType.xyz) * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
  atten *= min(1.0, shadow + fade);
  atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).w;
  highp vec3 light = _LightColor.xyz * (diff * atten);
  _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
      }
      SubProgram "gles " {
        Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
        SetTexture 2 [_ShadowMapTexture] 2D 2
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#extension GL_EXT_shadow_samplers : require
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec3 xlv_RAY;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp vec3 toLight = _LightPos.xyz - worldPos;
  highp float diff = max(0.0, dot(n, normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  highp vec4 spotCoord = _LightMatrix0 * vec4(worldPos, 1.0);
  atten *= spotCoord.z > 0.0 ? 1.0 - smoothstep(0.4, 0.5, length(spotCoord.xy / spotCoord.w)) : 0.0;
  highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
  highp float shadow = shadow2DEXT(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w);
  atten *= _LightShadowData.x + shadow * (1.0 - _LightShadowData.x);
  highp vec3 light = _LightColor.xyz * (diff * atten);
  gl_FragData[0] = vec4(exp2(-light), 1.0);
}
#endif
"
      }
      SubProgram "gles " {
        Keywords { "SPOT" "SHADOWS_DEPTH" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
        SetTexture 2 [_ShadowMapTexture] 2D 2
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp sampler2D _ShadowMapTexture;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec3 xlv_RAY;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp vec3 toLight = _LightPos.xyz - worldPos;
  highp float diff = max(0.0, dot(n, normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  highp vec4 spotCoord = _LightMatrix0 * vec4(worldPos, 1.0);
  atten *= spotCoord.z > 0.0 ? 1.0 - smoothstep(0.4, 0.5, length(spotCoord.xy / spotCoord.w)) : 0.0;
  highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
  // A plain depth texture: the comparison the shadow sampler would make.
  highp vec3 shadowPos = shadowCoord.xyz / shadowCoord.w;
  highp float shadow = texture2D(_ShadowMapTexture, shadowPos.xy).x < shadowPos.z ? 0.0 : 1.0;
  atten *= _LightShadowData.x + shadow * (1.0 - _LightShadowData.x);
  highp vec3 light = _LightColor.xyz * (diff * atten);
  gl_FragData[0] = vec4(exp2(-light), 1.0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
        SetTexture 2 [_ShadowMapTexture] 2D 2
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
out highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec3 xlv_RAY;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp vec3 toLight = _LightPos.xyz - worldPos;
  highp float diff = max(0.0, dot(n, normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  highp vec4 spotCoord = _LightMatrix0 * vec4(worldPos, 1.0);
  atten *= spotCoord.z > 0.0 ? 1.0 - smoothstep(0.4, 0.5, length(spotCoord.xy / spotCoord.w)) : 0.0;
  highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
  highp float shadow = texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w);
  atten *= _LightShadowData.x + shadow * (1.0 - _LightShadowData.x);
  highp vec3 light = _LightColor.xyz * (diff * atten);
  _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
      }
      SubProgram "gles " {
        Keywords { "SHADOWS_CUBE" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
        SetTexture 2 [_ShadowMapTexture] CUBE 2
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec3 xlv_RAY;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp vec3 toLight = _LightPos.xyz - worldPos;
  highp float diff = max(0.0, dot(n, normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  highp vec3 fromLight = worldPos - _LightPositionRange.xyz;
  highp float dist = length(fromLight) * _LightPositionRange.w;
  highp float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
  atten *= dist * 0.97 > stored ? _LightShadowData.x : 1.0;
  highp vec3 light = _LightColor.xyz * (diff * atten);
  gl_FragData[0] = vec4(exp2(-light), 1.0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "SHADOWS_CUBE" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
        SetTexture 2 [_ShadowMapTexture] CUBE 2
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
out highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec3 xlv_RAY;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp vec3 toLight = _LightPos.xyz - worldPos;
  highp float diff = max(0.0, dot(n, normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  highp vec3 fromLight = worldPos - _LightPositionRange.xyz;
  highp float distance = length(fromLight) * _LightPositionRange.w;
  highp float stored = dot(texture(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
  atten *= distance * 0.97 > stored ? _LightShadowData.x : 1.0;
  highp vec3 light = _LightColor.xyz * (diff * atten);
  _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
      }
      SubProgram "gles " {
        Keywords { "POINT_COOKIE" "SHADOWS_CUBE" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
        SetTexture 2 [_ShadowMapTexture] CUBE 2
        SetTexture 3 [_LightTexture0] CUBE 3
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp samplerCube _ShadowMapTexture;
uniform highp samplerCube _LightTexture0;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec3 xlv_RAY;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp vec3 toLight = _LightPos.xyz - worldPos;
  highp float diff = max(0.0, dot(n, normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  highp vec3 fromLight = worldPos - _LightPositionRange.xyz;
  highp float dist = length(fromLight) * _LightPositionRange.w;
  highp float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
  atten *= dist * 0.97 > stored ? _LightShadowData.x : 1.0;
  atten *= textureCube(_LightTexture0, lightCoord).w;
  highp vec3 light = _LightColor.xyz * (diff * atten);
  gl_FragData[0] = vec4(exp2(-light), 1.0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "POINT_COOKIE" "SHADOWS_CUBE" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
        SetTexture 2 [_ShadowMapTexture] CUBE 2
        SetTexture 3 [_LightTexture0] CUBE 3
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
out highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp samplerCube _ShadowMapTexture;
uniform highp samplerCube _LightTexture0;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec3 xlv_RAY;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp vec3 toLight = _LightPos.xyz - worldPos;
  highp float diff = max(0.0, dot(n, normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  highp vec3 fromLight = worldPos - _LightPositionRange.xyz;
  highp float distance = length(fromLight) * _LightPositionRange.w;
  highp float stored = dot(texture(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
  atten *= distance * 0.97 > stored ? _LightShadowData.x : 1.0;
  atten *= texture(_LightTexture0, lightCoord).w;
  highp vec3 light = _LightColor.xyz * (diff * atten);
  _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
      }
    }
  }
  Pass {
    ZWrite Off Fog { Mode Off }
    Blend One One
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec3 xlv_RAY;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp vec3 toLight = _LightPos.xyz - worldPos;
  highp float diff = max(0.0, dot(n, normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  highp vec3 light = _LightColor.xyz * (diff * atten);
  gl_FragData[0] = vec4(light, 1.0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
out highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec3 xlv_RAY;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp vec3 toLight = _LightPos.xyz - worldPos;
  highp float diff = max(0.0, dot(n, normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  highp vec3 light = _LightColor.xyz * (diff * atten);
  _glesFragColor = vec4(light, 1.0);
}
#endif
"
      }
      SubProgram "gles " {
        Keywords { "POINT_COOKIE" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
        SetTexture 2 [_LightTexture0] CUBE 2
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp samplerCube _LightTexture0;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec3 xlv_RAY;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp vec3 toLight = _LightPos.xyz - worldPos;
  highp float diff = max(0.0, dot(n, normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  atten *= textureCube(_LightTexture0, lightCoord).w;
  highp vec3 light = _LightColor.xyz * (diff * atten);
  gl_FragData[0] = vec4(light, 1.0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "POINT_COOKIE" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
        SetTexture 2 [_LightTexture0] CUBE 2
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
out highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp samplerCube _LightTexture0;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec3 xlv_RAY;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp vec3 toLight = _LightPos.xyz - worldPos;
  highp float diff = max(0.0, dot(n, normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  atten *= texture(_LightTexture0, lightCoord).w;
  highp vec3 light = _LightColor.xyz * (diff * atten);
  _glesFragColor = vec4(light, 1.0);
}
#endif
"
      }
      SubProgram "gles " {
        Keywords { "SPOT" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec3 xlv_RAY;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp vec3 toLight = _LightPos.xyz - worldPos;
  highp float diff = max(0.0, dot(n, normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  highp vec4 spotCoord = _LightMatrix0 * vec4(worldPos, 1.0);
  atten *= spotCoord.z > 0.0 ? 1.0 - smoothstep(0.4, 0.5, length(spotCoord.xy / spotCoord.w)) : 0.0;
  highp vec3 light = _LightColor.xyz * (diff * atten);
  gl_FragData[0] = vec4(light, 1.0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "SPOT" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
out highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec3 xlv_RAY;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp vec3 toLight = _LightPos.xyz - worldPos;
  highp float diff = max(0.0, dot(n, normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  highp vec4 spotCoord = _LightMatrix0 * vec4(worldPos, 1.0);
  atten *= spotCoord.z > 0.0 ? 1.0 - smoothstep(0.4, 0.5, length(spotCoord.xy / spotCoord.w)) : 0.0;
  highp vec3 light = _LightColor.xyz * (diff * atten);
  _glesFragColor = vec4(light, 1.0);
}
#endif
"
      }
      SubProgram "gles " {
        Keywords { "DIRECTIONAL" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec3 xlv_RAY;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp float diff = max(0.0, dot(n, -_LightDir.xyz));
  highp float atten = eye > 0.0 ? 1.0 : 0.0;
  highp vec3 light = _LightColor.xyz * (diff * atten);
  gl_FragData[0] = vec4(light, 1.0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "DIRECTIONAL" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
out highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec3 xlv_RAY;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp float diff = max(0.0, dot(n, -_LightDir.xyz));
  highp float atten = eye > 0.0 ? 1.0 : 0.0;
  highp vec3 light = _LightColor.xyz * (diff * atten);
  _glesFragColor = vec4(light, 1.0);
}
#endif
"
      }
      SubProgram "gles " {
        Keywords { "DIRECTIONAL_COOKIE" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
        SetTexture 2 [_LightTexture0] 2D 2
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec3 xlv_RAY;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp float diff = max(0.0, dot(n, -_LightDir.xyz));
  highp float atten = eye > 0.0 ? 1.0 : 0.0;
  atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).w;
  highp vec3 light = _LightColor.xyz * (diff * atten);
  gl_FragData[0] = vec4(light, 1.0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "DIRECTIONAL_COOKIE" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
        SetTexture 2 [_LightTexture0] 2D 2
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
out highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec3 xlv_RAY;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp float diff = max(0.0, dot(n, -_LightDir.xyz));
  highp float atten = eye > 0.0 ? 1.0 : 0.0;
  atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).w;
  highp vec3 light = _LightColor.xyz * (diff * atten);
  _glesFragColor = vec4(light, 1.0);
}
#endif
"
      }
      SubProgram "gles " {
        Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
        SetTexture 2 [_ShadowMapTexture] 2D 2
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _LightShadowData;
uniform highp vec4 movra_ShadowFadeCenterAndType;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec3 xlv_RAY;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp float diff = max(0.0, dot(n, -_LightDir.xyz));
  highp float atten = eye > 0.0 ? 1.0 : 0.0;
  highp float shadow = texture2D(_ShadowMapTexture, uv).x;
  highp float fade = clamp(length(worldPos - movra_ShadowFadeCenterAndType.xyz) * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
  atten *= min(1.0, shadow + fade);
  highp vec3 light = _LightColor.xyz * (diff * atten);
  gl_FragData[0] = vec4(light, 1.0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
        SetTexture 2 [_ShadowMapTexture] 2D 2
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
out highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _LightShadowData;
uniform highp vec4 movra_ShadowFadeCenterAndType;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec3 xlv_RAY;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp float diff = max(0.0, dot(n, -_LightDir.xyz));
  highp float atten = eye > 0.0 ? 1.0 : 0.0;
  highp float shadow = texture(_ShadowMapTexture, uv).x;
  highp float fade = clamp(length(worldPos - movra_ShadowFadeCenterAndType.xyz) * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
  atten *= min(1.0, shadow + fade);
  highp vec3 light = _LightColor.xyz * (diff * atten);
  _glesFragColor = vec4(light, 1.0);
}
#endif
"
      }
      SubProgram "gles " {
        Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_SCREEN" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
        SetTexture 2 [_ShadowMapTexture] 2D 2
        SetTexture 3 [_LightTexture0] 2D 3
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp sampler2D _ShadowMapTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _LightShadowData;
uniform highp vec4 movra_ShadowFadeCenterAndType;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec3 xlv_RAY;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp float diff = max(0.0, dot(n, -_LightDir.xyz));
  highp float atten = eye > 0.0 ? 1.0 : 0.0;
  highp float shadow = texture2D(_ShadowMapTexture, uv).x;
  highp float fade = clamp(length(worldPos - movra_ShadowFadeCenterAndType.xyz) * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
  atten *= min(1.0, shadow + fade);
  atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).w;
  highp vec3 light = _LightColor.xyz * (diff * atten);
  gl_FragData[0] = vec4(light, 1.0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_SCREEN" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
        SetTexture 2 [_ShadowMapTexture] 2D 2
        SetTexture 3 [_LightTexture0] 2D 3
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
out highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp sampler2D _ShadowMapTexture;
uniform highp sampler2D _LightTexture0;
uniform highp vec4 _LightShadowData;
uniform highp vec4 movra_ShadowFadeCenterAndType;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec3 xlv_RAY;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp float diff = max(0.0, dot(n, -_LightDir.xyz));
  highp float atten = eye > 0.0 ? 1.0 : 0.0;
  highp float shadow = texture(_ShadowMapTexture, uv).x;
  highp float fade = clamp(length(worldPos - movra_ShadowFadeCenterAndType.xyz) * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
  atten *= min(1.0, shadow + fade);
  atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).w;
  highp vec3 light = _LightColor.xyz * (diff * atten);
  _glesFragColor = vec4(light, 1.0);
}
#endif
"
      }
      SubProgram "gles " {
        Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
        SetTexture 2 [_ShadowMapTexture] 2D 2
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#extension GL_EXT_shadow_samplers : require
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec3 xlv_RAY;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp vec3 toLight = _LightPos.xyz - worldPos;
  highp float diff = max(0.0, dot(n, normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  highp vec4 spotCoord = _LightMatrix0 * vec4(worldPos, 1.0);
  atten *= spotCoord.z > 0.0 ? 1.0 - smoothstep(0.4, 0.5, length(spotCoord.xy / spotCoord.w)) : 0.0;
  highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
  highp float shadow = shadow2DEXT(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w);
  atten *= _LightShadowData.x + shadow * (1.0 - _LightShadowData.x);
  highp vec3 light = _LightColor.xyz * (diff * atten);
  gl_FragData[0] = vec4(light, 1.0);
}
#endif
"
      }
      SubProgram "gles " {
        Keywords { "SPOT" "SHADOWS_DEPTH" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
        SetTexture 2 [_ShadowMapTexture] 2D 2
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp sampler2D _ShadowMapTexture;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec3 xlv_RAY;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp vec3 toLight = _LightPos.xyz - worldPos;
  highp float diff = max(0.0, dot(n, normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  highp vec4 spotCoord = _LightMatrix0 * vec4(worldPos, 1.0);
  atten *= spotCoord.z > 0.0 ? 1.0 - smoothstep(0.4, 0.5, length(spotCoord.xy / spotCoord.w)) : 0.0;
  highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
  // A plain depth texture: the comparison the shadow sampler would make.
  highp vec3 shadowPos = shadowCoord.xyz / shadowCoord.w;
  highp float shadow = texture2D(_ShadowMapTexture, shadowPos.xy).x < shadowPos.z ? 0.0 : 1.0;
  atten *= _LightShadowData.x + shadow * (1.0 - _LightShadowData.x);
  highp vec3 light = _LightColor.xyz * (diff * atten);
  gl_FragData[0] = vec4(light, 1.0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
        SetTexture 2 [_ShadowMapTexture] 2D 2
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
out highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec3 xlv_RAY;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp vec3 toLight = _LightPos.xyz - worldPos;
  highp float diff = max(0.0, dot(n, normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  highp vec4 spotCoord = _LightMatrix0 * vec4(worldPos, 1.0);
  atten *= spotCoord.z > 0.0 ? 1.0 - smoothstep(0.4, 0.5, length(spotCoord.xy / spotCoord.w)) : 0.0;
  highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
  highp float shadow = texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w);
  atten *= _LightShadowData.x + shadow * (1.0 - _LightShadowData.x);
  highp vec3 light = _LightColor.xyz * (diff * atten);
  _glesFragColor = vec4(light, 1.0);
}
#endif
"
      }
      SubProgram "gles " {
        Keywords { "SHADOWS_CUBE" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
        SetTexture 2 [_ShadowMapTexture] CUBE 2
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec3 xlv_RAY;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp vec3 toLight = _LightPos.xyz - worldPos;
  highp float diff = max(0.0, dot(n, normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  highp vec3 fromLight = worldPos - _LightPositionRange.xyz;
  highp float dist = length(fromLight) * _LightPositionRange.w;
  highp float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
  atten *= dist * 0.97 > stored ? _LightShadowData.x : 1.0;
  highp vec3 light = _LightColor.xyz * (diff * atten);
  gl_FragData[0] = vec4(light, 1.0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "SHADOWS_CUBE" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
        SetTexture 2 [_ShadowMapTexture] CUBE 2
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
out highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec3 xlv_RAY;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp vec3 toLight = _LightPos.xyz - worldPos;
  highp float diff = max(0.0, dot(n, normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  highp vec3 fromLight = worldPos - _LightPositionRange.xyz;
  highp float distance = length(fromLight) * _LightPositionRange.w;
  highp float stored = dot(texture(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
  atten *= distance * 0.97 > stored ? _LightShadowData.x : 1.0;
  highp vec3 light = _LightColor.xyz * (diff * atten);
  _glesFragColor = vec4(light, 1.0);
}
#endif
"
      }
      SubProgram "gles " {
        Keywords { "POINT_COOKIE" "SHADOWS_CUBE" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
        SetTexture 2 [_ShadowMapTexture] CUBE 2
        SetTexture 3 [_LightTexture0] CUBE 3
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
varying highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp samplerCube _ShadowMapTexture;
uniform highp samplerCube _LightTexture0;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
varying highp vec3 xlv_RAY;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture2D(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp vec3 toLight = _LightPos.xyz - worldPos;
  highp float diff = max(0.0, dot(n, normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  highp vec3 fromLight = worldPos - _LightPositionRange.xyz;
  highp float dist = length(fromLight) * _LightPositionRange.w;
  highp float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
  atten *= dist * 0.97 > stored ? _LightShadowData.x : 1.0;
  atten *= textureCube(_LightTexture0, lightCoord).w;
  highp vec3 light = _LightColor.xyz * (diff * atten);
  gl_FragData[0] = vec4(light, 1.0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Keywords { "POINT_COOKIE" "SHADOWS_CUBE" }
        Bind "vertex" Vertex
        Bind "normal" Normal
        SetTexture 0 [_CameraDepthTexture] 2D 0
        SetTexture 1 [_CameraNormalsTexture] 2D 1
        SetTexture 2 [_ShadowMapTexture] CUBE 2
        SetTexture 3 [_LightTexture0] CUBE 3
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _WorldToCamera;
uniform highp float _LightAsQuad;
out highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = mix((_WorldToCamera * (_Object2World * _glesVertex)).xyz, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform highp samplerCube _ShadowMapTexture;
uniform highp samplerCube _LightTexture0;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
in highp vec3 xlv_RAY;
layout(location = 0) out mediump vec4 _glesFragColor;
void main ()
{
  highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
  highp float d = texture(_CameraDepthTexture, uv).x;
  highp float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
  highp vec3 cameraPos = xlv_RAY * (eye / xlv_RAY.z);
  highp vec3 worldPos = (_CameraToWorld * vec4(cameraPos, 1.0)).xyz;
  highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
  highp vec3 toLight = _LightPos.xyz - worldPos;
  highp float diff = max(0.0, dot(n, normalize(toLight)));
  highp vec3 lightCoord = (_LightMatrix0 * vec4(worldPos, 1.0)).xyz;
  highp float x = dot(lightCoord, lightCoord);
  highp float atten = 1.0 / (1.0 + 25.0 * x);
  if (x >= 0.64) atten = atten * clamp((x - 0.64) / -0.36 + 1.0, 0.0, 1.0);
  highp vec3 fromLight = worldPos - _LightPositionRange.xyz;
  highp float distance = length(fromLight) * _LightPositionRange.w;
  highp float stored = dot(texture(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
  atten *= distance * 0.97 > stored ? _LightShadowData.x : 1.0;
  atten *= texture(_LightTexture0, lightCoord).w;
  highp vec3 light = _LightColor.xyz * (diff * atten);
  _glesFragColor = vec4(light, 1.0);
}
#endif
"
      }
    }
  }
}
Fallback Off
}
