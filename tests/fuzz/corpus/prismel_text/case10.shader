Shader "Names" {
  SubShader {
    LOD 200.9
    Pass { Name "first" }
    Name "shared_pass1"
    Pass { }
    Pass { Cull Front }
  }
}
