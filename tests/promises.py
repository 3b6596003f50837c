# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

"""What the program promises to print, written once for the tests that
judge it (the README and the manual page say the same to their readers)."""

GREETING = b"Hello, World!"
# The whole line where a line end is one LF (Linux, WASI); Windows writes
# CR LF.
LINE = GREETING + b"\n"
# The report of a line the system refused: then ": " and the reason, where
# the failure has an error number.
REPORT = b"hello-world: write error"
