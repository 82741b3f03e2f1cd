Shader "Grab" {
  SubShader {
    UsePass "Other/Shader/BASE"
    GrabPass { "_GrabTexture" Name "Base" Tags { "Q" = "1" } Tags { "Q" = "2" "R" = "3" } }
    GrabPass { }
  }
}
