#!/usr/bin/env python3
"""Independent hash of script-cache class keys (MurmurHash2A, seed 0xD00DD00D).

  script_cache_keys.py KEY...   prints "<hash as unsigned decimal> <key>" per key
  script_cache_keys.py --search PREFIX
                                finds two keys PREFIX<n> with one hash (the fixture
                                of the collision test) and prints both
"""
import sys

SEED = 0xD00DD00D
M = 0x5BD1E995
MASK = 0xFFFFFFFF


def mix(h, k):
    k = (k * M) & MASK
    k ^= k >> 24
    k = (k * M) & MASK
    h = (h * M) & MASK
    return h ^ k


def murmur2a(data, seed=SEED):
    h = seed
    length = len(data)
    whole = length - length % 4
    for i in range(0, whole, 4):
        h = mix(h, int.from_bytes(data[i:i + 4], "little"))
    tail = 0
    rest = data[whole:]
    for shift, byte in reversed(list(enumerate(rest))):
        tail ^= byte << (8 * shift)
    h = mix(h, tail)
    h = mix(h, length & MASK)
    h ^= h >> 13
    h = (h * M) & MASK
    h ^= h >> 15
    return h


def main(args):
    if len(args) == 2 and args[0] == "--search":
        seen = {}
        n = 0
        while True:
            key = "%s%d" % (args[1], n)
            value = murmur2a(key.encode())
            if value in seen:
                print(seen[value])
                print(key)
                return 0
            seen[value] = key
            n += 1
    for key in args:
        print("%d %s" % (murmur2a(key.encode()), key))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
