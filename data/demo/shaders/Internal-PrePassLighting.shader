// Deferred lighting: one light over the pixels its stencil test lets through. Each pixel's
// position comes from the depth copy along the camera-space ray its corner carries, its normal
// from the normals texture; the light is multiplied into the buffer as exp2(-light), so the
// buffer starts white and the final pass reads the sum back with -log2. Attenuation and the
// spot cone follow the forward additive pass, so both paths light alike. Every variant reads
// both textures: a sampler the compiler drops would shift the other's texture unit.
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
varying highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = _glesNormal;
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
out highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = _glesNormal;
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
varying highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = _glesNormal;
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
out highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = _glesNormal;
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
varying highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = _glesNormal;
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
out highp vec3 xlv_RAY;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_RAY = _glesNormal;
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
    }
  }
}
Fallback Off
}
