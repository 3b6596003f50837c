# What an install of hello holds, and the archive CPack makes of it:
# hello-<version>-linux-<processor>.tar.gz with the install tree under one
# folder, or hello-<version>-windows-x86.zip.
include(GNUInstallDirs)

if(WIN32)
    # One folder, as Windows users unpack it.
    install(TARGETS hello RUNTIME DESTINATION .)
    install(FILES README.md LICENSE DESTINATION .)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME hello-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR})
else()
    install(TARGETS hello)
    configure_file(docs/hello.1.in hello.1 @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/hello.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
    # Debian's name for the processor where it says more than CMake's.
    set(processor ${CMAKE_SYSTEM_PROCESSOR})
    if(HELLO_TRIPLE STREQUAL "arm-linux-gnueabihf")
        set(processor armhf)
    endif()
    set(CPACK_GENERATOR TGZ)
    set(CPACK_PACKAGE_FILE_NAME hello-${PROJECT_VERSION}-linux-${processor})
endif()

# CPack stamps the archive's entries with SOURCE_DATE_EPOCH where it is set,
# and takes their modes and owner from the staged files: packaging/release.sh
# sets the one and runs CPack under a 022 umask and fakeroot.
set(CPACK_STRIP_FILES ON)
include(CPack)
