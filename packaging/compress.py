#!/usr/bin/env python3
"""Compresses a file with gzip at the highest level, without its name or a time stamp, so
that the same input always gives the same bytes.

usage: compress.py INPUT OUTPUT.gz
"""

import gzip
import sys

if len(sys.argv) != 3:
    sys.exit("usage: compress.py INPUT OUTPUT.gz")
with open(sys.argv[1], "rb") as source, open(sys.argv[2], "wb") as raw:
    with gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=0) as packed:
        packed.write(source.read())
