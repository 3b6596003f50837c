# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# cmake-format's and cmake-lint's settings (cmakelang reads this file).
with section("format"):
    line_width = 100
    tab_size = 4
    # Keep a call's arguments on as few lines as fit, as the files are
    # written, rather than one to a line.
    max_pargs_hwrap = 12
    max_subgroups_hwrap = 4
    max_rows_cmdline = 4
    dangle_parens = False
    min_prefix_chars = 4

with section("markup"):
    # Each file's first comment is its SPDX header, two lines that stay
    # two; the other comments are prose, which the formatter leaves alone.
    first_comment_is_literal = True
    enable_markup = False

with section("lint"):
    # C0103 wants a module's own variables in upper case or with a leading
    # underscore; ours are lower case, as CMake's own modules write locals.
    disabled_codes = ["C0103"]
