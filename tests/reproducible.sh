#!/bin/bash
# Builds the current commit twice and checks that both builds give the same
# bytes: the Linux executables, the Windows one, and what the installs stage.
#
#     tests/reproducible.sh [COMMIT]
#
# The two builds differ in all that must not matter: the path of the clone
# (and its depth), the umask, the time zone, the locale and the time of the
# build. Prints each artifact's sha256; on a difference, says which file
# differs and, where diffoscope is installed, how.
set -euo pipefail

commit=${1:-HEAD}
repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

artifacts=(
    build/default/hello
    build/dynamic/hello
    build/windows-x86/hello.exe
    stage/linux/usr/bin/hello
    stage/linux/usr/share/man/man1/hello.1
    stage/windows/bin/hello.exe
)

# build DIR: clone the commit into DIR, build the shipped presets there and
# stage their installs under DIR/stage.
build() {
    local dir=$1
    git clone --quiet --no-checkout "$repo" "$dir"
    git -C "$dir" checkout --quiet "$commit"
    for preset in default dynamic windows-x86; do
        cmake -S "$dir" --preset "$preset" -DBUILD_TESTING=OFF >/dev/null
        cmake --build "$dir/build/$preset" >/dev/null
    done
    DESTDIR="$dir/stage/linux" cmake --install "$dir/build/default" --prefix /usr --strip >/dev/null
    cmake --install "$dir/build/windows-x86" --prefix "$dir/stage/windows" >/dev/null
}

(umask 022 && TZ=UTC LC_ALL=C build "$work/a")
# A second apart at least, so that anything stamped with the time shows.
sleep 1
(umask 077 && TZ=Pacific/Chatham LC_ALL=C.UTF-8 build "$work/one/two/three/b")

status=0
for artifact in "${artifacts[@]}"; do
    first=$work/a/$artifact
    second=$work/one/two/three/b/$artifact
    if cmp -s "$first" "$second"; then
        echo "same      $(sha256sum "$first" | cut -d' ' -f1)  $artifact"
    else
        status=1
        echo "DIFFERENT $artifact"
        if command -v diffoscope >/dev/null; then
            diffoscope "$first" "$second" || true
        fi
    fi
done
if [ "$status" -ne 0 ]; then
    echo "the two builds of $commit differ" >&2
fi
exit "$status"
