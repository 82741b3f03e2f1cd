Shader "Stencil" {
  SubShader {
    Pass { Stencil { Ref 2 Comp Equal Pass Keep } }
    Pass { Stencil { ReadMask 3 WriteMask [_W] CompFront Less PassFront Replace FailBack IncrWrap ZFail DecrSat } }
    Pass { Stencil { Comp Always Pass Keep Fail Keep ZFail Keep } }
    Pass { Stencil { CompBack [_SC] ZFailBack Invert FailFront Zero PassBack IncrSat ZFailFront DecrWrap } }
  }
}
