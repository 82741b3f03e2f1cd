#!/usr/bin/env python3
"""Random push messages from Python's protobuf over the hand-transcribed schema, for
round trips through the C++ reader and writer.

Usage (PYTHONPATH must hold the module made by protoc --python_out):
  push_random.py generate COUNT SEED OUT   COUNT random messages of every type -> lines "Type hex"
  push_random.py compare ORIGINAL REWRITTEN
                 parses both files line by line and reports messages that differ
  push_random.py parse FILE                lines "Type hex" -> "ok <reserialised hex>" or "error"
"""
import random
import sys

from google.protobuf import descriptor

import push_interface_pb2 as pb

FD = descriptor.FieldDescriptor
MESSAGES = sorted(pb.DESCRIPTOR.message_types_by_name)
INT_EDGES = {
    FD.TYPE_INT32: [-1, 1, -(2**31), 2**31 - 1, 127, 128, 300],
    FD.TYPE_INT64: [-1, 1, -(2**63), 2**63 - 1, 2**32, 2**31, 300],
    FD.TYPE_UINT32: [1, 2**32 - 1, 2**31, 127, 128],
    FD.TYPE_UINT64: [1, 2**64 - 1, 2**63, 2**32, 300],
}
INT_RANGE = {
    FD.TYPE_INT32: (-(2**31), 2**31 - 1),
    FD.TYPE_INT64: (-(2**63), 2**63 - 1),
    FD.TYPE_UINT32: (0, 2**32 - 1),
    FD.TYPE_UINT64: (0, 2**64 - 1),
}


def random_int(rng, field_type, allow_zero):
    while True:
        if rng.random() < 0.5:
            value = rng.choice(INT_EDGES[field_type])
        else:
            low, high = INT_RANGE[field_type]
            value = rng.randint(low, high) >> rng.randint(0, 60)
        if allow_zero or value != 0:
            return value


def random_bytes(rng):
    return bytes(rng.randrange(256) for _ in range(rng.choice([0, 1, 3, 8, 20])))


def fill(rng, message, depth):
    for field in message.DESCRIPTOR.fields:
        if field.label == FD.LABEL_REPEATED:
            count = rng.choice([0, 0, 1, 2, 3]) if depth < 4 else 0
            target = getattr(message, field.name)
            for _ in range(count):
                if field.type == FD.TYPE_MESSAGE:
                    fill(rng, target.add(), depth + 1)
                elif field.type == FD.TYPE_BYTES:
                    target.append(random_bytes(rng))
                else:
                    target.append(random_int(rng, field.type, True))
            continue
        if rng.random() < 0.4:
            continue
        # Singular fields are set to values other than their defaults: the C++ writer
        # leaves defaults out, which proto2 would count as a difference in presence.
        if field.type == FD.TYPE_MESSAGE:
            if depth < 4:
                sub = getattr(message, field.name)
                sub.SetInParent()
                fill(rng, sub, depth + 1)
        elif field.type == FD.TYPE_BYTES:
            setattr(message, field.name, random_bytes(rng))
        elif field.type == FD.TYPE_BOOL:
            setattr(message, field.name, True)
        elif field.type == FD.TYPE_ENUM:
            values = [v.number for v in field.enum_type.values if v.number != field.default_value]
            setattr(message, field.name, rng.choice(values))
        else:
            setattr(message, field.name, random_int(rng, field.type, False))


def generate(count, seed, out_path):
    rng = random.Random(seed)
    with open(out_path, "w") as out:
        for name in MESSAGES:
            for _ in range(count):
                message = getattr(pb, name)()
                fill(rng, message, 0)
                out.write("%s %s\n" % (name, message.SerializeToString().hex()))


def read_lines(path):
    with open(path) as f:
        for line in f:
            parts = line.split()
            if parts:
                yield parts[0], bytes.fromhex(parts[1] if len(parts) > 1 else "")


def compare(original_path, rewritten_path):
    originals = list(read_lines(original_path))
    rewritten = list(read_lines(rewritten_path))
    if len(originals) != len(rewritten):
        print("line counts differ: %d and %d" % (len(originals), len(rewritten)))
        return 1
    bad = 0
    for index, ((name, a), (name2, b)) in enumerate(zip(originals, rewritten)):
        first = getattr(pb, name)()
        first.ParseFromString(a)
        second = getattr(pb, name2)()
        second.ParseFromString(b)
        if name != name2 or first != second:
            bad += 1
            print("line %d (%s) differs: %s / %s" % (index + 1, name, a.hex(), b.hex()))
    print("%d messages compared, %d differ" % (len(originals), bad))
    return 1 if bad else 0


def parse(path):
    for name, data in read_lines(path):
        message = getattr(pb, name)()
        try:
            message.ParseFromString(data)
            print("ok " + message.SerializeToString().hex())
        except Exception:
            print("error")
    return 0


def main(argv):
    if len(argv) == 5 and argv[1] == "generate":
        generate(int(argv[2]), int(argv[3]), argv[4])
        return 0
    if len(argv) == 4 and argv[1] == "compare":
        return compare(argv[2], argv[3])
    if len(argv) == 3 and argv[1] == "parse":
        return parse(argv[2])
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
