# quorvex_time_limit(VARIABLE SECONDS)
#
# Sets the variable to a time limit of SECONDS in the optimised build, grown by the slowness of
# this build.
function(quorvex_time_limit variable seconds)
  math(EXPR limit "${seconds} * ${QUORVEX_SLOWNESS}")
  set(${variable} ${limit} PARENT_SCOPE)
endfunction()

# quorvex_library(NAME [DEPENDS folder...] [LINK library...] [GENERATED file...])
#
# Makes the library quorvex_NAME from every source below the current folder but main.cpp, and the
# test program NAME_test from the matching folder of tests/.
function(quorvex_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LINK;GENERATED" ${ARGN})
  list(TRANSFORM ARG_DEPENDS PREPEND quorvex_)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources OR ARG_GENERATED)
    add_library(quorvex_${name} STATIC ${sources} ${ARG_GENERATED})
    target_link_libraries(quorvex_${name} PUBLIC ${ARG_DEPENDS} ${ARG_LINK})
    add_dependencies(products quorvex_${name})
  else()
    add_library(quorvex_${name} INTERFACE)
    target_link_libraries(quorvex_${name} INTERFACE ${ARG_DEPENDS} ${ARG_LINK})
  endif()

  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(tests)
    add_executable(${name}_test ${tests})
    target_link_libraries(${name}_test PRIVATE quorvex_${name} GTest::gtest_main)
    target_compile_definitions(${name}_test PRIVATE QUORVEX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                                    QUORVEX_BIN_DIR="${PROJECT_BINARY_DIR}/bin")
    set_target_properties(${name}_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                  ${PROJECT_BINARY_DIR}/tests)
    add_test(NAME ${name} COMMAND ${name}_test --gtest_brief=1)
    # Each test program has a home of its own, so that the settings of whoever runs the tests
    # change nothing in them.
    set(home ${PROJECT_BINARY_DIR}/tests/home/${name})
    file(MAKE_DIRECTORY ${home})
    quorvex_time_limit(limit 900)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${limit} ENVIRONMENT HOME=${home})
  endif()
endfunction()

# quorvex_program(NAME LIBRARY)
#
# Makes bin/NAME from the current folder's main.cpp and the library quorvex_LIBRARY.
function(quorvex_program name library)
  add_executable(${name} main.cpp)
  target_link_libraries(${name} PRIVATE quorvex_${library})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  add_dependencies(products ${name})
  if(TARGET ${library}_test)
    add_dependencies(${library}_test ${name})
  endif()
  install(TARGETS ${name})
endfunction()

# quorvex_grammar(NAME SOURCES_VARIABLE)
#
# Makes parse tables from NAME.grammar in the current folder and appends the two files to the
# variable, for GENERATED. The header is included as "<folder>/NAME_grammar.h".
function(quorvex_grammar name sources)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(stem ${PROJECT_BINARY_DIR}/generated/${folder}/${name}_grammar)
  set(generator ${PROJECT_SOURCE_DIR}/tools/make_parse_tables.py)
  set(grammar ${CMAKE_CURRENT_SOURCE_DIR}/${name}.grammar)
  add_custom_command(OUTPUT ${stem}.h ${stem}.cpp
                     COMMAND Python3::Interpreter ${generator} ${grammar} ${stem}
                     DEPENDS ${generator} ${grammar} VERBATIM)
  set(${sources} ${${sources}} ${stem}.h ${stem}.cpp PARENT_SCOPE)
endfunction()
