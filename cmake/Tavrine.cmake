# Shared build settings and helpers for every library, test and benchmark.

# ccache, set up so that a clone in another folder hits the same cache.
find_program(TAVRINE_CCACHE ccache)
if(TAVRINE_CCACHE)
  set(_launcher env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=true
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${TAVRINE_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()

# lld links much faster than bfd.
find_program(TAVRINE_LLD ld.lld)
if(TAVRINE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

add_compile_options(-Wall -Wextra)
if(TAVRINE_WERROR)
  add_compile_options(-Werror)
endif()
# Release builds skip debug info: it dominates link time on two cores.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")

if(TAVRINE_SANITIZE)
  add_compile_options(-fsanitize=${TAVRINE_SANITIZE} -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${TAVRINE_SANITIZE})
  if(TAVRINE_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()

# tavrine_test_code(target): code that only the tests run is compiled at -Og in
# optimised builds. The compiler's front end costs the same either way, but -O2's
# inlining of the tests' template-heavy bodies roughly doubles the rest, and the
# tests are half of what a build compiles. -Og (GCC's -O1 less the passes that
# cost it most) compiles a test unit 15-25% faster than -O1 and its code runs
# about as fast; -O0 would save no more and make the tests slower. The
# program's own code keeps -O2.
function(tavrine_test_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-Og>)
endfunction()

# tavrine_screen_code(target): screens, their adapters and forms and the
# factory's builders run once per screen or user action, not once per key or
# record, so they compile at -O1: a unit of theirs compiles 20-30% faster. The
# code that runs per key (docdb, keys, key list, importers, strings, filters,
# exporters) keeps -O2; the benches in bench/ measure it.
function(tavrine_screen_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O1>)
  set_property(TARGET ${target} PROPERTY TAVRINE_SCREEN_CODE ON)
endfunction()

# tavrine_add_library(name SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [NO_UNITY])
# A static library whose headers are included from the repository root,
# e.g. #include "platform/rx/Observable.h".
# Its sources are compiled eight at a time in one translation unit: the headers
# they share (most of a file's cost) are then read once a batch. Names in
# anonymous namespaces must therefore differ between the files of a library;
# NO_UNITY compiles the files one by one.
function(tavrine_add_library name)
  cmake_parse_arguments(A "NO_UNITY" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  if(NOT A_NO_UNITY)
    tavrine_unity_build(${name} 8)
  endif()
endfunction()

# tavrine_unity_build(target [batch]): compiles the target's sources as one
# translation unit (or one a batch of that many files), so that headers and
# template instances the files share are compiled once. Names in anonymous
# namespaces must then differ between its files.
function(tavrine_unity_build target)
  set(_batch 0)
  if(ARGC GREATER 1)
    set(_batch ${ARGV1})
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${_batch})
  # The files of a unity unit are included, so GCC takes them for headers and
  # warns about types in anonymous namespaces; in a .cpp that is intended.
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>)
endfunction()

# tavrine_add_tests(name SOURCES ... LIBS ... [LABELS ...] [QT] [TIMEOUT s] [NO_UNITY])
# One test executable of a library group; each test suite becomes a ctest test.
# Every test runs with a fresh TAVRINE_DATA_DIR (see testsupport) and offscreen Qt.
# QT gives the executable a QApplication (for widget tests).
# The sources of a test executable are compiled together (a unity build): they
# share the test framework's and the library's headers and most template
# instances, which would otherwise be compiled again for every file. Names in
# anonymous namespaces must therefore differ between the files of one
# executable; NO_UNITY compiles the files one by one.
function(tavrine_add_tests name)
  cmake_parse_arguments(A "QT;NO_UNITY" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(A_QT)
    set(_main tavrine_testmain_qt)
  else()
    set(_main tavrine_testmain)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} ${_main} GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  tavrine_test_code(${name})
  if(NOT A_NO_UNITY)
    tavrine_unity_build(${name})
  endif()
  tavrine_test_suites(${name} "${A_LABELS};${name}" ${A_TIMEOUT}
    "QT_QPA_PLATFORM=offscreen;TAVRINE_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# tavrine_test_suites(target labels timeout environment): one ctest test per test
# suite of the executable, named after the suite, which runs that suite's tests
# in one process (gtest prints each test's name and result, so a failing test
# shows by name in ctest's output). A process per test cost more in start-up
# (Qt, the loader, a data folder) than most tests take. The tests are listed
# when ctest starts, again only once the executable has changed; the timeout
# bounds a suite's run.
function(tavrine_test_suites target labels timeout environment)
  set(_exe ${CMAKE_BINARY_DIR}/tests/${target})
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(_include ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  file(WRITE ${_include}
    "include([==[${PROJECT_SOURCE_DIR}/cmake/TestSuites.cmake]==])\n"
    "if(EXISTS [==[${_exe}]==])\n"
    "  if(NOT EXISTS [==[${_out}]==] OR [==[${_exe}]==] IS_NEWER_THAN [==[${_out}]==]\n"
    "     OR EXISTS [==[${_out}.failed]==])\n"
    "    tavrine_list_test_suites(EXE [==[${_exe}]==] OUT [==[${_out}]==]\n"
    "      DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==] CMAKE [==[${CMAKE_COMMAND}]==]\n"
    "      ENVIRONMENT [==[${environment}]==])\n"
    "  endif()\n"
    "  include([==[${_out}]==])\n"
    "  if(_tavrine_list_failed)\n"
    "    add_test(${target}_NOT_LISTED [==[${_exe}]==] --gtest_list_tests)\n"
    "  endif()\n"
    "  tavrine_add_test_suites(EXE [==[${_exe}]==] NAME ${target} TIMEOUT ${timeout}\n"
    "    LABELS [==[${labels}]==] ENVIRONMENT [==[${environment}]==] SUITES \${_tavrine_suites})\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
endfunction()

# tavrine_add_bench(name SOURCES ... LIBS ...)
function(tavrine_add_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# Adds every immediate sub-folder of the current folder that has a CMakeLists.txt,
# so a new library is picked up without editing a shared file.
macro(tavrine_add_subfolders)
  file(GLOB _children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _children)
  foreach(_child ${_children})
    if(IS_DIRECTORY ${_child} AND EXISTS ${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endmacro()

# AUTOMOC's build step runs again only when a file it read last time changes,
# so a Q_OBJECT header that a glob adds to a target later would not be moc'd
# ("undefined vtable") until the step's stamp is removed. The configure, which
# runs again whenever a glob finds a new file, removes it for every AUTOMOC
# target whose sources have changed since the last configure.
function(tavrine_automoc_follows_sources)
  set(_dirs ${CMAKE_SOURCE_DIR})
  while(_dirs)
    list(POP_FRONT _dirs _dir)
    get_property(_subdirs DIRECTORY ${_dir} PROPERTY SUBDIRECTORIES)
    list(APPEND _dirs ${_subdirs})
    get_property(_targets DIRECTORY ${_dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_target ${_targets})
      get_target_property(_automoc ${_target} AUTOMOC)
      if(NOT _automoc)
        continue()
      endif()
      get_target_property(_sources ${_target} SOURCES)
      get_target_property(_binary_dir ${_target} BINARY_DIR)
      get_target_property(_autogen_dir ${_target} AUTOGEN_BUILD_DIR)
      if(NOT _autogen_dir)
        set(_autogen_dir ${_binary_dir}/${_target}_autogen)
      endif()
      list(JOIN _sources "\n" _listed)
      set(_list ${_binary_dir}/CMakeFiles/${_target}_automoc_sources.txt)
      set(_before "")
      if(EXISTS ${_list})
        file(READ ${_list} _before)
      endif()
      if(NOT _before STREQUAL _listed)
        file(WRITE ${_list} "${_listed}")
        file(REMOVE ${_autogen_dir}/timestamp)
      endif()
    endforeach()
  endwhile()
endfunction()
