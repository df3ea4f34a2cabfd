include(GoogleTest)

# How many times longer than in a plain build a test's work may take here: the sanitizers slow
# the game's code down several times. Limits that tests derive from their work (frames to play,
# windows to open), and the CTest TIMEOUTs around them, are multiplied by it.
if(VANTORIX_SANITIZE)
  set(VX_TEST_SLOWDOWN 4)
else()
  set(VX_TEST_SLOWDOWN 1)
endif()

# vantorix_scaled_timeout(OUT SECONDS): SECONDS times the build's slowdown.
function(vantorix_scaled_timeout out seconds)
  math(EXPR scaled "${seconds} * ${VX_TEST_SLOWDOWN}")
  set(${out} ${scaled} PARENT_SCOPE)
endfunction()

# Adds every immediate subfolder of the current source folder that has a CMakeLists.txt.
function(vantorix_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# vantorix_add_test(NAME SOURCES ... LIBS ... [MAIN gtest|gui|gl] [TIMEOUT s] [NETNS])
#   MAIN gtest: plain GoogleTest main (default)
#   MAIN gui:   QApplication on Qt's offscreen platform unless QT_QPA_PLATFORM is set
#   MAIN gl:    QApplication on the X display (Xvfb in test runs) for OpenGL tests
#   NETNS:      every test case runs in a network namespace of its own (tests/netns_run.sh)
#   SERIAL:     its cases run alone (RUN_SERIAL): they measure pace
#   TIMEOUT is that of a plain build; it grows with the build's slowdown.
function(vantorix_add_test name)
  cmake_parse_arguments(T "NETNS;SERIAL" "MAIN;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_MAIN)
    set(T_MAIN gtest)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  vantorix_scaled_timeout(T_TIMEOUT ${T_TIMEOUT})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} vx_test_support GTest::gmock)
  if(T_MAIN STREQUAL "gtest")
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  elseif(T_MAIN STREQUAL "gui")
    target_link_libraries(${name} PRIVATE vx_test_main_gui)
  elseif(T_MAIN STREQUAL "gl")
    target_link_libraries(${name} PRIVATE vx_test_main_gl)
  else()
    message(FATAL_ERROR "unknown MAIN ${T_MAIN}")
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VX_PROGRAM_DIR})
  add_dependencies(${name} vx_data)
  if(T_NETNS)
    set_target_properties(${name} PROPERTIES
      CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tests/netns_run.sh)
  endif()
  # Discovery at test time: GL tests cannot even list themselves without the test display.
  # SERIAL: a test that measures pace runs with nothing else beside it.
  set(serial)
  if(T_SERIAL)
    set(serial RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS ${T_MAIN} ${serial})
endfunction()

# vantorix_add_fuzzer(NAME SOURCES ... LIBS ...): a libFuzzer target, built only with VANTORIX_FUZZ.
# Seeds are taken from tests/fuzz/corpus/NAME when that folder exists.
function(vantorix_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT VANTORIX_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
  add_dependencies(fuzzers ${name})
endfunction()

# vantorix_add_bench(NAME SOURCES ... LIBS ...)
function(vantorix_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
