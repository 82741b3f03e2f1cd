Shader "FF" {
  SubShader {
    Pass {
      Color (1, 0, 0)
      Lighting On SeparateSpecular On
      Material { Diffuse (1, 1, 1, 1) Ambient [_Amb] Emission (0, [_E], 0, 1) Shininess 0.7 }
      ColorMaterial AmbientAndDiffuse
    }
    Pass { Color [_Color] Lighting Off ColorMaterial Emission }
  }
}
