Shader "X" {
  SubShader { Pass { } }
  Dependency "BaseMapShader" = "Diffuse"
  Fallback "Diffuse", 2
  CustomEditor "MyEditor"
}
