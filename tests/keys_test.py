#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
"""The release keys in the source, held against their names and the README.

    keys_test.py [KEYS [README]]

KEYS (keys/ beside this folder) holds one ASCII-armored OpenPGP public key
a file, named by its full fingerprint: `<40 hex digits>.asc`. Fails when a
file holds no key, more than one, or a key whose v4 fingerprint is not its
name; when a key has no expiry in its self-signatures (a key that never
expires cannot be retired by letting it lapse); and when the README's list
of fingerprints (the indented lines after "release keys' fingerprints:") is
not the folder's, a revoked key marked "(revoked)" and no other. Reads the
keys itself, so that it needs no gpg.
"""

import base64
import hashlib
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
NAME = re.compile(r"^([0-9A-F]{40})\.asc$")

failures = []


def fail(what):
    failures.append(what)
    print(f"FAIL {what}")


def dearmor(text):
    """The bytes of an armored block: the base64 between the headers' blank
    line and the checksum line."""
    lines = text.strip().splitlines()
    if not lines or lines[0] != "-----BEGIN PGP PUBLIC KEY BLOCK-----":
        raise ValueError("not an armored public key block")
    body = lines[lines.index("") + 1:]
    data = "".join(line for line in body if not line.startswith(("=", "-----")))
    return base64.b64decode(data, validate=True)


def packets(data):
    """The (tag, body) of each packet, in either header format."""
    at = 0
    while at < len(data):
        head = data[at]
        if not head & 0x80:
            raise ValueError(f"no packet at byte {at}")
        if head & 0x40:  # the new format
            tag, first = head & 0x3F, data[at + 1]
            if first < 192:
                length, at = first, at + 2
            elif first < 224:
                length, at = ((first - 192) << 8) + data[at + 2] + 192, at + 3
            elif first == 255:
                length, at = int.from_bytes(data[at + 2:at + 6], "big"), at + 6
            else:
                raise ValueError("a partial length, which no key packet has")
        else:
            tag, size = (head >> 2) & 0x0F, [1, 2, 4][head & 3]
            length = int.from_bytes(data[at + 1:at + 1 + size], "big")
            at += 1 + size
        yield tag, data[at:at + length]
        at += length


def subpackets(area):
    """The (type, body) of each signature subpacket in AREA."""
    at = 0
    while at < len(area):
        first = area[at]
        if first < 192:
            length, at = first, at + 1
        elif first < 255:
            length, at = ((first - 192) << 8) + area[at + 1] + 192, at + 2
        else:
            length, at = int.from_bytes(area[at + 1:at + 5], "big"), at + 5
        yield area[at] & 0x7F, area[at + 1:at + length]
        at += length


def read_key(text):
    """The primary key's fingerprint, whether a self-signature on a user ID
    gives it an expiry (a key expiration time subpacket), and whether the
    key carries a revocation (a signature of type 0x20)."""
    primaries, expires, revoked = [], False, False
    in_user_id = False
    for tag, body in packets(dearmor(text)):
        if tag == 6:
            if body[0] != 4:
                raise ValueError(f"a version {body[0]} key, not 4")
            primaries.append(hashlib.sha1(
                b"\x99" + len(body).to_bytes(2, "big") + body).hexdigest().upper())
        elif tag in (13, 17):
            in_user_id = True
        elif tag == 14:
            in_user_id = False
        elif tag == 2 and body[0] == 4 and body[1] == 0x20:
            revoked = True
        elif tag == 2 and in_user_id and body[0] == 4 and 0x10 <= body[1] <= 0x13:
            hashed = body[6:6 + int.from_bytes(body[4:6], "big")]
            expires |= any(kind == 9 and int.from_bytes(value, "big") > 0
                           for kind, value in subpackets(hashed))
    if len(primaries) != 1:
        raise ValueError(f"{len(primaries)} primary keys, not one")
    return primaries[0], expires, revoked


def readme_fingerprints(readme):
    """The fingerprints the README lists: the indented lines that follow
    "release keys' fingerprints:" up to the next paragraph, or "(none)"; a
    revoked key's line ends in "(revoked)", kept with the fingerprint."""
    found = re.search(r"release keys' fingerprints:\n\n((?:    .*\n)+)", readme)
    if not found:
        fail("the README lists no release keys' fingerprints")
        return []
    return [line.strip().replace(" ", "") for line in found.group(1).splitlines()]


def main():
    keys = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "keys")
    readme = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "..", "README.md")
    named = []
    for name in sorted(os.listdir(keys)):
        if name == "README.md":
            continue
        found = NAME.match(name)
        if not found:
            fail(f"{name}: not <40 upper-case hex digits>.asc")
            continue
        try:
            fingerprint, expires, revoked = read_key(open(os.path.join(keys, name)).read())
        except (ValueError, IndexError) as error:
            fail(f"{name}: {error}")
            continue
        if fingerprint != found.group(1):
            fail(f"{name} holds the key {fingerprint}")
        if not expires:
            fail(f"{name}: the key never expires")
        named.append(found.group(1) + ("(revoked)" if revoked else ""))
    listed = readme_fingerprints(open(readme).read())
    if sorted(listed) != (named or ["(none)"]):
        fail(f"the README lists {listed}, keys/ holds {named or 'none'}")
    if failures:
        sys.exit(1)
    print(f"{len(named)} release keys, each named by its fingerprint, with an expiry, "
          "and in the README's list")


if __name__ == "__main__":
    main()
