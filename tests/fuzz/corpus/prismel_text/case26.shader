Shader "Directives" {
  /* a /* nested */
     comment */
  #warning check this
  SubShader {
    // a line comment
    Pass {
      ColorMaterial Pass { everything here is skipped
        "even strings
      Emission
#line 100
      Cull Front }
    Pass { Lighting On }
  }
}
