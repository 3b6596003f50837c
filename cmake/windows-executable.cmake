# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT

# What the Windows executable carries besides the program, and how it is
# linked to be a file that can be handed to Windows users as it is.
list(APPEND HELLO_TRAITS windows pe)

# The manifest asks to run with the rights of whoever starts the program.
# MSVC merges a .manifest source with its linker's default one; MinGW
# embeds it through the resource script.
if(MSVC)
    target_sources(hello-world PRIVATE src/hello-world.manifest)
else()
    enable_language(RC)
    target_sources(hello-world PRIVATE src/hello-world.rc)
    set_property(SOURCE src/hello-world.rc APPEND
                 PROPERTY OBJECT_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/hello-world.manifest)
endif()

# Configured rather than passed as -D definitions: windres hands its
# arguments to a shell again, so quoted strings would not survive. (The
# VERSION target property is no way either: cross-building, it renames the
# output file.)
configure_file(src/version.rc.in version.rc @ONLY)
target_sources(hello-world PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/version.rc)

# Windows XP (5.01), whose 64-bit edition is 5.02: the imports need Windows
# 2000 or later, and the default 4.0 would claim NT 4 and 95.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(windows_xp_minor 1)
else()
    set(windows_xp_minor 2)
endif()
if(MINGW)
    target_link_options(
        hello-world
        PRIVATE
        # One file that runs on a stock Windows: no libstdc++ or libgcc DLLs.
        -static
        # The same bytes from every build of a commit: no link time in the
        # header (nor in the checksum derived from it).
        -Wl,--no-insert-timestamp
        -Wl,--major-subsystem-version,5,--minor-subsystem-version,${windows_xp_minor}
        -Wl,--major-os-version,5,--minor-os-version,${windows_xp_minor}
        -Wl,--tsaware
        -Wl,--dynamicbase
        -Wl,--nxcompat
        # Sections on page boundaries in the file too: Wine then maps the
        # image instead of copying it in page by page (794 page faults a
        # start in place of 1,036; 0.96 of the time, against a 512-byte
        # alignment, measured side by side).
        -Wl,--file-alignment,4096
        # Stripped at link: binutils' strip writes the time it runs into the
        # header. Debug keeps its symbols.
        $<$<CONFIG:Release,MinSizeRel>:-s>)
    # ...so no strip at install either (`cmake --install --strip`, CPack).
    set(CMAKE_STRIP "")
endif()
