Shader "Params" {
  SubShader {
    Pass {
      Program "vp" {
        SubProgram {
          Keywords { "FOO_ON" "SPOT" "BAR" "FOO_ON" }
          Bind "tangent" ATTR0
          Bind "bogus" Normal
          Vector 0 [_Color]
          Vector 1 [_Dir] 3
          Float 2 [_Power]
          VectorInt 3 [_Count] 2
          ScalarBool 4 [_Flag]
          ScalarHalf 5 [_H]
          VectorShort 6 [_S] 4
          Matrix 0 [_Mat]
          MatrixHalf 4 [_MatH] 3
          ConstBuffer "Globals" 128
          Vector 8 [_InBuffer]
          Matrix 16 [_MatInBuffer]
          ConstBuffer "Second" 16
          VectorHalf 0 [_Second] 2
          BindCB "Globals" 0
          BindCB "Second" 1
          SetBuffer 2 [_Buf]
          "!!GLES
text"
          SetTexture [_T] 2D
          SetTexture 2 [_U] Cube
          SetTexture 3 [_V] 3D 5
          SetTexture [_W] Any
        }
      }
    }
  }
}
