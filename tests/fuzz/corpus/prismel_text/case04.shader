Shader "X" { } Pass
