# The archive for Windows users, built with the program: build/windows/linescript-<version>-win64.zip.
# It holds one folder with linescript.exe, a copy of it named after each example script (calc.exe
# beside calc.txt, so that double-clicking runs the example), the checking program
# linescript-check.exe, the language server linescript-lsp.exe for editors, the examples as they are (code page 936) and README.txt in Chinese and
# English. README.txt is UTF-8 with a byte order mark and
# CR LF line ends, which every Notepad shows rightly whatever the system's code page.
set(zipName linescript-${PROJECT_VERSION}-win64)
set(zipStage ${CMAKE_CURRENT_BINARY_DIR}/zip)
set(zipFile ${CMAKE_CURRENT_BINARY_DIR}/${zipName}.zip)
set(zipDir ${zipStage}/${zipName})

set(readmeSource ${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows/README.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${readmeSource})
file(READ ${readmeSource} readme)
string(CONFIGURE "${readme}" readme @ONLY)
string(REPLACE "\n" "\r\n" readme "${readme}")
string(ASCII 239 187 191 byteOrderMark)
file(WRITE ${zipDir}/README.txt "${byteOrderMark}${readme}")

file(GLOB exampleScripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/examples/*.txt)
set(zipEntries ${zipName}/README.txt ${zipName}/linescript.exe ${zipName}/linescript-check.exe
               ${zipName}/linescript-lsp.exe)
set(copySteps)
foreach(script IN LISTS exampleScripts)
    get_filename_component(example ${script} NAME_WE)
    list(APPEND zipEntries ${zipName}/${example}.exe ${zipName}/${example}.txt)
    list(APPEND copySteps
         COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:linescript> ${zipDir}/${example}.exe
         COMMAND ${CMAKE_COMMAND} -E copy ${script} ${zipDir}/${example}.txt)
endforeach()

add_custom_command(
    OUTPUT ${zipFile}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:linescript> ${zipDir}/linescript.exe
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:linescript-check> ${zipDir}/linescript-check.exe
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:linescript-lsp> ${zipDir}/linescript-lsp.exe
    ${copySteps}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${zipFile}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${zipFile} --format=zip ${zipEntries}
    WORKING_DIRECTORY ${zipStage}
    DEPENDS linescript linescript-check linescript-lsp ${exampleScripts} ${readmeSource}
    COMMENT "Packing ${zipName}.zip"
    VERBATIM)
add_custom_target(windows_zip ALL DEPENDS ${zipFile})
