#!/usr/bin/env python3
"""Enciphers the external platforms' parameter file for the demo's bundle: the plain text in
groups of 4 bytes (the last filled with zeros), each group M written as (M * K) mod P in 8 bytes,
most significant first, the whole in base64. P and K are the SDK's (ParamCipher.h).
    encipher.py PLAIN.json OUT"""
import base64
import sys

P = (1 << 61) - 1
K = 1588635695


def encipher(data: bytes) -> str:
    data += b"\0" * ((-len(data)) % 4)
    blocks = b"".join(((int.from_bytes(data[i:i + 4], "big") * K) % P).to_bytes(8, "big")
                      for i in range(0, len(data), 4))
    return base64.b64encode(blocks).decode()


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    with open(sys.argv[1], "rb") as f:
        plain = f.read()
    with open(sys.argv[2], "w") as f:
        f.write(encipher(plain))
    return 0


if __name__ == "__main__":
    sys.exit(main())
