Shader "Combine" {
  SubShader {
    Pass {
      SetTexture [_MainTex] { combine texture * primary double }
      SetTexture [_A] { combine previous * texture, texture }
      SetTexture [_B] { combine texture lerp(previous) constant ConstantColor (1, 0.5, 0, 1) }
      SetTexture [_C] { combine texture + - previous Matrix [_TexMat] }
      SetTexture [_D] { combine one - texture dot3 primary alpha quad }
      SetTexture [_E] { combine texture * primary + previous }
      SetTexture [_F] { combine texture * primary + - previous, previous dot3rgba constant }
      SetTexture [_G] { combine texture * constant - previous ConstantColor [_Tint] }
      SetTexture [_H]
      SetTexture [_I] { }
    }
  }
}
