#!/usr/bin/env python3
"""Writes a text file for Windows: the inputs one after another, with CRLF line ends.

    text_file.py OUTPUT INPUT...

Inputs are UTF-8; a blank line parts them. A byte order mark at the start of the first
input stays, one inside a later input goes.
"""
import sys


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    parts = []
    for i, path in enumerate(argv[2:]):
        with open(path, "rb") as f:
            data = f.read()
        if i > 0 and data.startswith(b"\xef\xbb\xbf"):
            data = data[3:]
        parts.append(data.replace(b"\r\n", b"\n").rstrip(b"\n") + b"\n")
    with open(argv[1], "wb") as f:
        f.write(b"\n".join(parts).replace(b"\n", b"\r\n"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
