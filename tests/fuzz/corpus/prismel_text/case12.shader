Shader "Blend" {
  SubShader {
    Pass { Blend SrcAlpha OneMinusSrcAlpha }
    Pass { Blend One One, Zero SrcAlpha BlendOp Max }
    Pass { Blend [_Cutoff] [_Color] BlendOp Sub, RevSub }
    Pass { Blend DstColor Zero Blend Off }
    Pass { Blend ConstantColor OneMinusConstantAlpha BlendOp LogicalOrInverted }
  }
}
