Shader "Props" {
  Properties {
    _Color ("Color as float", Float) = (1, 2, 3)
    [hideininspector] [Gamma] _A ("A", Float) = 0.5
    [PerRendererData] [HIDEININSPECTOR] _B ("B", Range(0, 2)) = 1
    _V ("V", Vector) = (1, 2, 3, 4)
    _I ("I", Int) = 3
    _T ("T", 2D) = "white" { TexGen SphereMap Cube Matrix [_M] LightmapMode }
    _C ("C", Color) = (0.5, 0.25, 1, 0)
    _Cube ("Cube", Cube) = "" { }
  }
}
