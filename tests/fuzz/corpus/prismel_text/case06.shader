Shader "X" { Fallback Off }
