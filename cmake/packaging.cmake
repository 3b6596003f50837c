# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# What an install of hello-world holds, and the archive CPack makes of it:
# hello-world-<version>-<HELLO_ARCHIVE>.tar.gz with the install tree under
# one folder, or the .zip of a Windows build.
include(GNUInstallDirs)

# The link map says which archive members and libraries went into the
# executable: packaging/components.py reads it to write the notices and the
# SBOM that the licences of those parts ask for.
if(CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
    target_link_options(hello-world PRIVATE "LINKER:-Map=$<TARGET_FILE:hello-world>.map")
endif()

if(WIN32)
    # One folder, as Windows users unpack it.
    set(docdir .)
    install(TARGETS hello-world RUNTIME DESTINATION .)
    set(CPACK_GENERATOR ZIP)
else()
    set(docdir ${CMAKE_INSTALL_DOCDIR})
    install(TARGETS hello-world)
    # The page's date: SOURCE_DATE_EPOCH's, which releases and Debian's
    # builds set, else today's.
    string(TIMESTAMP HELLO_MAN_DATE "%Y-%m-%d" UTC)
    # Where to report a bug: the packages' maintainer, as debian/control
    # names it (the release writes DEBFULLNAME <DEBEMAIL> there).
    file(STRINGS debian/control HELLO_MAINTAINER REGEX "^Maintainer: " LIMIT_COUNT 1)
    string(REGEX REPLACE "^Maintainer: " "" HELLO_MAINTAINER "${HELLO_MAINTAINER}")
    if(NOT HELLO_MAINTAINER)
        message(FATAL_ERROR "hello-world: debian/control names no Maintainer")
    endif()
    configure_file(docs/hello-world.1.in hello-world.1 @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/hello-world.1
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    set(CPACK_GENERATOR TGZ)
endif()
# The C library the program uses: every toolchain file names it, and a
# build without one (a native build, or Debian's own cross build of the
# .deb, which sets the target without a toolchain file) uses the system's
# glibc. The release decides from it (and from the link) which packages a
# build's program may go into.
set(c_libraries glibc musl msvcrt wasi-libc)
if(NOT DEFINED HELLO_C_LIBRARY AND NOT CMAKE_TOOLCHAIN_FILE AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(HELLO_C_LIBRARY glibc)
endif()
if(NOT HELLO_C_LIBRARY IN_LIST c_libraries)
    message(FATAL_ERROR "hello-world: ${CMAKE_TOOLCHAIN_FILE} names no C library: set "
                        "HELLO_C_LIBRARY to one of ${c_libraries}, not '${HELLO_C_LIBRARY}'")
endif()
if(HELLO_C_LIBRARY STREQUAL "glibc")
    list(APPEND HELLO_TRAITS glibc)
endif()
# A cross toolchain file names the archive and the Debian architecture; a
# native build takes them from the machine.
if(NOT DEFINED HELLO_ARCHIVE)
    set(HELLO_ARCHIVE linux-${CMAKE_SYSTEM_PROCESSOR})
    find_program(DPKG dpkg)
    if(DPKG)
        execute_process(COMMAND ${DPKG} --print-architecture OUTPUT_VARIABLE HELLO_DEBIAN_ARCH
                        OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
endif()
set(CPACK_PACKAGE_FILE_NAME hello-world-${PROJECT_VERSION}-${HELLO_ARCHIVE})
# What packaging/release.sh needs to know of this build: the Debian
# architecture to build a .deb for (none for Windows), the emulator that
# runs the program here, its C library and link, and what the static
# programs' toolchain files name: the platform in the container image, the
# RPM's architecture and the Arch Linux package's.
file(
    GENERATE
    OUTPUT ${CMAKE_BINARY_DIR}/release-target.txt
    CONTENT
        "archive=\
${CPACK_PACKAGE_FILE_NAME}\ndebian-arch=${HELLO_DEBIAN_ARCH}\n\
emulator=$<JOIN:$<TARGET_PROPERTY:hello-world,CROSSCOMPILING_EMULATOR>, >\n\
c-library=${HELLO_C_LIBRARY}\nlink=${HELLO_LINK}\n\
oci-platform=${HELLO_OCI_PLATFORM}\nrpm-arch=${HELLO_RPM_ARCH}\n\
pacman-arch=${HELLO_PACMAN_ARCH}\n")
install(FILES README.md LICENSE NEWS.md DESTINATION ${docdir})
# THIRD-PARTY-NOTICES and licenses/, which packaging/release.sh writes here
# from the link map before it packs the archive.
install(DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/notices/ DESTINATION ${docdir} OPTIONAL)

# CPack stamps the archive's entries with SOURCE_DATE_EPOCH where it is set,
# and takes their modes and owner from the staged files: packaging/release.sh
# sets the one and runs CPack under a 022 umask and fakeroot.
set(CPACK_STRIP_FILES ON)
include(CPack)
