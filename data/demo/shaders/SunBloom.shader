// The sun-aware bloom's passes. 0 keeps what is brighter than the threshold (soft knee);
// 3, 4 and 5 blur with the eight offsets of one set, scaled radially about the sun while it
// is in view (streaks); 7 to 9 add the bloom to the base picture with no, one or two blended
// lens textures; 10 and 11 add only the lens textures; 12 copies; 1, 2 and 6 copy too.
Shader "Hidden/SunBloom" {
Properties {
  _MainTex ("Texture", 2D) = "white" { }
  _BaseTex ("Base", 2D) = "black" { }
  _LensA ("Lens A", 2D) = "black" { }
  _LensB ("Lens B", 2D) = "black" { }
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
        SetTexture 1 [_BaseTex] 2D 1
        SetTexture 2 [_LensA] 2D 2
        SetTexture 3 [_LensB] 2D 3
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
uniform sampler2D _MainTex;
uniform sampler2D _BaseTex;
uniform sampler2D _LensA;
uniform sampler2D _LensB;
uniform highp float _Threshold;
uniform highp float _SunFactor;
uniform highp vec4 _Curve;
uniform highp vec4 _SunPos;
uniform highp float _FadeStart;
uniform highp float _FadeWidth;
uniform highp float _Intensity;
uniform highp float _SunFactor2;
uniform highp vec4 _LensParams;
uniform highp float _LensBlend;
uniform highp vec4 _InnerOff0;
uniform highp vec4 _OuterOff0;
uniform highp vec4 _InnerOff1;
uniform highp vec4 _OuterOff1;
uniform highp vec4 _InnerOff2;
uniform highp vec4 _OuterOff2;
uniform highp vec4 _InnerOff3;
uniform highp vec4 _OuterOff3;
uniform highp vec4 _InnerOff4;
uniform highp vec4 _OuterOff4;
uniform highp vec4 _InnerOff5;
uniform highp vec4 _OuterOff5;
uniform highp vec4 _InnerOff6;
uniform highp vec4 _OuterOff6;
uniform highp vec4 _InnerOff7;
uniform highp vec4 _OuterOff7;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
  highp vec4 c = texture2D(_MainTex, xlv_TEXCOORD0);
  highp float br = max(c.r, max(c.g, c.b));
  highp float rq = clamp(br - _Curve.x, 0.0, _Curve.y);
  rq = _Curve.z * rq * rq;
  gl_FragData[0] = vec4(c.rgb * (max(rq, br - _Threshold) / max(br, 0.0001)), c.a);
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_BaseTex] 2D 1
        SetTexture 2 [_LensA] 2D 2
        SetTexture 3 [_LensB] 2D 3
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
uniform sampler2D _MainTex;
uniform sampler2D _BaseTex;
uniform sampler2D _LensA;
uniform sampler2D _LensB;
uniform highp float _Threshold;
uniform highp float _SunFactor;
uniform highp vec4 _Curve;
uniform highp vec4 _SunPos;
uniform highp float _FadeStart;
uniform highp float _FadeWidth;
uniform highp float _Intensity;
uniform highp float _SunFactor2;
uniform highp vec4 _LensParams;
uniform highp float _LensBlend;
uniform highp vec4 _InnerOff0;
uniform highp vec4 _OuterOff0;
uniform highp vec4 _InnerOff1;
uniform highp vec4 _OuterOff1;
uniform highp vec4 _InnerOff2;
uniform highp vec4 _OuterOff2;
uniform highp vec4 _InnerOff3;
uniform highp vec4 _OuterOff3;
uniform highp vec4 _InnerOff4;
uniform highp vec4 _OuterOff4;
uniform highp vec4 _InnerOff5;
uniform highp vec4 _OuterOff5;
uniform highp vec4 _InnerOff6;
uniform highp vec4 _OuterOff6;
uniform highp vec4 _InnerOff7;
uniform highp vec4 _OuterOff7;
in highp vec2 xlv_TEXCOORD0;
layout(location = 0) out mediump vec4 _glesFragData;
void main ()
{
  highp vec4 c = texture(_MainTex, xlv_TEXCOORD0);
  highp float br = max(c.r, max(c.g, c.b));
  highp float rq = clamp(br - _Curve.x, 0.0, _Curve.y);
  rq = _Curve.z * rq * rq;
  _glesFragData = vec4(c.rgb * (max(rq, br - _Threshold) / max(br, 0.0001)), c.a);
}
#endif
"
      }
    }
  }
  Pass {
    ZTest Always ZWrite Off Cull Off
    Fog { Mode Off }
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_BaseTex] 2D 1
        SetTexture 2 [_LensA] 2D 2
        SetTexture 3 [_LensB] 2D 3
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
uniform sampler2D _MainTex;
uniform sampler2D _BaseTex;
uniform sampler2D _LensA;
uniform sampler2D _LensB;
uniform highp float _Threshold;
uniform highp float _SunFactor;
uniform highp vec4 _Curve;
uniform highp vec4 _SunPos;
uniform highp float _FadeStart;
uniform highp float _FadeWidth;
uniform highp float _Intensity;
uniform highp float _SunFactor2;
uniform highp vec4 _LensParams;
uniform highp float _LensBlend;
uniform highp vec4 _InnerOff0;
uniform highp vec4 _OuterOff0;
uniform highp vec4 _InnerOff1;
uniform highp vec4 _OuterOff1;
uniform highp vec4 _InnerOff2;
uniform highp vec4 _OuterOff2;
uniform highp vec4 _InnerOff3;
uniform highp vec4 _OuterOff3;
uniform highp vec4 _InnerOff4;
uniform highp vec4 _OuterOff4;
uniform highp vec4 _InnerOff5;
uniform highp vec4 _OuterOff5;
uniform highp vec4 _InnerOff6;
uniform highp vec4 _OuterOff6;
uniform highp vec4 _InnerOff7;
uniform highp vec4 _OuterOff7;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
  gl_FragData[0] = texture2D(_MainTex, xlv_TEXCOORD0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_BaseTex] 2D 1
        SetTexture 2 [_LensA] 2D 2
        SetTexture 3 [_LensB] 2D 3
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
uniform sampler2D _MainTex;
uniform sampler2D _BaseTex;
uniform sampler2D _LensA;
uniform sampler2D _LensB;
uniform highp float _Threshold;
uniform highp float _SunFactor;
uniform highp vec4 _Curve;
uniform highp vec4 _SunPos;
uniform highp float _FadeStart;
uniform highp float _FadeWidth;
uniform highp float _Intensity;
uniform highp float _SunFactor2;
uniform highp vec4 _LensParams;
uniform highp float _LensBlend;
uniform highp vec4 _InnerOff0;
uniform highp vec4 _OuterOff0;
uniform highp vec4 _InnerOff1;
uniform highp vec4 _OuterOff1;
uniform highp vec4 _InnerOff2;
uniform highp vec4 _OuterOff2;
uniform highp vec4 _InnerOff3;
uniform highp vec4 _OuterOff3;
uniform highp vec4 _InnerOff4;
uniform highp vec4 _OuterOff4;
uniform highp vec4 _InnerOff5;
uniform highp vec4 _OuterOff5;
uniform highp vec4 _InnerOff6;
uniform highp vec4 _OuterOff6;
uniform highp vec4 _InnerOff7;
uniform highp vec4 _OuterOff7;
in highp vec2 xlv_TEXCOORD0;
layout(location = 0) out mediump vec4 _glesFragData;
void main ()
{
  _glesFragData = texture(_MainTex, xlv_TEXCOORD0);
}
#endif
"
      }
    }
  }
  Pass {
    ZTest Always ZWrite Off Cull Off
    Fog { Mode Off }
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_BaseTex] 2D 1
        SetTexture 2 [_LensA] 2D 2
        SetTexture 3 [_LensB] 2D 3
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
uniform sampler2D _MainTex;
uniform sampler2D _BaseTex;
uniform sampler2D _LensA;
uniform sampler2D _LensB;
uniform highp float _Threshold;
uniform highp float _SunFactor;
uniform highp vec4 _Curve;
uniform highp vec4 _SunPos;
uniform highp float _FadeStart;
uniform highp float _FadeWidth;
uniform highp float _Intensity;
uniform highp float _SunFactor2;
uniform highp vec4 _LensParams;
uniform highp float _LensBlend;
uniform highp vec4 _InnerOff0;
uniform highp vec4 _OuterOff0;
uniform highp vec4 _InnerOff1;
uniform highp vec4 _OuterOff1;
uniform highp vec4 _InnerOff2;
uniform highp vec4 _OuterOff2;
uniform highp vec4 _InnerOff3;
uniform highp vec4 _OuterOff3;
uniform highp vec4 _InnerOff4;
uniform highp vec4 _OuterOff4;
uniform highp vec4 _InnerOff5;
uniform highp vec4 _OuterOff5;
uniform highp vec4 _InnerOff6;
uniform highp vec4 _OuterOff6;
uniform highp vec4 _InnerOff7;
uniform highp vec4 _OuterOff7;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
  gl_FragData[0] = texture2D(_MainTex, xlv_TEXCOORD0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_BaseTex] 2D 1
        SetTexture 2 [_LensA] 2D 2
        SetTexture 3 [_LensB] 2D 3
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
uniform sampler2D _MainTex;
uniform sampler2D _BaseTex;
uniform sampler2D _LensA;
uniform sampler2D _LensB;
uniform highp float _Threshold;
uniform highp float _SunFactor;
uniform highp vec4 _Curve;
uniform highp vec4 _SunPos;
uniform highp float _FadeStart;
uniform highp float _FadeWidth;
uniform highp float _Intensity;
uniform highp float _SunFactor2;
uniform highp vec4 _LensParams;
uniform highp float _LensBlend;
uniform highp vec4 _InnerOff0;
uniform highp vec4 _OuterOff0;
uniform highp vec4 _InnerOff1;
uniform highp vec4 _OuterOff1;
uniform highp vec4 _InnerOff2;
uniform highp vec4 _OuterOff2;
uniform highp vec4 _InnerOff3;
uniform highp vec4 _OuterOff3;
uniform highp vec4 _InnerOff4;
uniform highp vec4 _OuterOff4;
uniform highp vec4 _InnerOff5;
uniform highp vec4 _OuterOff5;
uniform highp vec4 _InnerOff6;
uniform highp vec4 _OuterOff6;
uniform highp vec4 _InnerOff7;
uniform highp vec4 _OuterOff7;
in highp vec2 xlv_TEXCOORD0;
layout(location = 0) out mediump vec4 _glesFragData;
void main ()
{
  _glesFragData = texture(_MainTex, xlv_TEXCOORD0);
}
#endif
"
      }
    }
  }
  Pass {
    ZTest Always ZWrite Off Cull Off
    Fog { Mode Off }
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_BaseTex] 2D 1
        SetTexture 2 [_LensA] 2D 2
        SetTexture 3 [_LensB] 2D 3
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
uniform sampler2D _MainTex;
uniform sampler2D _BaseTex;
uniform sampler2D _LensA;
uniform sampler2D _LensB;
uniform highp float _Threshold;
uniform highp float _SunFactor;
uniform highp vec4 _Curve;
uniform highp vec4 _SunPos;
uniform highp float _FadeStart;
uniform highp float _FadeWidth;
uniform highp float _Intensity;
uniform highp float _SunFactor2;
uniform highp vec4 _LensParams;
uniform highp float _LensBlend;
uniform highp vec4 _InnerOff0;
uniform highp vec4 _OuterOff0;
uniform highp vec4 _InnerOff1;
uniform highp vec4 _OuterOff1;
uniform highp vec4 _InnerOff2;
uniform highp vec4 _OuterOff2;
uniform highp vec4 _InnerOff3;
uniform highp vec4 _OuterOff3;
uniform highp vec4 _InnerOff4;
uniform highp vec4 _OuterOff4;
uniform highp vec4 _InnerOff5;
uniform highp vec4 _OuterOff5;
uniform highp vec4 _InnerOff6;
uniform highp vec4 _OuterOff6;
uniform highp vec4 _InnerOff7;
uniform highp vec4 _OuterOff7;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
  highp vec2 uv = xlv_TEXCOORD0;
  highp vec2 rel = uv - _SunPos.xy;
  highp vec4 acc = texture2D(_MainTex, uv);
  acc += texture2D(_MainTex, uv + rel * (_InnerOff0.x * _SunFactor) + _InnerOff0.zw);
  acc += texture2D(_MainTex, uv + rel * (_InnerOff1.x * _SunFactor) + _InnerOff1.zw);
  acc += texture2D(_MainTex, uv + rel * (_InnerOff2.x * _SunFactor) + _InnerOff2.zw);
  acc += texture2D(_MainTex, uv + rel * (_InnerOff3.x * _SunFactor) + _InnerOff3.zw);
  acc += texture2D(_MainTex, uv + rel * (_InnerOff4.x * _SunFactor) + _InnerOff4.zw);
  acc += texture2D(_MainTex, uv + rel * (_InnerOff5.x * _SunFactor) + _InnerOff5.zw);
  acc += texture2D(_MainTex, uv + rel * (_InnerOff6.x * _SunFactor) + _InnerOff6.zw);
  acc += texture2D(_MainTex, uv + rel * (_InnerOff7.x * _SunFactor) + _InnerOff7.zw);
  gl_FragData[0] = acc * (1.0 / 9.0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_BaseTex] 2D 1
        SetTexture 2 [_LensA] 2D 2
        SetTexture 3 [_LensB] 2D 3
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
uniform sampler2D _MainTex;
uniform sampler2D _BaseTex;
uniform sampler2D _LensA;
uniform sampler2D _LensB;
uniform highp float _Threshold;
uniform highp float _SunFactor;
uniform highp vec4 _Curve;
uniform highp vec4 _SunPos;
uniform highp float _FadeStart;
uniform highp float _FadeWidth;
uniform highp float _Intensity;
uniform highp float _SunFactor2;
uniform highp vec4 _LensParams;
uniform highp float _LensBlend;
uniform highp vec4 _InnerOff0;
uniform highp vec4 _OuterOff0;
uniform highp vec4 _InnerOff1;
uniform highp vec4 _OuterOff1;
uniform highp vec4 _InnerOff2;
uniform highp vec4 _OuterOff2;
uniform highp vec4 _InnerOff3;
uniform highp vec4 _OuterOff3;
uniform highp vec4 _InnerOff4;
uniform highp vec4 _OuterOff4;
uniform highp vec4 _InnerOff5;
uniform highp vec4 _OuterOff5;
uniform highp vec4 _InnerOff6;
uniform highp vec4 _OuterOff6;
uniform highp vec4 _InnerOff7;
uniform highp vec4 _OuterOff7;
in highp vec2 xlv_TEXCOORD0;
layout(location = 0) out mediump vec4 _glesFragData;
void main ()
{
  highp vec2 uv = xlv_TEXCOORD0;
  highp vec2 rel = uv - _SunPos.xy;
  highp vec4 acc = texture(_MainTex, uv);
  acc += texture(_MainTex, uv + rel * (_InnerOff0.x * _SunFactor) + _InnerOff0.zw);
  acc += texture(_MainTex, uv + rel * (_InnerOff1.x * _SunFactor) + _InnerOff1.zw);
  acc += texture(_MainTex, uv + rel * (_InnerOff2.x * _SunFactor) + _InnerOff2.zw);
  acc += texture(_MainTex, uv + rel * (_InnerOff3.x * _SunFactor) + _InnerOff3.zw);
  acc += texture(_MainTex, uv + rel * (_InnerOff4.x * _SunFactor) + _InnerOff4.zw);
  acc += texture(_MainTex, uv + rel * (_InnerOff5.x * _SunFactor) + _InnerOff5.zw);
  acc += texture(_MainTex, uv + rel * (_InnerOff6.x * _SunFactor) + _InnerOff6.zw);
  acc += texture(_MainTex, uv + rel * (_InnerOff7.x * _SunFactor) + _InnerOff7.zw);
  _glesFragData = acc * (1.0 / 9.0);
}
#endif
"
      }
    }
  }
  Pass {
    ZTest Always ZWrite Off Cull Off
    Fog { Mode Off }
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_BaseTex] 2D 1
        SetTexture 2 [_LensA] 2D 2
        SetTexture 3 [_LensB] 2D 3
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
uniform sampler2D _MainTex;
uniform sampler2D _BaseTex;
uniform sampler2D _LensA;
uniform sampler2D _LensB;
uniform highp float _Threshold;
uniform highp float _SunFactor;
uniform highp vec4 _Curve;
uniform highp vec4 _SunPos;
uniform highp float _FadeStart;
uniform highp float _FadeWidth;
uniform highp float _Intensity;
uniform highp float _SunFactor2;
uniform highp vec4 _LensParams;
uniform highp float _LensBlend;
uniform highp vec4 _InnerOff0;
uniform highp vec4 _OuterOff0;
uniform highp vec4 _InnerOff1;
uniform highp vec4 _OuterOff1;
uniform highp vec4 _InnerOff2;
uniform highp vec4 _OuterOff2;
uniform highp vec4 _InnerOff3;
uniform highp vec4 _OuterOff3;
uniform highp vec4 _InnerOff4;
uniform highp vec4 _OuterOff4;
uniform highp vec4 _InnerOff5;
uniform highp vec4 _OuterOff5;
uniform highp vec4 _InnerOff6;
uniform highp vec4 _OuterOff6;
uniform highp vec4 _InnerOff7;
uniform highp vec4 _OuterOff7;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
  highp vec2 uv = xlv_TEXCOORD0;
  highp vec2 rel = uv - _SunPos.xy;
  highp vec4 acc = texture2D(_MainTex, uv);
  acc += texture2D(_MainTex, uv + rel * (_OuterOff0.x * _SunFactor) + _OuterOff0.zw);
  acc += texture2D(_MainTex, uv + rel * (_OuterOff1.x * _SunFactor) + _OuterOff1.zw);
  acc += texture2D(_MainTex, uv + rel * (_OuterOff2.x * _SunFactor) + _OuterOff2.zw);
  acc += texture2D(_MainTex, uv + rel * (_OuterOff3.x * _SunFactor) + _OuterOff3.zw);
  acc += texture2D(_MainTex, uv + rel * (_OuterOff4.x * _SunFactor) + _OuterOff4.zw);
  acc += texture2D(_MainTex, uv + rel * (_OuterOff5.x * _SunFactor) + _OuterOff5.zw);
  acc += texture2D(_MainTex, uv + rel * (_OuterOff6.x * _SunFactor) + _OuterOff6.zw);
  acc += texture2D(_MainTex, uv + rel * (_OuterOff7.x * _SunFactor) + _OuterOff7.zw);
  gl_FragData[0] = acc * (1.0 / 9.0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_BaseTex] 2D 1
        SetTexture 2 [_LensA] 2D 2
        SetTexture 3 [_LensB] 2D 3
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
uniform sampler2D _MainTex;
uniform sampler2D _BaseTex;
uniform sampler2D _LensA;
uniform sampler2D _LensB;
uniform highp float _Threshold;
uniform highp float _SunFactor;
uniform highp vec4 _Curve;
uniform highp vec4 _SunPos;
uniform highp float _FadeStart;
uniform highp float _FadeWidth;
uniform highp float _Intensity;
uniform highp float _SunFactor2;
uniform highp vec4 _LensParams;
uniform highp float _LensBlend;
uniform highp vec4 _InnerOff0;
uniform highp vec4 _OuterOff0;
uniform highp vec4 _InnerOff1;
uniform highp vec4 _OuterOff1;
uniform highp vec4 _InnerOff2;
uniform highp vec4 _OuterOff2;
uniform highp vec4 _InnerOff3;
uniform highp vec4 _OuterOff3;
uniform highp vec4 _InnerOff4;
uniform highp vec4 _OuterOff4;
uniform highp vec4 _InnerOff5;
uniform highp vec4 _OuterOff5;
uniform highp vec4 _InnerOff6;
uniform highp vec4 _OuterOff6;
uniform highp vec4 _InnerOff7;
uniform highp vec4 _OuterOff7;
in highp vec2 xlv_TEXCOORD0;
layout(location = 0) out mediump vec4 _glesFragData;
void main ()
{
  highp vec2 uv = xlv_TEXCOORD0;
  highp vec2 rel = uv - _SunPos.xy;
  highp vec4 acc = texture(_MainTex, uv);
  acc += texture(_MainTex, uv + rel * (_OuterOff0.x * _SunFactor) + _OuterOff0.zw);
  acc += texture(_MainTex, uv + rel * (_OuterOff1.x * _SunFactor) + _OuterOff1.zw);
  acc += texture(_MainTex, uv + rel * (_OuterOff2.x * _SunFactor) + _OuterOff2.zw);
  acc += texture(_MainTex, uv + rel * (_OuterOff3.x * _SunFactor) + _OuterOff3.zw);
  acc += texture(_MainTex, uv + rel * (_OuterOff4.x * _SunFactor) + _OuterOff4.zw);
  acc += texture(_MainTex, uv + rel * (_OuterOff5.x * _SunFactor) + _OuterOff5.zw);
  acc += texture(_MainTex, uv + rel * (_OuterOff6.x * _SunFactor) + _OuterOff6.zw);
  acc += texture(_MainTex, uv + rel * (_OuterOff7.x * _SunFactor) + _OuterOff7.zw);
  _glesFragData = acc * (1.0 / 9.0);
}
#endif
"
      }
    }
  }
  Pass {
    ZTest Always ZWrite Off Cull Off
    Fog { Mode Off }
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_BaseTex] 2D 1
        SetTexture 2 [_LensA] 2D 2
        SetTexture 3 [_LensB] 2D 3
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
uniform sampler2D _MainTex;
uniform sampler2D _BaseTex;
uniform sampler2D _LensA;
uniform sampler2D _LensB;
uniform highp float _Threshold;
uniform highp float _SunFactor;
uniform highp vec4 _Curve;
uniform highp vec4 _SunPos;
uniform highp float _FadeStart;
uniform highp float _FadeWidth;
uniform highp float _Intensity;
uniform highp float _SunFactor2;
uniform highp vec4 _LensParams;
uniform highp float _LensBlend;
uniform highp vec4 _InnerOff0;
uniform highp vec4 _OuterOff0;
uniform highp vec4 _InnerOff1;
uniform highp vec4 _OuterOff1;
uniform highp vec4 _InnerOff2;
uniform highp vec4 _OuterOff2;
uniform highp vec4 _InnerOff3;
uniform highp vec4 _OuterOff3;
uniform highp vec4 _InnerOff4;
uniform highp vec4 _OuterOff4;
uniform highp vec4 _InnerOff5;
uniform highp vec4 _OuterOff5;
uniform highp vec4 _InnerOff6;
uniform highp vec4 _OuterOff6;
uniform highp vec4 _InnerOff7;
uniform highp vec4 _OuterOff7;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
  highp vec2 uv = xlv_TEXCOORD0;
  highp vec2 rel = uv - _SunPos.xy;
  highp vec4 acc = texture2D(_MainTex, uv);
  acc += texture2D(_MainTex, uv + rel * (_InnerOff0.x * _SunFactor) + _InnerOff0.zw);
  acc += texture2D(_MainTex, uv + rel * (_InnerOff1.x * _SunFactor) + _InnerOff1.zw);
  acc += texture2D(_MainTex, uv + rel * (_InnerOff2.x * _SunFactor) + _InnerOff2.zw);
  acc += texture2D(_MainTex, uv + rel * (_InnerOff3.x * _SunFactor) + _InnerOff3.zw);
  acc += texture2D(_MainTex, uv + rel * (_InnerOff4.x * _SunFactor) + _InnerOff4.zw);
  acc += texture2D(_MainTex, uv + rel * (_InnerOff5.x * _SunFactor) + _InnerOff5.zw);
  acc += texture2D(_MainTex, uv + rel * (_InnerOff6.x * _SunFactor) + _InnerOff6.zw);
  acc += texture2D(_MainTex, uv + rel * (_InnerOff7.x * _SunFactor) + _InnerOff7.zw);
  gl_FragData[0] = acc * (1.0 / 9.0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_BaseTex] 2D 1
        SetTexture 2 [_LensA] 2D 2
        SetTexture 3 [_LensB] 2D 3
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
uniform sampler2D _MainTex;
uniform sampler2D _BaseTex;
uniform sampler2D _LensA;
uniform sampler2D _LensB;
uniform highp float _Threshold;
uniform highp float _SunFactor;
uniform highp vec4 _Curve;
uniform highp vec4 _SunPos;
uniform highp float _FadeStart;
uniform highp float _FadeWidth;
uniform highp float _Intensity;
uniform highp float _SunFactor2;
uniform highp vec4 _LensParams;
uniform highp float _LensBlend;
uniform highp vec4 _InnerOff0;
uniform highp vec4 _OuterOff0;
uniform highp vec4 _InnerOff1;
uniform highp vec4 _OuterOff1;
uniform highp vec4 _InnerOff2;
uniform highp vec4 _OuterOff2;
uniform highp vec4 _InnerOff3;
uniform highp vec4 _OuterOff3;
uniform highp vec4 _InnerOff4;
uniform highp vec4 _OuterOff4;
uniform highp vec4 _InnerOff5;
uniform highp vec4 _OuterOff5;
uniform highp vec4 _InnerOff6;
uniform highp vec4 _OuterOff6;
uniform highp vec4 _InnerOff7;
uniform highp vec4 _OuterOff7;
in highp vec2 xlv_TEXCOORD0;
layout(location = 0) out mediump vec4 _glesFragData;
void main ()
{
  highp vec2 uv = xlv_TEXCOORD0;
  highp vec2 rel = uv - _SunPos.xy;
  highp vec4 acc = texture(_MainTex, uv);
  acc += texture(_MainTex, uv + rel * (_InnerOff0.x * _SunFactor) + _InnerOff0.zw);
  acc += texture(_MainTex, uv + rel * (_InnerOff1.x * _SunFactor) + _InnerOff1.zw);
  acc += texture(_MainTex, uv + rel * (_InnerOff2.x * _SunFactor) + _InnerOff2.zw);
  acc += texture(_MainTex, uv + rel * (_InnerOff3.x * _SunFactor) + _InnerOff3.zw);
  acc += texture(_MainTex, uv + rel * (_InnerOff4.x * _SunFactor) + _InnerOff4.zw);
  acc += texture(_MainTex, uv + rel * (_InnerOff5.x * _SunFactor) + _InnerOff5.zw);
  acc += texture(_MainTex, uv + rel * (_InnerOff6.x * _SunFactor) + _InnerOff6.zw);
  acc += texture(_MainTex, uv + rel * (_InnerOff7.x * _SunFactor) + _InnerOff7.zw);
  _glesFragData = acc * (1.0 / 9.0);
}
#endif
"
      }
    }
  }
  Pass {
    ZTest Always ZWrite Off Cull Off
    Fog { Mode Off }
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_BaseTex] 2D 1
        SetTexture 2 [_LensA] 2D 2
        SetTexture 3 [_LensB] 2D 3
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
uniform sampler2D _MainTex;
uniform sampler2D _BaseTex;
uniform sampler2D _LensA;
uniform sampler2D _LensB;
uniform highp float _Threshold;
uniform highp float _SunFactor;
uniform highp vec4 _Curve;
uniform highp vec4 _SunPos;
uniform highp float _FadeStart;
uniform highp float _FadeWidth;
uniform highp float _Intensity;
uniform highp float _SunFactor2;
uniform highp vec4 _LensParams;
uniform highp float _LensBlend;
uniform highp vec4 _InnerOff0;
uniform highp vec4 _OuterOff0;
uniform highp vec4 _InnerOff1;
uniform highp vec4 _OuterOff1;
uniform highp vec4 _InnerOff2;
uniform highp vec4 _OuterOff2;
uniform highp vec4 _InnerOff3;
uniform highp vec4 _OuterOff3;
uniform highp vec4 _InnerOff4;
uniform highp vec4 _OuterOff4;
uniform highp vec4 _InnerOff5;
uniform highp vec4 _OuterOff5;
uniform highp vec4 _InnerOff6;
uniform highp vec4 _OuterOff6;
uniform highp vec4 _InnerOff7;
uniform highp vec4 _OuterOff7;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
  gl_FragData[0] = texture2D(_MainTex, xlv_TEXCOORD0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_BaseTex] 2D 1
        SetTexture 2 [_LensA] 2D 2
        SetTexture 3 [_LensB] 2D 3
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
uniform sampler2D _MainTex;
uniform sampler2D _BaseTex;
uniform sampler2D _LensA;
uniform sampler2D _LensB;
uniform highp float _Threshold;
uniform highp float _SunFactor;
uniform highp vec4 _Curve;
uniform highp vec4 _SunPos;
uniform highp float _FadeStart;
uniform highp float _FadeWidth;
uniform highp float _Intensity;
uniform highp float _SunFactor2;
uniform highp vec4 _LensParams;
uniform highp float _LensBlend;
uniform highp vec4 _InnerOff0;
uniform highp vec4 _OuterOff0;
uniform highp vec4 _InnerOff1;
uniform highp vec4 _OuterOff1;
uniform highp vec4 _InnerOff2;
uniform highp vec4 _OuterOff2;
uniform highp vec4 _InnerOff3;
uniform highp vec4 _OuterOff3;
uniform highp vec4 _InnerOff4;
uniform highp vec4 _OuterOff4;
uniform highp vec4 _InnerOff5;
uniform highp vec4 _OuterOff5;
uniform highp vec4 _InnerOff6;
uniform highp vec4 _OuterOff6;
uniform highp vec4 _InnerOff7;
uniform highp vec4 _OuterOff7;
in highp vec2 xlv_TEXCOORD0;
layout(location = 0) out mediump vec4 _glesFragData;
void main ()
{
  _glesFragData = texture(_MainTex, xlv_TEXCOORD0);
}
#endif
"
      }
    }
  }
  Pass {
    ZTest Always ZWrite Off Cull Off
    Fog { Mode Off }
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_BaseTex] 2D 1
        SetTexture 2 [_LensA] 2D 2
        SetTexture 3 [_LensB] 2D 3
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
uniform sampler2D _MainTex;
uniform sampler2D _BaseTex;
uniform sampler2D _LensA;
uniform sampler2D _LensB;
uniform highp float _Threshold;
uniform highp float _SunFactor;
uniform highp vec4 _Curve;
uniform highp vec4 _SunPos;
uniform highp float _FadeStart;
uniform highp float _FadeWidth;
uniform highp float _Intensity;
uniform highp float _SunFactor2;
uniform highp vec4 _LensParams;
uniform highp float _LensBlend;
uniform highp vec4 _InnerOff0;
uniform highp vec4 _OuterOff0;
uniform highp vec4 _InnerOff1;
uniform highp vec4 _OuterOff1;
uniform highp vec4 _InnerOff2;
uniform highp vec4 _OuterOff2;
uniform highp vec4 _InnerOff3;
uniform highp vec4 _OuterOff3;
uniform highp vec4 _InnerOff4;
uniform highp vec4 _OuterOff4;
uniform highp vec4 _InnerOff5;
uniform highp vec4 _OuterOff5;
uniform highp vec4 _InnerOff6;
uniform highp vec4 _OuterOff6;
uniform highp vec4 _InnerOff7;
uniform highp vec4 _OuterOff7;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
  highp vec2 rel = (xlv_TEXCOORD0 - _SunPos.xy) * vec2(1.0, _SunPos.w);
  highp float glow = _SunFactor2 * (1.0 - smoothstep(_FadeStart, _FadeStart + _FadeWidth, length(rel)));
  highp vec4 bloom = texture2D(_MainTex, xlv_TEXCOORD0) * (_Intensity * (1.0 + glow));
  highp vec4 base = texture2D(_BaseTex, xlv_TEXCOORD0);
  gl_FragData[0] = vec4(base.rgb + bloom.rgb, base.a);
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_BaseTex] 2D 1
        SetTexture 2 [_LensA] 2D 2
        SetTexture 3 [_LensB] 2D 3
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
uniform sampler2D _MainTex;
uniform sampler2D _BaseTex;
uniform sampler2D _LensA;
uniform sampler2D _LensB;
uniform highp float _Threshold;
uniform highp float _SunFactor;
uniform highp vec4 _Curve;
uniform highp vec4 _SunPos;
uniform highp float _FadeStart;
uniform highp float _FadeWidth;
uniform highp float _Intensity;
uniform highp float _SunFactor2;
uniform highp vec4 _LensParams;
uniform highp float _LensBlend;
uniform highp vec4 _InnerOff0;
uniform highp vec4 _OuterOff0;
uniform highp vec4 _InnerOff1;
uniform highp vec4 _OuterOff1;
uniform highp vec4 _InnerOff2;
uniform highp vec4 _OuterOff2;
uniform highp vec4 _InnerOff3;
uniform highp vec4 _OuterOff3;
uniform highp vec4 _InnerOff4;
uniform highp vec4 _OuterOff4;
uniform highp vec4 _InnerOff5;
uniform highp vec4 _OuterOff5;
uniform highp vec4 _InnerOff6;
uniform highp vec4 _OuterOff6;
uniform highp vec4 _InnerOff7;
uniform highp vec4 _OuterOff7;
in highp vec2 xlv_TEXCOORD0;
layout(location = 0) out mediump vec4 _glesFragData;
void main ()
{
  highp vec2 rel = (xlv_TEXCOORD0 - _SunPos.xy) * vec2(1.0, _SunPos.w);
  highp float glow = _SunFactor2 * (1.0 - smoothstep(_FadeStart, _FadeStart + _FadeWidth, length(rel)));
  highp vec4 bloom = texture(_MainTex, xlv_TEXCOORD0) * (_Intensity * (1.0 + glow));
  highp vec4 base = texture(_BaseTex, xlv_TEXCOORD0);
  _glesFragData = vec4(base.rgb + bloom.rgb, base.a);
}
#endif
"
      }
    }
  }
  Pass {
    ZTest Always ZWrite Off Cull Off
    Fog { Mode Off }
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_BaseTex] 2D 1
        SetTexture 2 [_LensA] 2D 2
        SetTexture 3 [_LensB] 2D 3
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
uniform sampler2D _MainTex;
uniform sampler2D _BaseTex;
uniform sampler2D _LensA;
uniform sampler2D _LensB;
uniform highp float _Threshold;
uniform highp float _SunFactor;
uniform highp vec4 _Curve;
uniform highp vec4 _SunPos;
uniform highp float _FadeStart;
uniform highp float _FadeWidth;
uniform highp float _Intensity;
uniform highp float _SunFactor2;
uniform highp vec4 _LensParams;
uniform highp float _LensBlend;
uniform highp vec4 _InnerOff0;
uniform highp vec4 _OuterOff0;
uniform highp vec4 _InnerOff1;
uniform highp vec4 _OuterOff1;
uniform highp vec4 _InnerOff2;
uniform highp vec4 _OuterOff2;
uniform highp vec4 _InnerOff3;
uniform highp vec4 _OuterOff3;
uniform highp vec4 _InnerOff4;
uniform highp vec4 _OuterOff4;
uniform highp vec4 _InnerOff5;
uniform highp vec4 _OuterOff5;
uniform highp vec4 _InnerOff6;
uniform highp vec4 _OuterOff6;
uniform highp vec4 _InnerOff7;
uniform highp vec4 _OuterOff7;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
  highp vec2 rel = (xlv_TEXCOORD0 - _SunPos.xy) * vec2(1.0, _SunPos.w);
  highp float glow = _SunFactor2 * (1.0 - smoothstep(_FadeStart, _FadeStart + _FadeWidth, length(rel)));
  highp vec4 bloom = texture2D(_MainTex, xlv_TEXCOORD0) * (_Intensity * (1.0 + glow));
  highp vec4 base = texture2D(_BaseTex, xlv_TEXCOORD0);
  highp vec4 lens = texture2D(_LensA, xlv_TEXCOORD0) * _LensParams.w;
  gl_FragData[0] = vec4(base.rgb + bloom.rgb * (1.0 + lens.rgb), base.a);
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_BaseTex] 2D 1
        SetTexture 2 [_LensA] 2D 2
        SetTexture 3 [_LensB] 2D 3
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
uniform sampler2D _MainTex;
uniform sampler2D _BaseTex;
uniform sampler2D _LensA;
uniform sampler2D _LensB;
uniform highp float _Threshold;
uniform highp float _SunFactor;
uniform highp vec4 _Curve;
uniform highp vec4 _SunPos;
uniform highp float _FadeStart;
uniform highp float _FadeWidth;
uniform highp float _Intensity;
uniform highp float _SunFactor2;
uniform highp vec4 _LensParams;
uniform highp float _LensBlend;
uniform highp vec4 _InnerOff0;
uniform highp vec4 _OuterOff0;
uniform highp vec4 _InnerOff1;
uniform highp vec4 _OuterOff1;
uniform highp vec4 _InnerOff2;
uniform highp vec4 _OuterOff2;
uniform highp vec4 _InnerOff3;
uniform highp vec4 _OuterOff3;
uniform highp vec4 _InnerOff4;
uniform highp vec4 _OuterOff4;
uniform highp vec4 _InnerOff5;
uniform highp vec4 _OuterOff5;
uniform highp vec4 _InnerOff6;
uniform highp vec4 _OuterOff6;
uniform highp vec4 _InnerOff7;
uniform highp vec4 _OuterOff7;
in highp vec2 xlv_TEXCOORD0;
layout(location = 0) out mediump vec4 _glesFragData;
void main ()
{
  highp vec2 rel = (xlv_TEXCOORD0 - _SunPos.xy) * vec2(1.0, _SunPos.w);
  highp float glow = _SunFactor2 * (1.0 - smoothstep(_FadeStart, _FadeStart + _FadeWidth, length(rel)));
  highp vec4 bloom = texture(_MainTex, xlv_TEXCOORD0) * (_Intensity * (1.0 + glow));
  highp vec4 base = texture(_BaseTex, xlv_TEXCOORD0);
  highp vec4 lens = texture(_LensA, xlv_TEXCOORD0) * _LensParams.w;
  _glesFragData = vec4(base.rgb + bloom.rgb * (1.0 + lens.rgb), base.a);
}
#endif
"
      }
    }
  }
  Pass {
    ZTest Always ZWrite Off Cull Off
    Fog { Mode Off }
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_BaseTex] 2D 1
        SetTexture 2 [_LensA] 2D 2
        SetTexture 3 [_LensB] 2D 3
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
uniform sampler2D _MainTex;
uniform sampler2D _BaseTex;
uniform sampler2D _LensA;
uniform sampler2D _LensB;
uniform highp float _Threshold;
uniform highp float _SunFactor;
uniform highp vec4 _Curve;
uniform highp vec4 _SunPos;
uniform highp float _FadeStart;
uniform highp float _FadeWidth;
uniform highp float _Intensity;
uniform highp float _SunFactor2;
uniform highp vec4 _LensParams;
uniform highp float _LensBlend;
uniform highp vec4 _InnerOff0;
uniform highp vec4 _OuterOff0;
uniform highp vec4 _InnerOff1;
uniform highp vec4 _OuterOff1;
uniform highp vec4 _InnerOff2;
uniform highp vec4 _OuterOff2;
uniform highp vec4 _InnerOff3;
uniform highp vec4 _OuterOff3;
uniform highp vec4 _InnerOff4;
uniform highp vec4 _OuterOff4;
uniform highp vec4 _InnerOff5;
uniform highp vec4 _OuterOff5;
uniform highp vec4 _InnerOff6;
uniform highp vec4 _OuterOff6;
uniform highp vec4 _InnerOff7;
uniform highp vec4 _OuterOff7;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
  highp vec2 rel = (xlv_TEXCOORD0 - _SunPos.xy) * vec2(1.0, _SunPos.w);
  highp float glow = _SunFactor2 * (1.0 - smoothstep(_FadeStart, _FadeStart + _FadeWidth, length(rel)));
  highp vec4 bloom = texture2D(_MainTex, xlv_TEXCOORD0) * (_Intensity * (1.0 + glow));
  highp vec4 base = texture2D(_BaseTex, xlv_TEXCOORD0);
  highp vec4 lens = mix(texture2D(_LensA, xlv_TEXCOORD0), texture2D(_LensB, xlv_TEXCOORD0), _LensBlend) * _LensParams.w;
  gl_FragData[0] = vec4(base.rgb + bloom.rgb * (1.0 + lens.rgb), base.a);
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_BaseTex] 2D 1
        SetTexture 2 [_LensA] 2D 2
        SetTexture 3 [_LensB] 2D 3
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
uniform sampler2D _MainTex;
uniform sampler2D _BaseTex;
uniform sampler2D _LensA;
uniform sampler2D _LensB;
uniform highp float _Threshold;
uniform highp float _SunFactor;
uniform highp vec4 _Curve;
uniform highp vec4 _SunPos;
uniform highp float _FadeStart;
uniform highp float _FadeWidth;
uniform highp float _Intensity;
uniform highp float _SunFactor2;
uniform highp vec4 _LensParams;
uniform highp float _LensBlend;
uniform highp vec4 _InnerOff0;
uniform highp vec4 _OuterOff0;
uniform highp vec4 _InnerOff1;
uniform highp vec4 _OuterOff1;
uniform highp vec4 _InnerOff2;
uniform highp vec4 _OuterOff2;
uniform highp vec4 _InnerOff3;
uniform highp vec4 _OuterOff3;
uniform highp vec4 _InnerOff4;
uniform highp vec4 _OuterOff4;
uniform highp vec4 _InnerOff5;
uniform highp vec4 _OuterOff5;
uniform highp vec4 _InnerOff6;
uniform highp vec4 _OuterOff6;
uniform highp vec4 _InnerOff7;
uniform highp vec4 _OuterOff7;
in highp vec2 xlv_TEXCOORD0;
layout(location = 0) out mediump vec4 _glesFragData;
void main ()
{
  highp vec2 rel = (xlv_TEXCOORD0 - _SunPos.xy) * vec2(1.0, _SunPos.w);
  highp float glow = _SunFactor2 * (1.0 - smoothstep(_FadeStart, _FadeStart + _FadeWidth, length(rel)));
  highp vec4 bloom = texture(_MainTex, xlv_TEXCOORD0) * (_Intensity * (1.0 + glow));
  highp vec4 base = texture(_BaseTex, xlv_TEXCOORD0);
  highp vec4 lens = mix(texture(_LensA, xlv_TEXCOORD0), texture(_LensB, xlv_TEXCOORD0), _LensBlend) * _LensParams.w;
  _glesFragData = vec4(base.rgb + bloom.rgb * (1.0 + lens.rgb), base.a);
}
#endif
"
      }
    }
  }
  Pass {
    ZTest Always ZWrite Off Cull Off
    Fog { Mode Off }
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_BaseTex] 2D 1
        SetTexture 2 [_LensA] 2D 2
        SetTexture 3 [_LensB] 2D 3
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
uniform sampler2D _MainTex;
uniform sampler2D _BaseTex;
uniform sampler2D _LensA;
uniform sampler2D _LensB;
uniform highp float _Threshold;
uniform highp float _SunFactor;
uniform highp vec4 _Curve;
uniform highp vec4 _SunPos;
uniform highp float _FadeStart;
uniform highp float _FadeWidth;
uniform highp float _Intensity;
uniform highp float _SunFactor2;
uniform highp vec4 _LensParams;
uniform highp float _LensBlend;
uniform highp vec4 _InnerOff0;
uniform highp vec4 _OuterOff0;
uniform highp vec4 _InnerOff1;
uniform highp vec4 _OuterOff1;
uniform highp vec4 _InnerOff2;
uniform highp vec4 _OuterOff2;
uniform highp vec4 _InnerOff3;
uniform highp vec4 _OuterOff3;
uniform highp vec4 _InnerOff4;
uniform highp vec4 _OuterOff4;
uniform highp vec4 _InnerOff5;
uniform highp vec4 _OuterOff5;
uniform highp vec4 _InnerOff6;
uniform highp vec4 _OuterOff6;
uniform highp vec4 _InnerOff7;
uniform highp vec4 _OuterOff7;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
  highp vec4 base = texture2D(_MainTex, xlv_TEXCOORD0);
  highp vec4 lens = texture2D(_LensA, xlv_TEXCOORD0) * _LensParams.w;
  gl_FragData[0] = vec4(base.rgb * (1.0 + lens.rgb), base.a);
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_BaseTex] 2D 1
        SetTexture 2 [_LensA] 2D 2
        SetTexture 3 [_LensB] 2D 3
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
uniform sampler2D _MainTex;
uniform sampler2D _BaseTex;
uniform sampler2D _LensA;
uniform sampler2D _LensB;
uniform highp float _Threshold;
uniform highp float _SunFactor;
uniform highp vec4 _Curve;
uniform highp vec4 _SunPos;
uniform highp float _FadeStart;
uniform highp float _FadeWidth;
uniform highp float _Intensity;
uniform highp float _SunFactor2;
uniform highp vec4 _LensParams;
uniform highp float _LensBlend;
uniform highp vec4 _InnerOff0;
uniform highp vec4 _OuterOff0;
uniform highp vec4 _InnerOff1;
uniform highp vec4 _OuterOff1;
uniform highp vec4 _InnerOff2;
uniform highp vec4 _OuterOff2;
uniform highp vec4 _InnerOff3;
uniform highp vec4 _OuterOff3;
uniform highp vec4 _InnerOff4;
uniform highp vec4 _OuterOff4;
uniform highp vec4 _InnerOff5;
uniform highp vec4 _OuterOff5;
uniform highp vec4 _InnerOff6;
uniform highp vec4 _OuterOff6;
uniform highp vec4 _InnerOff7;
uniform highp vec4 _OuterOff7;
in highp vec2 xlv_TEXCOORD0;
layout(location = 0) out mediump vec4 _glesFragData;
void main ()
{
  highp vec4 base = texture(_MainTex, xlv_TEXCOORD0);
  highp vec4 lens = texture(_LensA, xlv_TEXCOORD0) * _LensParams.w;
  _glesFragData = vec4(base.rgb * (1.0 + lens.rgb), base.a);
}
#endif
"
      }
    }
  }
  Pass {
    ZTest Always ZWrite Off Cull Off
    Fog { Mode Off }
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_BaseTex] 2D 1
        SetTexture 2 [_LensA] 2D 2
        SetTexture 3 [_LensB] 2D 3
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
uniform sampler2D _MainTex;
uniform sampler2D _BaseTex;
uniform sampler2D _LensA;
uniform sampler2D _LensB;
uniform highp float _Threshold;
uniform highp float _SunFactor;
uniform highp vec4 _Curve;
uniform highp vec4 _SunPos;
uniform highp float _FadeStart;
uniform highp float _FadeWidth;
uniform highp float _Intensity;
uniform highp float _SunFactor2;
uniform highp vec4 _LensParams;
uniform highp float _LensBlend;
uniform highp vec4 _InnerOff0;
uniform highp vec4 _OuterOff0;
uniform highp vec4 _InnerOff1;
uniform highp vec4 _OuterOff1;
uniform highp vec4 _InnerOff2;
uniform highp vec4 _OuterOff2;
uniform highp vec4 _InnerOff3;
uniform highp vec4 _OuterOff3;
uniform highp vec4 _InnerOff4;
uniform highp vec4 _OuterOff4;
uniform highp vec4 _InnerOff5;
uniform highp vec4 _OuterOff5;
uniform highp vec4 _InnerOff6;
uniform highp vec4 _OuterOff6;
uniform highp vec4 _InnerOff7;
uniform highp vec4 _OuterOff7;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
  highp vec4 base = texture2D(_MainTex, xlv_TEXCOORD0);
  highp vec4 lens = mix(texture2D(_LensA, xlv_TEXCOORD0), texture2D(_LensB, xlv_TEXCOORD0), _LensBlend) * _LensParams.w;
  gl_FragData[0] = vec4(base.rgb * (1.0 + lens.rgb), base.a);
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_BaseTex] 2D 1
        SetTexture 2 [_LensA] 2D 2
        SetTexture 3 [_LensB] 2D 3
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
uniform sampler2D _MainTex;
uniform sampler2D _BaseTex;
uniform sampler2D _LensA;
uniform sampler2D _LensB;
uniform highp float _Threshold;
uniform highp float _SunFactor;
uniform highp vec4 _Curve;
uniform highp vec4 _SunPos;
uniform highp float _FadeStart;
uniform highp float _FadeWidth;
uniform highp float _Intensity;
uniform highp float _SunFactor2;
uniform highp vec4 _LensParams;
uniform highp float _LensBlend;
uniform highp vec4 _InnerOff0;
uniform highp vec4 _OuterOff0;
uniform highp vec4 _InnerOff1;
uniform highp vec4 _OuterOff1;
uniform highp vec4 _InnerOff2;
uniform highp vec4 _OuterOff2;
uniform highp vec4 _InnerOff3;
uniform highp vec4 _OuterOff3;
uniform highp vec4 _InnerOff4;
uniform highp vec4 _OuterOff4;
uniform highp vec4 _InnerOff5;
uniform highp vec4 _OuterOff5;
uniform highp vec4 _InnerOff6;
uniform highp vec4 _OuterOff6;
uniform highp vec4 _InnerOff7;
uniform highp vec4 _OuterOff7;
in highp vec2 xlv_TEXCOORD0;
layout(location = 0) out mediump vec4 _glesFragData;
void main ()
{
  highp vec4 base = texture(_MainTex, xlv_TEXCOORD0);
  highp vec4 lens = mix(texture(_LensA, xlv_TEXCOORD0), texture(_LensB, xlv_TEXCOORD0), _LensBlend) * _LensParams.w;
  _glesFragData = vec4(base.rgb * (1.0 + lens.rgb), base.a);
}
#endif
"
      }
    }
  }
  Pass {
    ZTest Always ZWrite Off Cull Off
    Fog { Mode Off }
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_BaseTex] 2D 1
        SetTexture 2 [_LensA] 2D 2
        SetTexture 3 [_LensB] 2D 3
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
uniform sampler2D _MainTex;
uniform sampler2D _BaseTex;
uniform sampler2D _LensA;
uniform sampler2D _LensB;
uniform highp float _Threshold;
uniform highp float _SunFactor;
uniform highp vec4 _Curve;
uniform highp vec4 _SunPos;
uniform highp float _FadeStart;
uniform highp float _FadeWidth;
uniform highp float _Intensity;
uniform highp float _SunFactor2;
uniform highp vec4 _LensParams;
uniform highp float _LensBlend;
uniform highp vec4 _InnerOff0;
uniform highp vec4 _OuterOff0;
uniform highp vec4 _InnerOff1;
uniform highp vec4 _OuterOff1;
uniform highp vec4 _InnerOff2;
uniform highp vec4 _OuterOff2;
uniform highp vec4 _InnerOff3;
uniform highp vec4 _OuterOff3;
uniform highp vec4 _InnerOff4;
uniform highp vec4 _OuterOff4;
uniform highp vec4 _InnerOff5;
uniform highp vec4 _OuterOff5;
uniform highp vec4 _InnerOff6;
uniform highp vec4 _OuterOff6;
uniform highp vec4 _InnerOff7;
uniform highp vec4 _OuterOff7;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
  gl_FragData[0] = texture2D(_MainTex, xlv_TEXCOORD0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Bind "texcoord" TexCoord0
        Matrix 0 [glstate_matrix_mvp]
        SetTexture 0 [_MainTex] 2D 0
        SetTexture 1 [_BaseTex] 2D 1
        SetTexture 2 [_LensA] 2D 2
        SetTexture 3 [_LensB] 2D 3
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
uniform sampler2D _MainTex;
uniform sampler2D _BaseTex;
uniform sampler2D _LensA;
uniform sampler2D _LensB;
uniform highp float _Threshold;
uniform highp float _SunFactor;
uniform highp vec4 _Curve;
uniform highp vec4 _SunPos;
uniform highp float _FadeStart;
uniform highp float _FadeWidth;
uniform highp float _Intensity;
uniform highp float _SunFactor2;
uniform highp vec4 _LensParams;
uniform highp float _LensBlend;
uniform highp vec4 _InnerOff0;
uniform highp vec4 _OuterOff0;
uniform highp vec4 _InnerOff1;
uniform highp vec4 _OuterOff1;
uniform highp vec4 _InnerOff2;
uniform highp vec4 _OuterOff2;
uniform highp vec4 _InnerOff3;
uniform highp vec4 _OuterOff3;
uniform highp vec4 _InnerOff4;
uniform highp vec4 _OuterOff4;
uniform highp vec4 _InnerOff5;
uniform highp vec4 _OuterOff5;
uniform highp vec4 _InnerOff6;
uniform highp vec4 _OuterOff6;
uniform highp vec4 _InnerOff7;
uniform highp vec4 _OuterOff7;
in highp vec2 xlv_TEXCOORD0;
layout(location = 0) out mediump vec4 _glesFragData;
void main ()
{
  _glesFragData = texture(_MainTex, xlv_TEXCOORD0);
}
#endif
"
      }
    }
  }
}
Fallback Off
}
