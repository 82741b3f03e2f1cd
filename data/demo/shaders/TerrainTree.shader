// Trees placed on a terrain, near the camera: the mesh scaled by "_Scale", turned about its foot
// by "_TerrainEngineBendTree" (the wind's bend and gusts), its leaves fluttering with "_Wind", and
// in the cross-fade band pressed towards the plane "_SquashPlaneNormal" by "_SquashAmount". The
// texture times "_Color", cut at "_Cutoff", lit by the terrain's tree lights and the ambient.
// Its billboard pictures are taken with the imposter shader.
Shader "Demo/Terrain Tree" {
Properties {
  _Color ("Main Color", Color) = (1, 1, 1, 1)
  _MainTex ("Base (RGB) Alpha (A)", 2D) = "white" {}
  _Cutoff ("Alpha cutoff", Range(0, 1)) = 0.3
}
Dependency "BillboardShader" = "Hidden/TerrainEngine/TreeImposter"
SubShader {
  Tags { "Queue" = "Geometry" "IgnoreProjector" = "True" "RenderType" = "TreeOpaque" }
  Pass {
    Name "FORWARD"
    Tags { "LightMode" = "ForwardBase" }
    Cull Off
    Program "vp" {
      SubProgram "gles " {
        Bind "vertex" Vertex
        Bind "normal" Normal
        Bind "texcoord" TexCoord0
        SetTexture 0 [_MainTex] 2D 0
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _TerrainEngineBendTree;
uniform highp vec4 _Scale;
uniform highp vec4 _SquashPlaneNormal;
uniform highp float _SquashAmount;
uniform highp vec4 _Wind;
uniform highp vec4 _Time;
uniform highp vec4 _TerrainTreeLightDirections0;
uniform highp vec4 _TerrainTreeLightColors0;
uniform highp vec4 _TerrainTreeLightDirections1;
uniform highp vec4 _TerrainTreeLightColors1;
uniform highp vec4 movra_SHAr;
uniform highp vec4 movra_SHAg;
uniform highp vec4 movra_SHAb;
varying lowp vec3 xlv_LIGHT;
varying highp vec2 xlv_UV;
void main ()
{
  highp vec4 pos = vec4(_glesVertex.xyz * _Scale.xyz, 1.0);
  // The wind's bend and gusts turn the tree about its foot; the leaves flutter a little.
  pos = _TerrainEngineBendTree * pos;
  highp float flutter = sin(_Time.y * 3.1 + pos.x * 1.7 + pos.z * 1.3) * 0.015 * pos.y * _Wind.w;
  pos.xyz += normalize(_Wind.xyz + vec3(0.0001, 0.0, 0.0)) * flutter;
  // In the cross-fade band the tree is pressed towards the plane through its foot that faces
  // the camera, becoming its own billboard.
  highp float depth = dot(_SquashPlaneNormal.xyz, pos.xyz);
  pos.xyz -= _SquashPlaneNormal.xyz * depth * (1.0 - _SquashAmount);
  highp vec3 N = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp vec4 n4 = vec4(normalize(N), 1.0);
  highp vec3 ambient = vec3(dot(movra_SHAr, n4), dot(movra_SHAg, n4), dot(movra_SHAb, n4));
  highp vec3 light = ambient;
  light += _TerrainTreeLightColors0.xyz * max(0.0, dot(N, _TerrainTreeLightDirections0.xyz)) * 2.0;
  light += _TerrainTreeLightColors1.xyz * max(0.0, dot(N, _TerrainTreeLightDirections1.xyz)) * 2.0;
  xlv_LIGHT = light;
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * pos;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform lowp float _Cutoff;
varying lowp vec3 xlv_LIGHT;
varying highp vec2 xlv_UV;
void main ()
{
  lowp vec4 t = texture2D(_MainTex, xlv_UV);
  if (t.w < _Cutoff)
    discard;
  gl_FragData[0] = vec4(t.xyz * _Color.xyz * xlv_LIGHT, 1.0);
}
#endif
"
      }
      SubProgram "gles3 " {
        Bind "vertex" Vertex
        Bind "normal" Normal
        Bind "texcoord" TexCoord0
        SetTexture 0 [_MainTex] 2D 0
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp mat4 _TerrainEngineBendTree;
uniform highp vec4 _Scale;
uniform highp vec4 _SquashPlaneNormal;
uniform highp float _SquashAmount;
uniform highp vec4 _Wind;
uniform highp vec4 _Time;
uniform highp vec4 _TerrainTreeLightDirections0;
uniform highp vec4 _TerrainTreeLightColors0;
uniform highp vec4 _TerrainTreeLightDirections1;
uniform highp vec4 _TerrainTreeLightColors1;
uniform highp vec4 movra_SHAr;
uniform highp vec4 movra_SHAg;
uniform highp vec4 movra_SHAb;
out lowp vec3 xlv_LIGHT;
out highp vec2 xlv_UV;
void main ()
{
  highp vec4 pos = vec4(_glesVertex.xyz * _Scale.xyz, 1.0);
  // The wind's bend and gusts turn the tree about its foot; the leaves flutter a little.
  pos = _TerrainEngineBendTree * pos;
  highp float flutter = sin(_Time.y * 3.1 + pos.x * 1.7 + pos.z * 1.3) * 0.015 * pos.y * _Wind.w;
  pos.xyz += normalize(_Wind.xyz + vec3(0.0001, 0.0, 0.0)) * flutter;
  // In the cross-fade band the tree is pressed towards the plane through its foot that faces
  // the camera, becoming its own billboard.
  highp float depth = dot(_SquashPlaneNormal.xyz, pos.xyz);
  pos.xyz -= _SquashPlaneNormal.xyz * depth * (1.0 - _SquashAmount);
  highp vec3 N = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  highp vec4 n4 = vec4(normalize(N), 1.0);
  highp vec3 ambient = vec3(dot(movra_SHAr, n4), dot(movra_SHAg, n4), dot(movra_SHAb, n4));
  highp vec3 light = ambient;
  light += _TerrainTreeLightColors0.xyz * max(0.0, dot(N, _TerrainTreeLightDirections0.xyz)) * 2.0;
  light += _TerrainTreeLightColors1.xyz * max(0.0, dot(N, _TerrainTreeLightDirections1.xyz)) * 2.0;
  xlv_LIGHT = light;
  xlv_UV = _glesMultiTexCoord0.xy;
  gl_Position = glstate_matrix_mvp * pos;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform lowp float _Cutoff;
in lowp vec3 xlv_LIGHT;
in highp vec2 xlv_UV;
layout(location = 0) out mediump vec4 _glesFragData;
void main ()
{
  lowp vec4 t = texture(_MainTex, xlv_UV);
  if (t.w < _Cutoff)
    discard;
  _glesFragData = vec4(t.xyz * _Color.xyz * xlv_LIGHT, 1.0);
}
#endif
"
      }
    }
  }
}
Fallback Off
}
