# What the Windows executable carries besides the program.

# The manifest asks to run with the rights of whoever starts the program.
# MSVC merges a .manifest source with its linker's default one; MinGW
# embeds it through the resource script.
if(MSVC)
    target_sources(hello PRIVATE src/hello.manifest)
else()
    enable_language(RC)
    target_sources(hello PRIVATE src/hello.rc)
    set_property(SOURCE src/hello.rc APPEND PROPERTY OBJECT_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/src/hello.manifest)
endif()

# One file that runs on a stock Windows: no libstdc++ or libgcc DLLs.
if(MINGW)
    target_link_options(hello PRIVATE -static)
endif()
