# Helpers shared by every module.

# velmar_add_modules(FOLDER ...): adds each listed folder (relative to the
# calling CMakeLists.txt) that exists and says which do not exist yet. A folder
# that exists without a CMakeLists.txt is an error, and so is one whose
# CMakeLists.txt fails: nothing is skipped quietly.
function(velmar_add_modules)
  set(missing)
  foreach(dir IN LISTS ARGN)
    if(NOT IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
      list(APPEND missing ${dir})
    elseif(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${dir} exists but has no CMakeLists.txt")
    else()
      add_subdirectory(${dir})
    endif()
  endforeach()
  if(missing)
    list(JOIN missing ", " names)
    message(STATUS "Not built yet (no folder): ${names}")
  endif()
endfunction()

# velmar_add_child_modules([EXCEPT name ...]): every child folder of the
# calling folder that holds a CMakeLists.txt, in name order. A child that
# holds C++ sources but no CMakeLists.txt is an error; data folders are left.
function(velmar_add_child_modules)
  cmake_parse_arguments(A "" "" "EXCEPT" ${ARGN})
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(NOT IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} OR child IN_LIST A_EXCEPT)
      continue()
    endif()
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    else()
      file(GLOB sources ${CMAKE_CURRENT_SOURCE_DIR}/${child}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${child}/*.h)
      if(sources)
        message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${child} holds sources but no CMakeLists.txt")
      endif()
    endif()
  endforeach()
endfunction()

# velmar_library(NAME [SHARED|STATIC] [PLUGIN] [HIDDEN] SOURCES ... [LIBS ...])
# A library of the suite: file name "<NAME>.so" so that LoadLibrary("<NAME>.dll")
# finds it; PLUGIN puts it in the plug-in folder, STATIC makes a static library,
# HIDDEN gives its symbols hidden visibility (a static library whose every
# user keeps its own copy of the library's state).
function(velmar_library name)
  cmake_parse_arguments(A "SHARED;STATIC;PLUGIN;HIDDEN" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  if(A_STATIC)
    add_library(${name} STATIC ${A_SOURCES})
  else()
    add_library(${name} SHARED ${A_SOURCES})
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so")
  endif()
  if(A_PLUGIN)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${VELMAR_PLUGIN_DIR})
  endif()
  if(A_HIDDEN)
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  endif()
  target_link_libraries(${name} PRIVATE ${A_LIBS} PUBLIC ${A_PUBLIC_LIBS})
  # At the end of the folder, when the library's flags (a visibility set after
  # this call, say) are final.
  set(libs ${A_LIBS} ${A_PUBLIC_LIBS})
  cmake_language(EVAL CODE "cmake_language(DEFER CALL velmar_library_pch ${name} \"${libs}\")")
endfunction()

# velmar_library_pch(TARGET [LIBS ...]): the libraries' precompiled header.
# Most of a source's compile time is parsing the standard library's headers
# (a C++20 <memory>, <thread> or <filesystem> is 50,000 lines); every
# library takes them from one header made once (velmar_lib_pch, top
# CMakeLists.txt). The header must be made with the library's own flags: a
# library that links a pkg-config package (which may bring -pthread) makes
# its own sources parse everything.
function(velmar_library_pch target)
  if(NOT TARGET velmar_lib_pch OR "${ARGN}" MATCHES "PkgConfig::")
    return()
  endif()
  get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
  if(visibility STREQUAL "hidden")
    target_precompile_headers(${target} REUSE_FROM velmar_lib_pch_hidden)
  else()
    target_precompile_headers(${target} REUSE_FROM velmar_lib_pch)
  endif()
endfunction()

set(VELMAR_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/VelmarSuites.cmake)

# velmar_sanitizer_defaults(TARGET ...): a program the tests start as a
# process takes the test programs' sanitizer settings (the suppressions of
# outside libraries, tools/testsupport/sanitizer_defaults.cpp) in a build
# with AddressSanitizer or ThreadSanitizer; elsewhere nothing.
function(velmar_sanitizer_defaults)
  if(VELMAR_SANITIZE OR VELMAR_TSAN)
    foreach(target ${ARGN})
      target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools/testsupport/sanitizer_defaults.cpp)
    endforeach()
  endif()
endfunction()

# velmar_test_flags(TARGET): the flags of a test's or benchmark's own sources.
# They are compiled unoptimised and without the sanitizers' instrumentation:
# the code under test keeps the build's (the program still links the
# sanitizers' run time), and a test's own code is quicker to compile than to
# run. The precompiled header of the tests is made with the same flags.
function(velmar_test_flags target)
  target_compile_options(${target} PRIVATE -O0)
  if(VELMAR_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=all)
  endif()
endfunction()

# velmar_test(NAME SOURCES ... [LIBS ...] [NO_PCH] [PROCESS_PER_SUITE])
# One test executable per module; each test shows by name in CTest. Every test
# program links the test support (tools/testsupport): private folders per
# process, helpers, sanitizer defaults. PROCESS_PER_SUITE: every suite runs
# in a process of its own (suites that each start a display server of their
# own, whose connection state a process keeps), not packed with others.
function(velmar_test name)
  if(NOT VELMAR_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "NO_PCH;PROCESS_PER_SUITE" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} VelmarTestSupport VelmarTestBoxes GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VELMAR_TEST_DIR})
  # NO_PCH: a program whose libraries compile with other flags (-pthread from
  # a pkg-config library) could not use the shared header anyway.
  if(NOT A_NO_PCH)
    target_precompile_headers(${name} REUSE_FROM velmar_test_pch)
  endif()
  velmar_test_flags(${name})
  if(A_PROCESS_PER_SUITE)
    velmar_test_suites(${name} 1)
  else()
    velmar_test_suites(${name})
  endif()
endfunction()

# velmar_test_suites(TARGET [GROUP_TESTS]): the program's CTests, its small
# suites packed into shared processes of up to GROUP_TESTS tests (default
# 20; 1 gives every suite a process of its own; cmake/VelmarSuites.cmake says
# why), listed when CTest starts, as gtest_discover_tests' PRE_TEST mode
# does, so a new test needs no new configure run.
function(velmar_test_suites target)
  set(group 20)
  if(ARGC GREATER 1)
    set(group ${ARGV1})
  endif()
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  set(tests_file "${base}_suites.cmake")
  string(CONCAT content
    "if(EXISTS \"$<TARGET_FILE:${target}>\")\n"
    "  if(NOT EXISTS \"${tests_file}\" OR NOT \"${tests_file}\" IS_NEWER_THAN \"$<TARGET_FILE:${target}>\" OR\n"
    "     NOT \"${tests_file}\" IS_NEWER_THAN \"${VELMAR_SUITES_SCRIPT}\" OR\n"
    "     NOT \"${tests_file}\" IS_NEWER_THAN \"${base}_include.cmake\")\n"
    "    set(TEST_EXECUTABLE \"$<TARGET_FILE:${target}>\")\n"
    "    set(TEST_WORKING_DIR \"${CMAKE_CURRENT_BINARY_DIR}\")\n"
    "    set(CTEST_FILE \"${tests_file}\")\n"
    "    set(GROUP_TESTS ${group})\n"
    "    include(\"${VELMAR_SUITES_SCRIPT}\")\n"
    "  endif()\n"
    "  include(\"${tests_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
