Shader "Unclosed" {
  SubShader { Pass { } }
/* never closed
}
