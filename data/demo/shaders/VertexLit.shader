// Vertex-lit: one fixed-function pass lit by up to eight lights in the device's light slots,
// with the scene ambient; the colour's alpha is kept.
Shader "VertexLit" {
Properties {
  _Color ("Main Color", Color) = (1, 1, 1, 1)
  _MainTex ("Base (RGB)", 2D) = "white" { }
}
SubShader {
  Tags { "RenderType" = "Opaque" }
  LOD 100
  Pass {
    Tags { "LightMode" = "Vertex" }
    Material {
      Diffuse [_Color]
      Ambient [_Color]
    }
    Lighting On
    SetTexture [_MainTex] { Combine texture * primary DOUBLE, texture * primary }
  }
}
Fallback Off
}
