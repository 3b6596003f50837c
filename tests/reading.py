# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

"""How the checks of artifact_test.py read an executable: the toolchain's
own tools (READELF and OBJDUMP name them; readelf and objdump when unset),
and the failure a check ends with when its property is missing.
"""

import os
import subprocess


class Failed(Exception):
    pass


def tool(*command):
    try:
        return subprocess.run(command, check=True, capture_output=True, text=True).stdout
    except FileNotFoundError:
        raise Failed(f"{command[0]} is needed for this check") from None


def readelf(*args):
    return tool(os.environ.get("READELF") or "readelf", "--wide", *args)


def objdump(*args):
    return tool(os.environ.get("OBJDUMP") or "objdump", *args)
