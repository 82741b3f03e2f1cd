// Billboard grass of the terrain's details: each quad's corners are moved from the instance's
// foot by the corner offsets in the tangent along "_CameraRight" and "_CameraUp", then sway,
// tint and fade as the waving grass does ("_WaveAndDistance", "_WavingTint", "_CameraPosition").
Shader "Hidden/TerrainEngine/Details/BillboardWavingDoublePass" {
Properties {
  _WavingTint ("Fade Color", Color) = (0.7, 0.6, 0.5, 0)
  _MainTex ("Base (RGB) Alpha (A)", 2D) = "white" {}
  _WaveAndDistance ("Wave and distance", Vector) = (12, 3.6, 1, 1)
  _Cutoff ("Cutoff", Float) = 0.5
}
SubShader {
  Tags { "Queue" = "Geometry+200" "IgnoreProjector" = "True" "RenderType" = "GrassBillboard" }
  Pass {
    Name "FORWARD"
    Tags { "LightMode" = "ForwardBase" }
    Cull Off
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
        Bind "normal" Normal
        Bind "color" Color
        Bind "texcoord" TexCoord0
        Bind "tangent" TexCoord2
        SetTexture 0 [_MainTex] 2D 0
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
attribute vec4 _glesTANGENT;
uniform highp vec4 _CameraRight;
uniform highp vec4 _CameraUp;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WaveAndDistance;
uniform highp vec4 _CameraPosition;
uniform lowp vec4 _WavingTint;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 movra_SHAr;
uniform highp vec4 movra_SHAg;
uniform highp vec4 movra_SHAb;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_UV;
void main ()
{
  // Every corner sits at the instance's foot; the tangent holds its offset across and up,
  // turned to face the camera.
  highp vec4 pos = _glesVertex;
  pos.xyz += _CameraRight.xyz * _glesTANGENT.x + _CameraUp.xyz * _glesTANGENT.y;
  // Top vertices (alpha 1) sway along x and z; the tint follows the sway.
  highp float sway = _glesColor.w * _WaveAndDistance.z;
  highp vec4 phase = vec4(pos.x * 0.31 + pos.z * 0.17, pos.x * 0.23 - pos.z * 0.29, pos.z * 0.41, pos.x * 0.37 + pos.z * 0.11);
  highp vec4 waves = sin(phase + _WaveAndDistance.x * 60.0 * (1.0 + _WaveAndDistance.y) * vec4(1.2, 2.0, 1.6, 4.8));
  highp float swing = dot(waves, vec4(0.35, 0.3, 0.2, 0.15));
  pos.x += swing * sway * 0.05;
  pos.z += dot(waves.yzwx, vec4(0.35, 0.3, 0.2, 0.15)) * sway * 0.03;
  lowp vec3 color = mix(_glesColor.xyz, _glesColor.xyz * _WavingTint.xyz * 1.6, clamp(swing * sway * 0.15, 0.0, 1.0));
  // Fade out towards the detail distance.
  highp vec3 toCamera = pos.xyz - _CameraPosition.xyz;
  highp float fade = clamp(2.0 * (1.0 - dot(toCamera, toCamera) * _CameraPosition.w), 0.0, 1.0);
  highp vec3 N = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
  highp vec4 n4 = vec4(normalize(N), 1.0);
  highp vec3 ambient = vec3(dot(movra_SHAr, n4), dot(movra_SHAg, n4), dot(movra_SHAb, n4));
  highp float diff = max(0.0, dot(normalize(N), _WorldSpaceLightPos0.xyz));
  xlv_COLOR = vec4(color * (_LightColor0.xyz * diff * 2.0 + ambient), fade);
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * pos;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp float _Cutoff;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_UV;
void main ()
{
  lowp vec4 t = texture2D(_MainTex, xlv_UV);
  lowp float alpha = t.w * xlv_COLOR.w;
  if (alpha < _Cutoff)
    discard;
  gl_FragData[0] = vec4(t.xyz * xlv_COLOR.xyz, alpha);
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Bind "normal" Normal
        Bind "color" Color
        Bind "texcoord" TexCoord0
        Bind "tangent" TexCoord2
        SetTexture 0 [_MainTex] 2D 0
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesColor;
in vec4 _glesMultiTexCoord0;
in vec4 _glesTANGENT;
uniform highp vec4 _CameraRight;
uniform highp vec4 _CameraUp;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WaveAndDistance;
uniform highp vec4 _CameraPosition;
uniform lowp vec4 _WavingTint;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp vec4 movra_SHAr;
uniform highp vec4 movra_SHAg;
uniform highp vec4 movra_SHAb;
out lowp vec4 xlv_COLOR;
out highp vec2 xlv_UV;
void main ()
{
  // Every corner sits at the instance's foot; the tangent holds its offset across and up,
  // turned to face the camera.
  highp vec4 pos = _glesVertex;
  pos.xyz += _CameraRight.xyz * _glesTANGENT.x + _CameraUp.xyz * _glesTANGENT.y;
  // Top vertices (alpha 1) sway along x and z; the tint follows the sway.
  highp float sway = _glesColor.w * _WaveAndDistance.z;
  highp vec4 phase = vec4(pos.x * 0.31 + pos.z * 0.17, pos.x * 0.23 - pos.z * 0.29, pos.z * 0.41, pos.x * 0.37 + pos.z * 0.11);
  highp vec4 waves = sin(phase + _WaveAndDistance.x * 60.0 * (1.0 + _WaveAndDistance.y) * vec4(1.2, 2.0, 1.6, 4.8));
  highp float swing = dot(waves, vec4(0.35, 0.3, 0.2, 0.15));
  pos.x += swing * sway * 0.05;
  pos.z += dot(waves.yzwx, vec4(0.35, 0.3, 0.2, 0.15)) * sway * 0.03;
  lowp vec3 color = mix(_glesColor.xyz, _glesColor.xyz * _WavingTint.xyz * 1.6, clamp(swing * sway * 0.15, 0.0, 1.0));
  // Fade out towards the detail distance.
  highp vec3 toCamera = pos.xyz - _CameraPosition.xyz;
  highp float fade = clamp(2.0 * (1.0 - dot(toCamera, toCamera) * _CameraPosition.w), 0.0, 1.0);
  highp vec3 N = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
  highp vec4 n4 = vec4(normalize(N), 1.0);
  highp vec3 ambient = vec3(dot(movra_SHAr, n4), dot(movra_SHAg, n4), dot(movra_SHAb, n4));
  highp float diff = max(0.0, dot(normalize(N), _WorldSpaceLightPos0.xyz));
  xlv_COLOR = vec4(color * (_LightColor0.xyz * diff * 2.0 + ambient), fade);
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * pos;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp float _Cutoff;
in lowp vec4 xlv_COLOR;
in highp vec2 xlv_UV;
layout(location = 0) out mediump vec4 _glesFragData;
void main ()
{
  lowp vec4 t = texture(_MainTex, xlv_UV);
  lowp float alpha = t.w * xlv_COLOR.w;
  if (alpha < _Cutoff)
    discard;
  _glesFragData = vec4(t.xyz * xlv_COLOR.xyz, alpha);
}
#endif
"
      }
    }
  }
}
Fallback Off
}
