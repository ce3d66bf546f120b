# Small helpers so each folder's CMakeLists stays a few lines.

# A compiler cache when the machine has one: a clean clone (CI, a new worktree) then rebuilds
# from the cache. Paths are taken relative to the checkout so clones share entries; the
# precompiled headers need the sloppiness below to be cached at all.
find_program(KORVA_CCACHE ccache)
if(KORVA_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      CCACHE_NOHASHDIR=1 ${KORVA_CCACHE})
endif()

# Precompiled Qt headers, built once by korva_pch and reused by every Qt module (same flags).
option(KORVA_PCH "Precompiled headers for the Qt-heavy targets" ON)

# korva_module(NAME SOURCES... [DEPENDS libs...]): a static, position-independent piece of
# the library, linked into libexpedicao.so and into the tests.
function(korva_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE korva_pch_deps)
  korva_use_pch(${name} korva_pch)
endfunction()

# korva_use_pch(TARGET FROM): reuse FROM's precompiled header (nothing without KORVA_PCH).
function(korva_use_pch target from)
  if(KORVA_PCH AND NOT target STREQUAL from)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()

# korva_test(NAME SOURCES... [DEPENDS libs...]): one GoogleTest binary registered with CTest.
function(korva_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE korva_test_main korva_test_support ${ARG_DEPENDS} GTest::gtest GTest::gmock
    korva_pch_deps Qt6::Test)
  korva_use_pch(${name} korva_test_pch)
  # Test code needs no full optimisation; the library under test keeps its own flags.
  target_compile_options(${name} PRIVATE -O1 -g1)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
