Shader "Programs" {
  SubShader {
    Program "fp" { SubProgram { "dropped at the next pass" } }
    Pass {
      Program "vp" { SubProgram { "first" } }
      Program "vp" { SubProgram { "second" } }
      Program "xx" { SubProgram { "unknown" } }
      Program "fp" { }
    }
  }
}
