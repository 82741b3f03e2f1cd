Shader "Fog" {
  SubShader {
    Pass { Fog { Mode Global } }
    Pass { Fog { Mode Linear Color (1, 0, 0, 1) Density 0.3 Range 1, 10 } }
    Pass { Fog { Color [_FogColor] Density [_D] Mode Off } }
  }
}
