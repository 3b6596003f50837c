#!/bin/bash
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Builds the static C and C++ runtime of the musl programs from Debian's
# source packages: musl, and libc++, libc++abi and compiler-rt's builtins
# and start files from llvm-toolchain-14, with Debian's clang 14.
#
#     tools/musl-runtime.sh [OUTDIR] [TRIPLE...]
#
# OUTDIR (build/musl-runtime unless given) receives the sources in src/ and
# a runtime for each target in OUTDIR/<triple>/: include/, lib/ (the
# archives and start files), resource/ (what clang's -resource-dir finds:
# its own headers and the builtins), and share/: each source package's
# Debian copyright file, the LLVM runtimes' upstream LICENSE.TXT and the
# Boost Software License of libc++'s Ryu files, musl's upstream COPYRIGHT,
# SOURCES, which names the source package and version of every file in
# lib/, and FOLDERS, the folders the build recorded as they were where no
# -fdebug-prefix-map reached (the assembler's), each with the name it
# stands for (packaging/components.py reads both). The targets are the
# HELLO_TRIPLE of each musl toolchain file in cmake/toolchains (all of them
# unless named), with their flags and kernel headers from the same file.
# Nothing here needs root, only a user namespace (below); apt-get needs a
# deb-src entry for the archive. A runtime is built again when its folder is
# missing or its recipe (this script, its toolchain file and the source
# versions) has changed. As many targets build at once as there are
# processors, each with its share of them.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$repo/build/musl-runtime}
[ $# -eq 0 ] || shift
mkdir -p "$out"
out=$(cd "$out" && pwd)
export LC_ALL=C.UTF-8 TZ=UTC SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-0}
unset LANGUAGE # gettext reads it over any locale but C

# fact FILE NAME: a set(NAME value) of a toolchain file.
fact() {
    sed -n "s/^set($2 \"\{0,1\}\([^\")]*\)\"\{0,1\})$/\1/p" "$1"
}
toolchains=()
for file in "$repo"/cmake/toolchains/*-linux-musl*.cmake; do
    triple=$(fact "$file" HELLO_TRIPLE)
    if [ $# -eq 0 ] || printf '%s\n' "$@" | grep -x "$triple" >/dev/null; then
        toolchains+=("$file")
    fi
done
[ ${#toolchains[@]} -gt 0 ] || { echo "$0: no musl toolchain file for: $*" >&2; exit 2; }
at_once=$(($(nproc) < ${#toolchains[@]} ? $(nproc) : ${#toolchains[@]}))
jobs=$((($(nproc) + at_once - 1) / at_once))

# The sources, once, in the versions Debian 12 has: the clang that builds
# them is of the same LLVM version as the runtimes.
llvm=$(dpkg-query --show --showformat '${source:Version}' clang-14)
upstream=${llvm#*:}
upstream=${upstream%-*}
musl=$(apt-cache show --no-all-versions musl-dev | sed -n 's/^Version: //p')
src=$out/src
if [ ! -d "$src/llvm" ] || [ ! -d "$src/musl" ]; then
    rm -rf "$src"
    mkdir -p "$src/download"
    (cd "$src/download" && apt-get source --download-only "llvm-toolchain-14=$llvm" "musl=$musl") \
        >"$src/download.log" 2>&1 || {
        cat "$src/download.log" >&2
        echo "$0: cannot download the sources (is there a deb-src entry for the archive?)" >&2
        exit 1
    }
    dpkg-source --no-check -x "$src"/download/musl_*.dsc "$src/musl" >/dev/null
    dpkg-source --no-check -x "$src"/download/llvm-toolchain-14_*.dsc "$src/llvm" >/dev/null
    rm -r "$src/download"
fi
# compiler-rt 14 as Debian ships it builds no builtins for two of Debian's
# processors: for ARMv5 (armel), whose __sync_* assembly takes ldrex and dmb,
# which ARMv5 lacks (those files are left out where the target has no
# ldrex, and the program serves its atomics itself), and for s390x, which
# it does not list (the generic C builtins and the 128-bit long double
# ones serve it). Once, and marked, so that a second run changes nothing.
builtins=$src/llvm/compiler-rt/lib/builtins/CMakeLists.txt
# shellcheck disable=SC2016 # the ${...} are CMake's
if ! grep -q 'hello-world:' "$builtins"; then
    sed -i '/check_compile_definition(__ARM_FP /i\
        # hello-world: no ldrex, no __sync_* assembly.\
        check_compile_definition(__ARM_FEATURE_LDREX "${CMAKE_C_FLAGS} ${_TARGET_${arch}_CFLAGS}" COMPILER_RT_HAS_${arch}_LDREX)\
        if(NOT COMPILER_RT_HAS_${arch}_LDREX)\
          list(FILTER ${arch}_SOURCES EXCLUDE REGEX "^arm/sync_fetch_and_")\
        endif()' "$builtins"
    sed -i '/^set(sparc_SOURCES /i\
# hello-world: s390x.\
set(s390x_SOURCES ${GENERIC_SOURCES} ${GENERIC_TF_SOURCES})' "$builtins"
    sed -i -e '/^set(VE ve)$/a\
set(S390X s390x)' -e 's/^  \${WASM32} \${WASM64} \${VE})$/  ${WASM32} ${WASM64} ${VE} ${S390X})/' \
        "$src/llvm/compiler-rt/cmake/builtin-config-ix.cmake"
fi

# The builds run with OUTDIR at a fixed place, /mnt in a mount namespace of
# their own: clang's assembler records its input's folder as it is (no
# -fdebug-prefix-map reaches it), the linker's build ID covers that debug
# information, and a runtime built in another folder must give programs of
# the same bytes.
if [ -z "${HELLO_MUSL_RUNTIME_IN:-}" ] && [ -d /mnt ]; then
    # shellcheck disable=SC2016 # $0, $1 and $@ are the inner shell's
    HELLO_MUSL_RUNTIME_IN=$out exec unshare --map-root-user --mount sh -c \
        'mount --bind "$1" /mnt && shift && exec "$0" /mnt "$@"' "$0" "$out" "$@"
fi

# runtime TOOLCHAIN: builds one target's runtime into OUT/<triple>.
runtime() {
    local file=$1 triple flags headers root work
    triple=$(fact "$file" HELLO_TRIPLE)
    flags=$(fact "$file" HELLO_TARGET_FLAGS)
    headers=$(fact "$file" HELLO_KERNEL_HEADERS)
    root=$out/$triple
    local recipe
    recipe="$(cat "$0" "$file" | sha256sum | cut -d' ' -f1) musl $musl llvm-toolchain-14 $llvm"
    [ "$(cat "$root/share/RECIPE" 2>/dev/null)" != "$recipe" ] || return 0
    rm -rf "$root"
    work=$out/work/$triple
    rm -rf "$work" "$root.new"
    mkdir -p "$work/musl" "$root.new/include" "$root.new/share"
    # Debug information stays in the archives (the programs are stripped
    # when packaged): it names each member's source file, whose licence
    # the notices give. The source paths are made relative to the sources.
    # --gcc-toolchain: no cross GCC of this machine (and its glibc headers)
    # may take part.
    local target="--target=$triple --gcc-toolchain=/nonexistent $flags"
    # In the debug information each source folder is <source>-<upstream
    # version>, as packaging/components.py finds it, and this run's own
    # folders (the build, the sysroot) have fixed names.
    local map="$src/musl=musl-${musl%-*} $src/llvm=llvm-toolchain-14-$upstream $work=build \
$root.new=sysroot"
    local common="$target -g -O2 -fPIE -fdebug-compilation-dir=build"
    for pair in $map; do
        common+=" -ffile-prefix-map=$pair -fdebug-prefix-map=$pair"
    done

    (cd "$work/musl" && "$src/musl/configure" --target="$triple" --prefix=/ --disable-shared \
        CC="clang-14 $target" AR=llvm-ar-14 RANLIB=llvm-ranlib-14 CFLAGS="$common" &&
        make -j"$jobs" && make DESTDIR="$root.new" install) >"$work/musl.log" 2>&1 ||
        { tail -30 "$work/musl.log" >&2; return 1; }

    # libc++ includes the kernel's UAPI headers (linux/futex.h), which
    # musl does not ship: Debian's linux-libc-dev for the target has them.
    local uapi=$headers
    [ -d "$uapi/linux" ] || uapi=/usr/include
    cp -r "$uapi/linux" "$uapi/asm-generic" "$headers/asm" "$root.new/include/"

    # clang's -resource-dir: its own headers, and lib/linux/ with the
    # builtins and start files built below.
    mkdir -p "$root.new/resource/lib/linux"
    ln -s "$(clang-14 -print-resource-dir)/include" "$root.new/resource/include"

    if ! cmake -S "$src/llvm/runtimes" -B "$work/runtimes" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$root.new" \
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_ASM_COMPILER=clang-14 \
        -DCMAKE_C_COMPILER_TARGET="$triple" -DCMAKE_CXX_COMPILER_TARGET="$triple" \
        -DCMAKE_ASM_COMPILER_TARGET="$triple" -DCMAKE_SYSROOT="$root.new" \
        -DCMAKE_C_FLAGS="$common" -DCMAKE_CXX_FLAGS="$common" -DCMAKE_ASM_FLAGS="$common" \
        -DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY \
        -DLLVM_ENABLE_RUNTIMES="compiler-rt;libcxxabi;libcxx" -DLLVM_INCLUDE_TESTS=OFF \
        -DCOMPILER_RT_DEFAULT_TARGET_ONLY=ON -DCOMPILER_RT_BUILD_BUILTINS=ON \
        -DCOMPILER_RT_BUILD_CRT=ON -DCOMPILER_RT_BUILD_SANITIZERS=OFF \
        -DCOMPILER_RT_BUILD_XRAY=OFF -DCOMPILER_RT_BUILD_LIBFUZZER=OFF \
        -DCOMPILER_RT_BUILD_PROFILE=OFF -DCOMPILER_RT_BUILD_MEMPROF=OFF \
        -DCOMPILER_RT_BUILD_ORC=OFF -DCOMPILER_RT_INCLUDE_TESTS=OFF \
        -DCOMPILER_RT_INSTALL_LIBRARY_DIR="$root.new/resource/lib/linux" \
        -DLIBCXX_HAS_MUSL_LIBC=ON -DLIBCXX_ENABLE_SHARED=OFF -DLIBCXX_ENABLE_EXCEPTIONS=OFF \
        -DLIBCXX_ENABLE_STATIC_ABI_LIBRARY=ON -DLIBCXX_USE_COMPILER_RT=ON \
        -DLIBCXX_INCLUDE_TESTS=OFF -DLIBCXX_INCLUDE_BENCHMARKS=OFF \
        -DLIBCXXABI_ENABLE_SHARED=OFF -DLIBCXXABI_ENABLE_EXCEPTIONS=OFF \
        -DLIBCXXABI_USE_LLVM_UNWINDER=OFF -DLIBCXXABI_USE_COMPILER_RT=ON \
        -DLIBCXXABI_INCLUDE_TESTS=OFF >"$work/runtimes.log" 2>&1 ||
        ! ninja -C "$work/runtimes" -j"$jobs" install >>"$work/runtimes.log" 2>&1; then
        tail -30 "$work/runtimes.log" >&2
        return 1
    fi

    # compiler-rt 14 builds its start files for fewer processors than its
    # crtbegin.c and crtend.c serve (not for MIPS): they are compiled
    # here, from the same sources, where its build left them out.
    local arch
    # shellcheck disable=SC2086 # the flags are words
    arch=$(clang-14 $target -rtlib=compiler-rt -print-libgcc-file-name |
        sed 's/.*libclang_rt\.builtins-\(.*\)\.a$/\1/')
    [ -f "$root.new/resource/lib/linux/libclang_rt.builtins-$arch.a" ] ||
        { echo "$triple: compiler-rt built no builtins for $arch" >&2; return 1; }
    for part in begin end; do
        local object=$root.new/resource/lib/linux/clang_rt.crt$part-$arch.o
        # shellcheck disable=SC2086 # the flags are words
        [ -f "$object" ] || clang-14 $common --sysroot="$root.new" -std=c11 -DCRT_HAS_INITFINI_ARRAY \
            -c "$src/llvm/compiler-rt/lib/crt/crt$part.c" -o "$object"
    done

    cp "$src/musl/debian/copyright" "$root.new/share/musl.copyright"
    cp "$src/musl/COPYRIGHT" "$root.new/share/musl-COPYRIGHT"
    # The Boost Software License, as libc++'s Ryu files give it.
    sed -n '/Boost Software License/,/DEALINGS IN THE SOFTWARE/{s|^// \{0,1\}||;p}' \
        "$src/llvm/libcxx/src/ryu/d2s.cpp" >"$root.new/share/llvm-toolchain-14-BSL-1.0.txt"
    cp "$src/llvm/debian/copyright" "$root.new/share/llvm-toolchain-14.copyright"
    for top in libcxx libcxxabi compiler-rt; do
        cp "$src/llvm/$top/LICENSE.TXT" "$root.new/share/llvm-toolchain-14-$top-LICENSE.TXT"
    done
    # Which source package every library and start file came from.
    (cd "$root.new" && find lib resource/lib -type f \( -name '*.a' -o -name '*.o' \) | sort |
        while read -r path; do
            case $path in
            resource/* | lib/libc++*) echo "$path llvm-toolchain-14 $llvm" ;;
            *) echo "$path musl $musl" ;;
            esac
        done) >"$root.new/share/SOURCES"
    for pair in $map; do
        echo "${pair%%=*} ${pair#*=}"
    done >"$root.new/share/FOLDERS"
    echo "$recipe" >"$root.new/share/RECIPE"
    rm -rf "$work"
    mv "$root.new" "$root"
    echo "musl runtime for $triple: ${HELLO_MUSL_RUNTIME_IN:-$out}/$triple"
}

pids=()
for file in "${toolchains[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$at_once" ]; do
        wait -n || true
    done
    runtime "$file" &
    pids+=($!)
done
# Each build's own status: the shell keeps it for its PID.
failed=0
for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
done
exit $failed
