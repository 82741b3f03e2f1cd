Shader "Platforms" {
  SubShader {
    Pass {
      Program "vp" {
        SubProgram "opengl " { "!!GLSL" }
        SubProgram "gles " { Keywords { "A" } "!!GLES" }
        SubProgram "glesdesktop " { Keywords { "B" } "!!GLES desktop" }
        SubProgram { "!!GLES any platform" }
      }
    }
  }
}
