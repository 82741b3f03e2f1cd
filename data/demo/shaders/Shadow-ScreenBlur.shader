// Blurs a screen-space shadow texture for soft shadows: the centre and the eight given offsets
// at full and half length (the inner ring fills the disc, so that an edge fades instead of
// showing eight faint copies), spread less with distance (movra_ShadowBlurParams.y); taps whose
// scene depth lies far from the centre's are skipped, so that shadows do not bleed across
// silhouettes.
Shader "Hidden/Shadow-ScreenBlur" {
Properties {
  _MainTex ("Shadows", 2D) = "white" { }
}
SubShader {
  Pass {
    ZTest Always ZWrite Off Cull Off
    Fog { Mode Off }
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_CameraDepthTexture] 2D 1
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _MainTex;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 movra_ShadowBlurParams;
uniform highp vec4 _BlurOffsets0;
uniform highp vec4 _BlurOffsets1;
uniform highp vec4 _BlurOffsets2;
uniform highp vec4 _BlurOffsets3;
uniform highp vec4 _BlurOffsets4;
uniform highp vec4 _BlurOffsets5;
uniform highp vec4 _BlurOffsets6;
uniform highp vec4 _BlurOffsets7;
varying highp vec2 xlv_TEXCOORD0;
highp float EyeDepth(highp vec2 uv)
{
  highp float d = texture2D(_CameraDepthTexture, uv).x;
  // Without depth parameters every tap sits at the same (huge) depth and all of them count.
  return 1.0 / max(_ZBufferParams.z * d + _ZBufferParams.w, 1e-6);
}
void Tap(highp vec2 offset, highp float eye, highp float spread, highp float tolerance, inout highp vec4 sum, inout highp float weight)
{
  highp vec2 uv = xlv_TEXCOORD0 + offset * spread;
  highp float w = step(abs(EyeDepth(uv) - eye), tolerance);
  sum += texture2D(_MainTex, uv) * w;
  weight += w;
}
void main ()
{
  highp float eye = EyeDepth(xlv_TEXCOORD0);
  highp float spread = 1.0 / (1.0 + eye * movra_ShadowBlurParams.y);
  // Taps count within 5 % of the centre's depth: the same surface, not the one behind it.
  highp float tolerance = 0.05 * eye;
  highp vec4 sum = texture2D(_MainTex, xlv_TEXCOORD0);
  highp float weight = 1.0;
  Tap(_BlurOffsets0.xy, eye, spread, tolerance, sum, weight);
  Tap(_BlurOffsets0.xy, eye, 0.5 * spread, tolerance, sum, weight);
  Tap(_BlurOffsets1.xy, eye, spread, tolerance, sum, weight);
  Tap(_BlurOffsets1.xy, eye, 0.5 * spread, tolerance, sum, weight);
  Tap(_BlurOffsets2.xy, eye, spread, tolerance, sum, weight);
  Tap(_BlurOffsets2.xy, eye, 0.5 * spread, tolerance, sum, weight);
  Tap(_BlurOffsets3.xy, eye, spread, tolerance, sum, weight);
  Tap(_BlurOffsets3.xy, eye, 0.5 * spread, tolerance, sum, weight);
  Tap(_BlurOffsets4.xy, eye, spread, tolerance, sum, weight);
  Tap(_BlurOffsets4.xy, eye, 0.5 * spread, tolerance, sum, weight);
  Tap(_BlurOffsets5.xy, eye, spread, tolerance, sum, weight);
  Tap(_BlurOffsets5.xy, eye, 0.5 * spread, tolerance, sum, weight);
  Tap(_BlurOffsets6.xy, eye, spread, tolerance, sum, weight);
  Tap(_BlurOffsets6.xy, eye, 0.5 * spread, tolerance, sum, weight);
  Tap(_BlurOffsets7.xy, eye, spread, tolerance, sum, weight);
  Tap(_BlurOffsets7.xy, eye, 0.5 * spread, tolerance, sum, weight);
  gl_FragData[0] = sum / weight;
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_CameraDepthTexture] 2D 1
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 xlv_TEXCOORD0;
void main ()
{
  gl_Position = (glstate_matrix_mvp * _glesVertex);
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _MainTex;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 movra_ShadowBlurParams;
uniform highp vec4 _BlurOffsets0;
uniform highp vec4 _BlurOffsets1;
uniform highp vec4 _BlurOffsets2;
uniform highp vec4 _BlurOffsets3;
uniform highp vec4 _BlurOffsets4;
uniform highp vec4 _BlurOffsets5;
uniform highp vec4 _BlurOffsets6;
uniform highp vec4 _BlurOffsets7;
in highp vec2 xlv_TEXCOORD0;
layout(location = 0) out mediump vec4 _glesFragData;
highp float EyeDepth(highp vec2 uv)
{
  highp float d = texture(_CameraDepthTexture, uv).x;
  // Without depth parameters every tap sits at the same (huge) depth and all of them count.
  return 1.0 / max(_ZBufferParams.z * d + _ZBufferParams.w, 1e-6);
}
void Tap(highp vec2 offset, highp float eye, highp float spread, highp float tolerance, inout highp vec4 sum, inout highp float weight)
{
  highp vec2 uv = xlv_TEXCOORD0 + offset * spread;
  highp float w = step(abs(EyeDepth(uv) - eye), tolerance);
  sum += texture(_MainTex, uv) * w;
  weight += w;
}
void main ()
{
  highp float eye = EyeDepth(xlv_TEXCOORD0);
  highp float spread = 1.0 / (1.0 + eye * movra_ShadowBlurParams.y);
  // Taps count within 5 % of the centre's depth: the same surface, not the one behind it.
  highp float tolerance = 0.05 * eye;
  highp vec4 sum = texture(_MainTex, xlv_TEXCOORD0);
  highp float weight = 1.0;
  Tap(_BlurOffsets0.xy, eye, spread, tolerance, sum, weight);
  Tap(_BlurOffsets0.xy, eye, 0.5 * spread, tolerance, sum, weight);
  Tap(_BlurOffsets1.xy, eye, spread, tolerance, sum, weight);
  Tap(_BlurOffsets1.xy, eye, 0.5 * spread, tolerance, sum, weight);
  Tap(_BlurOffsets2.xy, eye, spread, tolerance, sum, weight);
  Tap(_BlurOffsets2.xy, eye, 0.5 * spread, tolerance, sum, weight);
  Tap(_BlurOffsets3.xy, eye, spread, tolerance, sum, weight);
  Tap(_BlurOffsets3.xy, eye, 0.5 * spread, tolerance, sum, weight);
  Tap(_BlurOffsets4.xy, eye, spread, tolerance, sum, weight);
  Tap(_BlurOffsets4.xy, eye, 0.5 * spread, tolerance, sum, weight);
  Tap(_BlurOffsets5.xy, eye, spread, tolerance, sum, weight);
  Tap(_BlurOffsets5.xy, eye, 0.5 * spread, tolerance, sum, weight);
  Tap(_BlurOffsets6.xy, eye, spread, tolerance, sum, weight);
  Tap(_BlurOffsets6.xy, eye, 0.5 * spread, tolerance, sum, weight);
  Tap(_BlurOffsets7.xy, eye, spread, tolerance, sum, weight);
  Tap(_BlurOffsets7.xy, eye, 0.5 * spread, tolerance, sum, weight);
  _glesFragData = sum / weight;
}
#endif
"
      }
    }
  }
}
Fallback Off
}
