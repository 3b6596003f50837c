# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

"""What the program promises to print, for the tests that judge it (the
README and the manual page say the same to their readers). The greeting
itself is written once, in the file greeting beside this one, which the
shell checks read too."""

import os

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "greeting"), "rb") as _file:
    GREETING = _file.read().rstrip(b"\n")
# The whole line where a line end is one LF (Linux, WASI); Windows writes
# CR LF.
LINE = GREETING + b"\n"
# The report of a line the system refused: then ": " and the reason, where
# the failure has an error number.
REPORT = b"hello-world: write error"
