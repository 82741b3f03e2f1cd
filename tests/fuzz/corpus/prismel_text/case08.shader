Shader "Mended" {
  Properties {
    _MainTex ("Base", 2D) = "white"
    _Color ("Color", Color) = (1, 0, 0, 1)
    _Shininess ("Shininess", Range(0.01, 1)) = 0.5
    _Bump ("Bump", 2D) = "bump"
  }
  SubShader { Pass { Color [_Color] } }
}
