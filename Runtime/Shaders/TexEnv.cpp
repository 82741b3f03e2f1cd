#include "Runtime/Shaders/TexEnv.h"

namespace Prismel
{
void TexEnv::PrepareData(TextureUnitBinding& out) const
{
    out.textureID = textureID;
    out.unused = 0;
    out.mipBias = mipBias;
    out.flags = TextureUnitBinding::MakeFlags(dimension, texGen, identityMatrix);
    if (identityMatrix)
        out.matrix.SetIdentity();
    else
        out.matrix = matrix;
}
}
