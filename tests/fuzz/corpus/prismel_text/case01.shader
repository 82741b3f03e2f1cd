Shader "Diffuse" { SubShader { Pass { } } }
