Shader "Diffuse" { }
