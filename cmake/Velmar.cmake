# Helpers shared by every module.

# velmar_library(NAME [SHARED|STATIC] SOURCES ... [LIBS ...])
# A Deliverable library: file name "<NAME>.so" so that LoadLibrary("<NAME>.dll") finds it.
function(velmar_library name)
  cmake_parse_arguments(A "SHARED;STATIC;PLUGIN" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  if(A_STATIC)
    add_library(${name} STATIC ${A_SOURCES})
  else()
    add_library(${name} SHARED ${A_SOURCES})
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so")
  endif()
  if(A_PLUGIN)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${VELMAR_PLUGIN_DIR})
  endif()
  target_link_libraries(${name} PRIVATE ${A_LIBS} PUBLIC ${A_PUBLIC_LIBS})
endfunction()

# velmar_test(NAME SOURCES ... [LIBS ...])
# One test executable per module; each test shows by name in CTest.
function(velmar_test name)
  if(NOT VELMAR_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/sanitizer_defaults.cpp)
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VELMAR_TEST_DIR})
  target_compile_definitions(${name} PRIVATE
    VELMAR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VELMAR_BIN_DIR="${VELMAR_BIN_DIR}"
    VELMAR_TEST_DIR="${VELMAR_TEST_DIR}"
    VELMAR_CORPUS_DIR="${VELMAR_CORPUS_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()
