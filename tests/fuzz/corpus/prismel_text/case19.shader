Shader "X" { SubShader { Pass { Lighting [_Color] } } }
