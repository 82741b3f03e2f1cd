Shader "X" {
  SubShader { }
}
