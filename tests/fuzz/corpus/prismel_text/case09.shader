Shader "Tags" {
  Category {
    Tags { "Queue" = "Transparent" }
    Blend SrcAlpha OneMinusSrcAlpha
    SubShader {
      Tags { "RenderType" = "Transparent" "queue" = "Overlay" }
      Pass { Tags { "LightMode" = "Always" "Queue" = "Background" "A" = "1" "A" = "2" } }
      Pass { ZWrite Off }
    }
  }
  SubShader { Tags { Key = Value } Pass { } }
}
