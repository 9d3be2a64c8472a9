# The tests of the Windows build, cross-compiled and run under Wine (the toolchain file's
# emulator): googletest from Debian's source package built with the cross compiler, the core's
# tests from the same sources as on Linux, and the Windows layer's own on the real Wine. Each
# program is one ctest test: a Wine start costs more than most tests. Each writes its report to
# gtest-results/ beside it, from which scripts/test-windows.sh names the tests that skipped.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)

function(mvs_windows_test_program name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FOLDERS;LIBS")
    set(sources)
    foreach(folder ${arg_FOLDERS})
        file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp")
        list(APPEND sources ${found})
    endforeach()
    add_executable(${name} ${sources})
    target_include_directories(${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${name} PRIVATE ${arg_LIBS} gmock gtest_main mvs_options)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1
        --gtest_output=xml:gtest-results/${name}.xml)
    set_tests_properties(${name} PROPERTIES LABELS windows TIMEOUT 900)
endfunction()

mvs_windows_test_program(core_tests FOLDERS core LIBS mvs_core mvs_win32)
# Some core tests read the project's documents. Wine's drive Z: is the Linux root and the tests
# start in the build folder on it, so the Linux path of the sources reaches them there.
target_link_libraries(core_tests PRIVATE mvs_build_paths)
mvs_windows_test_program(win32_tests FOLDERS win32 console LIBS mvs_win32 mvs_console mvs_commands shell32)
mvs_windows_test_program(win32_ui_tests FOLDERS win32_ui LIBS mvs_win32_ui)

# What the window program shows, read from outside it by scripts/windows-window-test.sh.
add_executable(window-probe win32_ui/window_probe.cpp)
target_link_libraries(window-probe PRIVATE comctl32 mvs_options)
target_link_options(window-probe PRIVATE -municode)
