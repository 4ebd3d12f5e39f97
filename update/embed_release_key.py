#!/usr/bin/env python3
"""Writes the release key's 32 bytes as a C++ header.

Usage: embed_release_key.py KEY.pub OUT.h
KEY.pub is an Ed25519 public key in PEM (what `openssl pkey -pubout` writes)."""
import base64
import sys

source, target = sys.argv[1:3]
lines = [l.strip() for l in open(source, encoding='ascii') if l.strip()]
if lines[0] != '-----BEGIN PUBLIC KEY-----' or lines[-1] != '-----END PUBLIC KEY-----':
    sys.exit('%s: not a PEM public key' % source)
der = base64.b64decode(''.join(lines[1:-1]))
prefix = bytes.fromhex('302a300506032b6570032100')
if len(der) != 44 or not der.startswith(prefix):
    sys.exit('%s: not an Ed25519 public key' % source)
key = der[len(prefix):]
with open(target, 'w', encoding='ascii') as out:
    out.write('// Written from %s when the program is built.\n#pragma once\n\n' % source.split('/')[-1])
    out.write('namespace update {\ninline constexpr unsigned char kReleasePublicKey[32] = {\n    ')
    out.write(', '.join('0x%02x' % b for b in key))
    out.write('};\n}\n')
