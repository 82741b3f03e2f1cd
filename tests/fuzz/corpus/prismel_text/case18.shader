Shader "X" { SubShader { Pass { BindChannels { } } } }
