# Small helpers so each folder's CMakeLists stays a few lines.

# korva_module(NAME SOURCES... [DEPENDS libs...]): a static, position-independent piece of
# the library, linked into libexpedicao.so and into the tests.
function(korva_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# korva_test(NAME SOURCES... [DEPENDS libs...]): one GoogleTest binary registered with CTest.
function(korva_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE korva_test_support ${ARG_DEPENDS} GTest::gtest GTest::gmock)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
