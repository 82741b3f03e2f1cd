Shader "Bind" {
  SubShader {
    BindChannels { Bind "Vertex", vertex Bind "normal", normal }
    Pass {
      BindChannels { Bind "texcoord", texcoord0 Bind "Color", texcoord Bind "Color", ATTR0 Bind "tangent", texcoord2 }
    }
  }
}
