Shader "State" {
  SubShader {
    Pass { ZTest On }
    Pass { ZTest Off }
    Pass { ZTest Always ZWrite Off Cull Off }
    Pass { ZTest [_ZTest] Blend One One Cull [_Cull] }
    Pass { AlphaTest Greater 0.5 Offset -1, -1 ColorMask RGB AlphaToMask On GpuProgramID 7 }
    Pass { AlphaTest On [_Cutoff] ColorMask Off ZWrite [_ZWrite] }
    Pass { AlphaTest Off ColorMask [_Mask] AlphaToMask Off }
  }
}
