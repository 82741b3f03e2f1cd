// Far trees: camera-facing quads from the tree's foot, spread along the picture camera's axes
// ("_TreeBillboardCameraRight", "_TreeBillboardCameraUp", "_TreeBillboardCameraFront") by the
// second uvs, showing the prototype's area of the imposter atlas ("_MainTex", cut at half alpha)
// tinted by the tree colour; nothing beyond the tree distance ("_TreeBillboardDistances" x, squared).
Shader "Hidden/TerrainEngine/BillboardTree" {
Properties {
  _MainTex ("Base (RGB) Alpha (A)", 2D) = "white" {}
}
SubShader {
  Tags { "Queue" = "Geometry+200" "IgnoreProjector" = "True" "RenderType" = "TreeBillboard" }
  Pass {
    Name "FORWARD"
    Tags { "LightMode" = "ForwardBase" }
    Cull Off
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
        Bind "color" Color
        Bind "texcoord" TexCoord0
        Bind "texcoord1" TexCoord1
        SetTexture 0 [_MainTex] 2D 0
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
attribute vec4 _glesMultiTexCoord1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _TreeBillboardCameraRight;
uniform highp vec4 _TreeBillboardCameraUp;
uniform highp vec4 _TreeBillboardCameraFront;
uniform highp vec4 _TreeBillboardCameraPos;
uniform highp vec4 _TreeBillboardDistances;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_UV;
void main ()
{
  // The three vectors are the columns of the picture camera's rotation: its right and up axes
  // are their first and second components.
  highp vec3 right = vec3(_TreeBillboardCameraRight.x, _TreeBillboardCameraUp.x, _TreeBillboardCameraFront.x);
  highp vec3 up = vec3(_TreeBillboardCameraRight.y, _TreeBillboardCameraUp.y, _TreeBillboardCameraFront.y);
  highp vec4 pos = _glesVertex;
  highp vec3 toCamera = pos.xyz - _TreeBillboardCameraPos.xyz;
  // Seen from above the quad leans back (the squash factors in the w components).
  up = normalize(mix(up, vec3(0.0, 1.0, 0.0), clamp(_TreeBillboardCameraUp.w - 0.1, 0.0, 1.0) * (1.0 - _TreeBillboardCameraPos.w)));
  pos.xyz += right * _glesMultiTexCoord1.x + up * _glesMultiTexCoord1.y;
  highp float far = step(_TreeBillboardDistances.x, toCamera.x * toCamera.x + toCamera.z * toCamera.z);
  xlv_COLOR = vec4(_glesColor.xyz, 1.0 - far);
  xlv_UV = vec2(_glesMultiTexCoord0.x, step(0.0, _glesMultiTexCoord0.y));
  gl_Position = glstate_matrix_mvp * pos;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_UV;
void main ()
{
  lowp vec4 t = texture2D(_MainTex, xlv_UV);
  if (t.w * xlv_COLOR.w < 0.5)
    discard;
  gl_FragData[0] = vec4(t.xyz * xlv_COLOR.xyz, 1.0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Bind "color" Color
        Bind "texcoord" TexCoord0
        Bind "texcoord1" TexCoord1
        SetTexture 0 [_MainTex] 2D 0
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
in vec4 _glesMultiTexCoord0;
in vec4 _glesMultiTexCoord1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _TreeBillboardCameraRight;
uniform highp vec4 _TreeBillboardCameraUp;
uniform highp vec4 _TreeBillboardCameraFront;
uniform highp vec4 _TreeBillboardCameraPos;
uniform highp vec4 _TreeBillboardDistances;
out lowp vec4 xlv_COLOR;
out highp vec2 xlv_UV;
void main ()
{
  // The three vectors are the columns of the picture camera's rotation: its right and up axes
  // are their first and second components.
  highp vec3 right = vec3(_TreeBillboardCameraRight.x, _TreeBillboardCameraUp.x, _TreeBillboardCameraFront.x);
  highp vec3 up = vec3(_TreeBillboardCameraRight.y, _TreeBillboardCameraUp.y, _TreeBillboardCameraFront.y);
  highp vec4 pos = _glesVertex;
  highp vec3 toCamera = pos.xyz - _TreeBillboardCameraPos.xyz;
  // Seen from above the quad leans back (the squash factors in the w components).
  up = normalize(mix(up, vec3(0.0, 1.0, 0.0), clamp(_TreeBillboardCameraUp.w - 0.1, 0.0, 1.0) * (1.0 - _TreeBillboardCameraPos.w)));
  pos.xyz += right * _glesMultiTexCoord1.x + up * _glesMultiTexCoord1.y;
  highp float far = step(_TreeBillboardDistances.x, toCamera.x * toCamera.x + toCamera.z * toCamera.z);
  xlv_COLOR = vec4(_glesColor.xyz, 1.0 - far);
  xlv_UV = vec2(_glesMultiTexCoord0.x, step(0.0, _glesMultiTexCoord0.y));
  gl_Position = glstate_matrix_mvp * pos;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
in lowp vec4 xlv_COLOR;
in highp vec2 xlv_UV;
layout(location = 0) out mediump vec4 _glesFragData;
void main ()
{
  lowp vec4 t = texture(_MainTex, xlv_UV);
  if (t.w * xlv_COLOR.w < 0.5)
    discard;
  _glesFragData = vec4(t.xyz * xlv_COLOR.xyz, 1.0);
}
#endif
"
      }
    }
  }
}
Fallback Off
}
