Shader "Err" {
#error something is wrong
  SubShader { Pass { } }
}
