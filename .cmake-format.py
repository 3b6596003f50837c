# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# cmake-lint's settings (cmakelang reads this file).
with section("format"):
    line_width = 100
    tab_size = 4

with section("lint"):
    # C0103 wants a module's own variables in upper case or with a leading
    # underscore; ours are lower case, as CMake's own modules write locals.
    disabled_codes = ["C0103"]
