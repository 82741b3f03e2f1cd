#!/usr/bin/env python3
"""Writes the demo's content pack: 1 MiB of a fixed pattern, so that its MD5 in
data/demo/config/client_sections.xml stays valid. Argument: the output path."""
import sys

with open(sys.argv[1], "wb") as out:
    out.write(bytes(((i * 7 + (i >> 12)) & 255) for i in range(1048576)))
