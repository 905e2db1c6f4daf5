# Install rules: the program, the engine and console libraries with their public headers, an
# exported CMake package (find_package(linescript)), a pkg-config file, and a Debian package.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

target_include_directories(linescript_engine PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_include_directories(linescript_console PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set_target_properties(linescript_engine PROPERTIES EXPORT_NAME engine OUTPUT_NAME linescript)
set_target_properties(linescript_console PROPERTIES EXPORT_NAME console
                                                    OUTPUT_NAME linescript-console)
set_target_properties(linescript_platform PROPERTIES EXPORT_NAME platform
                                                     OUTPUT_NAME linescript-platform)

install(TARGETS linescript RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS linescript_engine linescript_console linescript_platform
        EXPORT linescriptTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES
        script/include/script/Command.h script/include/script/Environment.h
        script/include/script/Error.h script/include/script/LexerToken.h
        script/include/script/Messages.h script/include/script/Plugin.h
        script/include/script/Script.h script/include/script/Values.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/script)
install(FILES console/include/console/ConsolePlugin.h console/include/console/ConsoleCommands.h
              console/include/console/ConsoleMessages.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/console)

set(configDir ${CMAKE_INSTALL_LIBDIR}/cmake/linescript)
install(EXPORT linescriptTargets NAMESPACE linescript:: DESTINATION ${configDir})
configure_package_config_file(cmake/linescriptConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/linescriptConfig.cmake INSTALL_DESTINATION ${configDir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/linescriptConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/linescriptConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/linescriptConfigVersion.cmake
        DESTINATION ${configDir})

configure_file(cmake/linescript.pc.in ${CMAKE_CURRENT_BINARY_DIR}/linescript.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/linescript.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        FILES_MATCHING PATTERN "*.txt")
install(FILES README.md docs/guide.zh.md docs/guide.en.md docs/embedding.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR} OPTIONAL)

set(CPACK_PACKAGE_NAME linescript)
set(CPACK_PACKAGE_VENDOR "linescript developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Interpreter for a line-oriented script language, with an embeddable engine")
set(CPACK_PACKAGE_CONTACT "linescript developers <dev@linescript.invalid>")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
if(WIN32)
    # On Windows the installed tree is the developer archive; the one for users is windows_zip.
    set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64-dev)
endif()
if(NOT CPACK_GENERATOR AND WIN32)
    set(CPACK_GENERATOR ZIP)
elseif(NOT CPACK_GENERATOR)
    set(CPACK_GENERATOR DEB)
endif()
include(CPack)
