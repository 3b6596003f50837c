#!/bin/bash
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Every linter and formatter check that needs no build, in seconds: run it
# before each commit (CONTRIBUTING.md). .ci/check runs it too, and then
# the analysers that read a build (clang-tidy, cppcheck, mandoc).
#
#     tools/lint.sh
#
# Needs Debian 12's clang-format, reuse, shellcheck, pyflakes3,
# pycodestyle and cmake-format (.ci/setup installs them all). Stops at the
# first check that fails.
set -euo pipefail
cd "$(dirname "$0")/.."
missing=()
for tool in clang-format reuse shellcheck pyflakes3 pycodestyle cmake-lint cmake-format; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "$0: missing: ${missing[*]} (.ci/setup installs them)" >&2
    exit 1
fi
# The C and C++ sources (.clang-format).
clang-format --dry-run --Werror src/*.cpp tests/*.cpp bench/*.c
# Every file says under which licence it is: in its SPDX header, or for a
# file that cannot carry one in the .license file beside it (LICENSES/).
reuse lint --quiet
# The scripts: shell (each sourced part through the script that sources
# it, -x), Python (setup.cfg: 100 columns) and CMake (.cmake-format.py).
mapfile -t shell < <(git ls-files '*.sh' .ci debian/tests/installed)
mapfile -t python < <(git ls-files '*.py' | grep -v '^\.cmake-format\.py$')
mapfile -t cmake < <(git ls-files CMakeLists.txt '*/CMakeLists.txt' '*.cmake')
shellcheck -x "${shell[@]}"
pyflakes3 "${python[@]}"
pycodestyle "${python[@]}"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
cmake-lint --suppress-decorations "${cmake[@]}" >"$log" || { cat "$log" && exit 1; }
cmake-format --check "${cmake[@]}"
# The README names where to report a fault: the packages' maintainer.
maintainer=$(sed -n 's/^Maintainer: //p' debian/control)
grep -qF "$maintainer" README.md || {
    echo "README.md does not name the maintainer of debian/control, $maintainer" >&2
    exit 1
}
# The release keys in keys/: each named by its fingerprint, each expiring,
# and the README's list of them.
python3 -B tests/keys_test.py >/dev/null
echo "clang-format, reuse, shellcheck, pyflakes, pycodestyle, cmake-lint, cmake-format," \
    "release keys: clean"
