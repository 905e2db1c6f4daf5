# Install rules in two components, which the Debian packages follow:
#   program      the console program, the checking program and the language server, their manual pages
#                (English and Chinese), the guides and the example scripts: package linescript
#   development  the engine, console commands, console and platform libraries with their public headers, the
#                exported CMake package (find_package(linescript)), the pkg-config file, the
#                embedding guide and the embedding example: package linescript-dev
# On Debian the libraries go where its multiarch layout puts them (lib/x86_64-linux-gnu), where
# the cross-compiling pkg-config looks too.
if(NOT DEFINED CMAKE_INSTALL_LIBDIR AND CMAKE_LIBRARY_ARCHITECTURE AND NOT CMAKE_CROSSCOMPILING
   AND EXISTS /etc/debian_version)
    set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}
        CACHE PATH "Object code libraries (LIBDIR)")
endif()
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(devDocDir ${CMAKE_INSTALL_DATAROOTDIR}/doc/linescript-dev)
foreach(program linescript linescript-check linescript-lsp)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
    endif()
endforeach()

# The libraries and their headers.
foreach(library engine commands console platform)
    target_include_directories(linescript_${library}
        PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endforeach()
set_target_properties(linescript_engine PROPERTIES EXPORT_NAME engine OUTPUT_NAME linescript)
set_target_properties(linescript_commands PROPERTIES EXPORT_NAME commands
                                                     OUTPUT_NAME linescript-commands)
set_target_properties(linescript_console PROPERTIES EXPORT_NAME console
                                                    OUTPUT_NAME linescript-console)
set_target_properties(linescript_platform PROPERTIES EXPORT_NAME platform
                                                     OUTPUT_NAME linescript-platform)
install(TARGETS linescript_engine linescript_commands linescript_console linescript_platform
        EXPORT linescriptTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES
        script/include/script/Check.h
        script/include/script/Command.h script/include/script/CommandPlugin.h
        script/include/script/Environment.h script/include/script/Error.h
        script/include/script/LexerToken.h script/include/script/Messages.h
        script/include/script/Observer.h
        script/include/script/Plugin.h script/include/script/Script.h
        script/include/script/Values.h script/include/script/Version.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/script COMPONENT development)
install(FILES console/include/console/ConsolePlugin.h console/include/console/ConsoleCommands.h
              console/include/console/ConsoleMessages.h console/include/console/StreamConsole.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/console COMPONENT development)
install(FILES platform/include/platform/Text.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/platform COMPONENT development)

# find_package(linescript [COMPONENTS engine commands console platform]) and pkg-config.
set(configDir ${CMAKE_INSTALL_LIBDIR}/cmake/linescript)
install(EXPORT linescriptTargets NAMESPACE linescript:: DESTINATION ${configDir}
        COMPONENT development)
configure_package_config_file(cmake/linescriptConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/linescriptConfig.cmake INSTALL_DESTINATION ${configDir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/linescriptConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/linescriptConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/linescriptConfigVersion.cmake
        DESTINATION ${configDir} COMPONENT development)
file(RELATIVE_PATH pcToPrefix /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" pcToPrefix "${pcToPrefix}")
configure_file(cmake/linescript.pc.in ${CMAKE_CURRENT_BINARY_DIR}/linescript.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/linescript.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# Documents. Each package's folder under share/doc holds its copyright and changelog.
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT program
        FILES_MATCHING PATTERN "*.txt" PATTERN "embed" EXCLUDE)
install(FILES README.md docs/guide.zh.md docs/guide.en.md docs/codes.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)
install(FILES docs/embedding.md DESTINATION ${devDocDir} COMPONENT development)
install(FILES examples/embed/CMakeLists.txt examples/embed/main.cpp examples/embed/dice.txt
        DESTINATION ${devDocDir}/examples/embed COMPONENT development)

# The example scripts are code page 936, as every script of the language is: lintian's
# national-encoding is expected for them.
install(FILES cmake/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME linescript COMPONENT program)

# Manual pages, changelog and copyright as Debian keeps them: compressed with gzip -9n.
find_program(GZIP gzip)
set(debianDir ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian)
set(compressedDir ${CMAKE_CURRENT_BINARY_DIR}/debian)
function(linescript_compressed source name)
    add_custom_command(OUTPUT ${compressedDir}/${name}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${compressedDir}
        COMMAND ${GZIP} -9nc ${source} > ${compressedDir}/${name}
        DEPENDS ${source} VERBATIM)
    set_property(GLOBAL APPEND PROPERTY linescriptCompressed ${compressedDir}/${name})
endfunction()
if(GZIP AND NOT WIN32)
    linescript_compressed(${debianDir}/linescript.1 linescript.1.gz)
    linescript_compressed(${debianDir}/linescript.zh_CN.1 linescript.zh_CN.1.gz)
    linescript_compressed(${debianDir}/linescript-check.1 linescript-check.1.gz)
    linescript_compressed(${debianDir}/linescript-check.zh_CN.1 linescript-check.zh_CN.1.gz)
    linescript_compressed(${debianDir}/linescript-lsp.1 linescript-lsp.1.gz)
    linescript_compressed(${debianDir}/linescript-lsp.zh_CN.1 linescript-lsp.zh_CN.1.gz)
    linescript_compressed(${debianDir}/changelog changelog.gz)
    get_property(compressed GLOBAL PROPERTY linescriptCompressed)
    add_custom_target(linescript_debian_files ALL DEPENDS ${compressed})
    install(FILES ${compressedDir}/linescript.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
    install(FILES ${compressedDir}/linescript.zh_CN.1.gz RENAME linescript.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/zh_CN/man1 COMPONENT program)
    install(FILES ${compressedDir}/linescript-check.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
    install(FILES ${compressedDir}/linescript-check.zh_CN.1.gz RENAME linescript-check.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/zh_CN/man1 COMPONENT program)
    if(TARGET linescript-lsp)
        install(FILES ${compressedDir}/linescript-lsp.1.gz
                DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
        install(FILES ${compressedDir}/linescript-lsp.zh_CN.1.gz RENAME linescript-lsp.1.gz
                DESTINATION ${CMAKE_INSTALL_MANDIR}/zh_CN/man1 COMPONENT program)
    endif()
    foreach(component program development)
        set(docDir ${CMAKE_INSTALL_DOCDIR})
        if(component STREQUAL development)
            set(docDir ${devDocDir})
        endif()
        install(FILES ${compressedDir}/changelog.gz ${debianDir}/copyright
                DESTINATION ${docDir} COMPONENT ${component})
    endforeach()
endif()

if(NOT LINESCRIPT_PACKAGE)
    return()
endif()

set(CPACK_PACKAGE_NAME linescript)
set(CPACK_PACKAGE_VENDOR "linescript developers")
# Each package's synopsis is the first line of its component's description below. No
# CPACK_PACKAGE_DESCRIPTION_SUMMARY: CPack would make it the synopsis of both packages.
set(CPACK_PACKAGE_CONTACT "linescript developers <dev@linescript.invalid>")
set(CPACK_STRIP_FILES ON)
if(WIN32)
    # On Windows the installed tree is the developer archive; the one for users is windows_zip.
    set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64-dev)
endif()
if(NOT CPACK_GENERATOR AND WIN32)
    set(CPACK_GENERATOR ZIP)
elseif(NOT CPACK_GENERATOR)
    set(CPACK_GENERATOR DEB)
endif()

# Debian: one package per component.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://linescript.invalid/")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME linescript)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION interpreters)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME linescript-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION
"interpreter for a line-oriented script language
linescript runs scripts of a small line-oriented command language: variables
whose values are text, arithmetic, labels and jumps, and console input and
output. The program runs the script named after itself (demo.txt for a
program called demo), read in code page 936 (GBK); its messages are in
simplified Chinese. linescript-check finds a script's errors without running
it, in the form editors and build tools read. linescript-lsp is the language
server that gives editors those errors as you type, with navigation and
completion.")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
"embeddable engine of the linescript script language (development files)
The static libraries and headers of the linescript engine, its console
commands and its text conversions (code page 936 and UTF-8), with a CMake
package (find_package(linescript)) and a pkg-config file, for C++17 programs
that run linescript scripts with commands of their own.")
include(CPack)
cpack_add_component(program DISPLAY_NAME "Program")
cpack_add_component(development DISPLAY_NAME "Development files")
