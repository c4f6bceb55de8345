# The suite's one warning set, for every target it builds, tests included.
# -Wno-sign-conversion keeps -Wconversion the same for C and under clang
# (both would add sign changes to it); -Wno-unused-parameter because slot
# and callback adapters must take parameters they do not use.
set(SUITE_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wconversion -Wno-sign-conversion -Wshadow)
# Targets that still give -Wconversion warnings and build without it until
# their code is reworked:
#  - varnix_core: ten entry-offset sums narrowed from size_t to uint32_t
#    ("off += kWordEntryHead + n") in the word, record and field tables.
set(SUITE_WARNINGS_WITHOUT_CONVERSION varnix_core)

option(WERROR "Treat warnings as errors (scripts/test.sh turns it on)" OFF)

# suite_apply_warnings(<folder>): gives every target defined in the folder
# and below it the warning set. Called once, at the end of the top-level
# CMakeLists.txt, so no target can miss it.
function(suite_apply_warnings dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    target_compile_options(${target} PRIVATE ${SUITE_WARNINGS})
    if(target IN_LIST SUITE_WARNINGS_WITHOUT_CONVERSION)
      target_compile_options(${target} PRIVATE -Wno-conversion)
    endif()
    if(WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    suite_apply_warnings(${subdir})
  endforeach()
endfunction()

# suite_add_gtest(<name> SOURCES ... LIBS ...)
# A GoogleTest program registered with ctest; tests run from the build's bin
# folder so that programs and plug-ins built next to them are found.
function(suite_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    SUITE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    SUITE_BINARY_DIR="${PROJECT_BINARY_DIR}"
    SUITE_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/../shared/fixtures")
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endfunction()

# suite_add_benchmark(<name> SOURCES ... LIBS ...): built, never run by ctest.
function(suite_add_benchmark name)
  if(NOT BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE SUITE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# suite_add_fuzzer(<name> SOURCES ... LIBS ...): libFuzzer target when FUZZ=ON.
function(suite_add_fuzzer name)
  if(NOT FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# suite_add_core(<name> SOURCES ...): a deliverable's core, a static library
# with its C++ API. Its own src/ stays private; the public headers and the
# repository root are what users of the core see.
function(suite_add_core name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name}
    PUBLIC ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
endfunction()

# suite_add_boundary(<library> <prefix> CORE <core> BOUNDARY <file>): the
# deliverable's one boundary file, compiled once into lib<library>.so
# (installed) and into <prefix>_static, the same library for programs that
# carry their own copy (vx, fuzz targets, tests of the boundary).
function(suite_add_boundary library prefix)
  cmake_parse_arguments(ARG "" "CORE;BOUNDARY" "" ${ARGN})
  add_library(${prefix}_exports OBJECT ${ARG_BOUNDARY})
  target_link_libraries(${prefix}_exports PRIVATE ${ARG_CORE})
  add_library(${library} SHARED $<TARGET_OBJECTS:${prefix}_exports>)
  target_include_directories(${library} PUBLIC ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(${library} PRIVATE ${ARG_CORE})
  install(TARGETS ${library} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  add_library(${prefix}_static STATIC $<TARGET_OBJECTS:${prefix}_exports>)
  target_link_libraries(${prefix}_static PUBLIC ${ARG_CORE})
endfunction()
