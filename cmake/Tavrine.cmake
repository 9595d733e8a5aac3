# Shared build settings and helpers for every library, test and benchmark.

# ccache, set up so that a clone in another folder hits the same cache.
# ccache keeps its check that no header changed while a compile ran: without
# it, a header edited (or rewritten by a checkout) during a build stored the
# old compile, a precompiled header among them, under the new text, and every
# folder then got that stale result.
find_program(TAVRINE_CCACHE ccache)
if(TAVRINE_CCACHE)
  set(_launcher env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=true
      CCACHE_SLOPPINESS=pch_defines,time_macros
      ${TAVRINE_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()

# lld links much faster than bfd. On one thread: the build runs its links
# beside compiles on every core anyway, and lld's threads cost a test
# program's link about a third more CPU (0.9 s against 1.2 s) for the same wall time.
find_program(TAVRINE_LLD ld.lld)
if(TAVRINE_LLD)
  add_link_options(-fuse-ld=lld LINKER:--threads=1)
endif()

add_compile_options(-Wall -Wextra)
# GCC collects its garbage each time its heap grows past 128 MB by as much again
# (its defaults on a machine this size); a large unit of ours grows to 1.5-2.5
# GB, and each collection walks all of it. Collecting from 1 GB on, and then
# only past five times as much, takes 10% less CPU on the large units (the
# factory's tests 53.9 s against 48.4, the keys 73.2 against 66.2, the order
# wizard 38.5 against 34.5) for 15-20% more memory (2.5 GB at most); a small
# unit is unchanged.
add_compile_options("$<$<COMPILE_LANG_AND_ID:CXX,GNU>:--param=ggc-min-expand=400;--param=ggc-min-heapsize=1048576>")
# Every unit compiles with -pthread (most get it from their libraries anyway),
# so that one precompiled header serves them all: it defines _REENTRANT.
add_compile_options(-pthread)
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
# program's libraries compile at -O1 or -O2 (see tavrine_add_library).
function(tavrine_test_code target)
  set_property(TARGET ${target} PROPERTY TAVRINE_LEVEL "")
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-Og>)
  set_property(TARGET ${target} PROPERTY TAVRINE_TEST_CODE ON)
endfunction()

# tavrine_screen_code(target): screens, their adapters and forms, the factory's
# builders and the modules behind them (sign-in, users, members, organisations,
# orders, discussions, Git, payment, the start and project shells, the screens'
# base kit, settings, telemetry, stored files, the machine translation's
# requests, the backend's endpoints) run once per screen or user action, not once per key or record, so
# they compile at -Og: a unit of theirs compiles about 15% faster than at -O1
# and 35% faster than at -O2, and they are the largest share of the build. The start and the key
# list opened as the program does (bench/startup, bench/keylist's program
# bench) take the same time as with these at -O1. The rest of the program's
# libraries, the code that runs per key or record, compile at -O1 (see
# tavrine_add_library).
function(tavrine_screen_code target)
  set_property(TARGET ${target} PROPERTY TAVRINE_LEVEL "")
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-Og>)
  set_property(TARGET ${target} PROPERTY TAVRINE_SCREEN_CODE ON)
endfunction()

# tavrine_hot_code(target): a library whose code the benches show slower at
# -O1 than at -O2 by more than their margins keeps -O2.
function(tavrine_hot_code target)
  set_property(TARGET ${target} PROPERTY TAVRINE_LEVEL -O2)
endfunction()

# tavrine_add_library(name SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [NO_UNITY])
# A static library whose headers are included from the repository root,
# e.g. #include "platform/rx/Observable.h".
# Its sources are compiled eight at a time in one translation unit: the headers
# they share (most of a file's cost) are then read once a batch. Names in
# anonymous namespaces must therefore differ between the files of a library;
# NO_UNITY compiles the files one by one.
# In optimised builds it compiles at -O1 unless tavrine_screen_code or
# tavrine_test_code (-Og) or tavrine_hot_code (-O2) says otherwise: a unit
# compiles 15-25% faster than at -O2 (the optimiser is two thirds of a heavy
# -O2 unit), and the code that runs per key or record but not on every one's
# hottest path (the key list, exporters, tasks, projects, the server) runs the
# benches in bench/ within their margins at -O1. The reactive library, the
# document database, the keys, the filters and the importers keep -O2.
function(tavrine_add_library name)
  cmake_parse_arguments(A "NO_UNITY" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  set_property(TARGET ${name} PROPERTY TAVRINE_LEVEL -O1)
  target_compile_options(${name} PRIVATE
    $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:$<TARGET_PROPERTY:TAVRINE_LEVEL>>)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  set_property(TARGET ${name} PROPERTY TAVRINE_PRECOMPILED ON)
  if(NOT A_NO_UNITY)
    tavrine_unity_build(${name} 8)
  endif()
endfunction()

# The build that checks that every file compiles alone (make thread-safety)
# turns it off.
option(TAVRINE_UNITY "Compile a target's sources in batches (unity build)" ON)

# tavrine_unity_build(target [batch]): compiles the target's sources as one
# translation unit (or one a batch of that many files), so that headers and
# template instances the files share are compiled once. Names in anonymous
# namespaces must then differ between its files.
function(tavrine_unity_build target)
  if(NOT TAVRINE_UNITY)
    return()
  endif()
  set(_batch 0)
  if(ARGC GREATER 1)
    set(_batch ${ARGV1})
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${_batch})
  # The files of a unity unit are included, so GCC takes them for headers and
  # warns about types in anonymous namespaces; in a .cpp that is intended.
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>)
endfunction()

# tavrine_add_tests(name SOURCES ... LIBS ... [LABELS ...] [QT] [TIMEOUT s] [NO_UNITY]
#                   [LOCKS Suite=lock[+lock]...])
# One test executable of a library group; each test suite becomes a ctest test.
# LOCKS: ctest runs no two suites that name the same lock at the same time (a
# name on the shared test session bus that only one process can own).
# Every test runs with a fresh TAVRINE_DATA_DIR (see testsupport) and offscreen Qt.
# QT gives the executable a QApplication (for widget tests).
# The sources of a test executable are compiled eight at a time (a unity build,
# batched as the libraries are): a batch shares the test framework's and the
# library's headers and most template instances, which would otherwise be
# compiled again for every file, and an edit of one test file recompiles its
# batch, not the whole executable. Measured from cold (no cache) on 15 cores:
# the test units took 6.2 CPU-minutes in one unit an executable and 8.1 in
# batches (the whole build 27.5 against 29.4, within 45), their largest unit
# 3.9 GB against 2.9; a one-line edit of a test of the 41-file export tests
# recompiled for 23.2 CPU-seconds and 2.4 GB, batched for 6.0 and 1.0. Names in
# anonymous namespaces must therefore differ between the files of one
# executable; NO_UNITY compiles the files one by one.
# The folders of one library group name the same executable: a later call adds
# its folder's sources and libraries to it. A test unit's headers and the
# instances it shares with its neighbours (shared pointers, functions, streams,
# the test framework's printers) are then compiled once for the group, not once
# a folder: four small screen test programs took 29.5 s of CPU apart and 15.6 s
# as one unit. Such calls must agree on QT, NO_UNITY and LABELS; the timeout is
# the largest asked for.
function(tavrine_add_tests name)
  cmake_parse_arguments(A "QT;NO_UNITY" "TIMEOUT" "SOURCES;LIBS;LABELS;LOCKS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  set(_sources "")
  foreach(_source ${A_SOURCES})
    cmake_path(ABSOLUTE_PATH _source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE _abs)
    list(APPEND _sources ${_abs})
  endforeach()
  set(_kind "QT=${A_QT};NO_UNITY=${A_NO_UNITY};LABELS=${A_LABELS}")
  # The executable may sit in another folder, where this folder's imported
  # libraries (pkg-config's) must be known too.
  foreach(_lib ${A_LIBS})
    if(TARGET ${_lib})
      get_target_property(_imported ${_lib} IMPORTED)
      get_target_property(_global ${_lib} IMPORTED_GLOBAL)
      get_target_property(_where ${_lib} SOURCE_DIR)
      if(_imported AND NOT _global AND _where STREQUAL CMAKE_CURRENT_SOURCE_DIR)
        set_property(TARGET ${_lib} PROPERTY IMPORTED_GLOBAL TRUE)
      endif()
    endif()
  endforeach()
  if(TARGET ${name})
    get_target_property(_was ${name} TAVRINE_TEST_KIND)
    if(NOT _was STREQUAL _kind)
      message(FATAL_ERROR "tavrine_add_tests(${name}) in ${CMAKE_CURRENT_SOURCE_DIR}: "
        "${_kind}, but the executable was declared with ${_was}")
    endif()
    get_target_property(_have ${name} SOURCES)
    list(REMOVE_ITEM _sources ${_have})
    target_sources(${name} PRIVATE ${_sources})
    target_link_libraries(${name} PRIVATE ${A_LIBS})
    get_target_property(_timeout ${name} TAVRINE_TEST_TIMEOUT)
    if(A_TIMEOUT GREATER _timeout)
      set_property(TARGET ${name} PROPERTY TAVRINE_TEST_TIMEOUT ${A_TIMEOUT})
    endif()
    set_property(TARGET ${name} APPEND PROPERTY TAVRINE_TEST_LOCKS ${A_LOCKS})
    _tavrine_write_test_suites(${name})
    return()
  endif()
  if(A_QT)
    set(_main tavrine_testmain_qt)
  else()
    set(_main tavrine_testmain)
  endif()
  add_executable(${name} ${_sources})
  target_link_libraries(${name} PRIVATE ${A_LIBS} ${_main} GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  tavrine_test_code(${name})
  set_property(TARGET ${name} PROPERTY TAVRINE_PRECOMPILED ON)
  if(NOT A_NO_UNITY)
    tavrine_unity_build(${name} 8)
  endif()
  set_target_properties(${name} PROPERTIES TAVRINE_TEST_KIND "${_kind}"
    TAVRINE_TEST_LABELS "${A_LABELS};${name}" TAVRINE_TEST_TIMEOUT ${A_TIMEOUT}
    TAVRINE_TEST_LOCKS "${A_LOCKS}")
  tavrine_test_suites(${name})
endfunction()

# tavrine_test_suites(target): one ctest test per test suite of the executable,
# named after the suite, which runs that suite's tests in one process (gtest
# prints each test's name and result, so a failing test shows by name in
# ctest's output). A process per test cost more in start-up (Qt, the loader, a
# data folder) than most tests take. The tests are listed when ctest starts,
# again only once the executable has changed; the timeout (TAVRINE_TEST_TIMEOUT)
# bounds a suite's run, and the labels and locks are the target's
# TAVRINE_TEST_LABELS and TAVRINE_TEST_LOCKS, with the folder of the suite's
# files as a label besides; TAVRINE_TEST_PREFIX, if set, goes before each name.
function(tavrine_test_suites target)
  set_property(TARGET ${target} PROPERTY TAVRINE_TEST_DIR ${CMAKE_CURRENT_BINARY_DIR})
  _tavrine_write_test_suites(${target})
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
    ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
endfunction()

# Writes the include file that ctest reads for target's suites (again when
# another folder adds tests to the executable).
function(_tavrine_write_test_suites target)
  get_target_property(_dir ${target} TAVRINE_TEST_DIR)
  get_target_property(_labels ${target} TAVRINE_TEST_LABELS)
  get_target_property(_timeout ${target} TAVRINE_TEST_TIMEOUT)
  get_target_property(_locks ${target} TAVRINE_TEST_LOCKS)
  if(NOT _locks)
    set(_locks "")
  endif()
  list(JOIN _locks "," _locks)
  get_target_property(_prefix ${target} TAVRINE_TEST_PREFIX)
  if(NOT _prefix)
    set(_prefix "")
  endif()
  set(environment "QT_QPA_PLATFORM=offscreen;TAVRINE_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  set(_exe ${CMAKE_BINARY_DIR}/tests/${target})
  set(_out ${_dir}/${target}_suites.cmake)
  file(WRITE ${_dir}/${target}_include.cmake
    "include([==[${PROJECT_SOURCE_DIR}/cmake/TestSuites.cmake]==])\n"
    "if(EXISTS [==[${_exe}]==])\n"
    "  if(NOT EXISTS [==[${_out}]==] OR [==[${_exe}]==] IS_NEWER_THAN [==[${_out}]==]\n"
    "     OR EXISTS [==[${_out}.failed]==])\n"
    "    tavrine_list_test_suites(EXE [==[${_exe}]==] OUT [==[${_out}]==]\n"
    "      DIR [==[${_dir}]==] CMAKE [==[${CMAKE_COMMAND}]==]\n"
    "      ROOT [==[${PROJECT_SOURCE_DIR}]==] BUILD [==[${CMAKE_BINARY_DIR}]==]\n"
    "      ENVIRONMENT [==[${environment}]==])\n"
    "  endif()\n"
    "  unset(_tavrine_suite_folders)\n"
    "  include([==[${_out}]==])\n"
    "  if(NOT DEFINED _tavrine_suite_folders)\n"
    "    # Listed before suites carried their folders.\n"
    "    tavrine_list_test_suites(EXE [==[${_exe}]==] OUT [==[${_out}]==]\n"
    "      DIR [==[${_dir}]==] CMAKE [==[${CMAKE_COMMAND}]==]\n"
    "      ROOT [==[${PROJECT_SOURCE_DIR}]==] BUILD [==[${CMAKE_BINARY_DIR}]==]\n"
    "      ENVIRONMENT [==[${environment}]==])\n"
    "    include([==[${_out}]==])\n"
    "  endif()\n"
    "  if(_tavrine_list_failed)\n"
    "    add_test(${target}_NOT_LISTED [==[${_exe}]==] --gtest_list_tests)\n"
    "  endif()\n"
    "  tavrine_add_test_suites(EXE [==[${_exe}]==] NAME ${target} TIMEOUT ${_timeout}\n"
    "    LABELS [==[${_labels}]==] ENVIRONMENT [==[${environment}]==] LOCKS [==[${_locks}]==]\n"
    "    PREFIX [==[${_prefix}]==] FOLDERS \"\${_tavrine_suite_folders}\" SUITES \${_tavrine_suites})\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
endfunction()

# tavrine_add_bench(name SOURCES ... LIBS ...)
function(tavrine_add_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
  # Every bench takes bench/Smoke.h, a bench without the program's libraries too.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  # A bench runs the program's optimised code and takes the program
  # libraries' precompiled header (see tavrine_precompiled_headers).
  set_property(TARGET ${name} PROPERTY TAVRINE_PRECOMPILED ON)
  set_property(TARGET ${name} PROPERTY TAVRINE_BENCH ON)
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

# The moc output of a unity-built AUTOMOC target is compiled inside one of the
# target's unity units instead of in a unit of its own: the headers it includes
# (adapters, screens, the reactive and Qt headers) are most of its cost, and the
# unity unit has read them already. A moc unit of a screen library took up to
# 45 s, nearly as long as the library's own unit. The target gets a small source
# that includes the generated mocs_compilation.cpp (relative to the build
# folder, so the text is the same in every clone), and that file itself is no
# longer compiled. Called once all targets are declared.
function(tavrine_mocs_in_unity)
  set(_dirs ${CMAKE_SOURCE_DIR})
  while(_dirs)
    list(POP_FRONT _dirs _dir)
    get_property(_subdirs DIRECTORY ${_dir} PROPERTY SUBDIRECTORIES)
    list(APPEND _dirs ${_subdirs})
    get_property(_targets DIRECTORY ${_dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_target ${_targets})
      get_target_property(_automoc ${_target} AUTOMOC)
      get_target_property(_unity ${_target} UNITY_BUILD)
      if(NOT _automoc OR NOT _unity)
        continue()
      endif()
      get_target_property(_binary_dir ${_target} BINARY_DIR)
      get_target_property(_autogen_dir ${_target} AUTOGEN_BUILD_DIR)
      if(NOT _autogen_dir)
        set(_autogen_dir ${_binary_dir}/${_target}_autogen)
      endif()
      file(RELATIVE_PATH _mocs ${_binary_dir} ${_autogen_dir}/mocs_compilation.cpp)
      set(_source ${_binary_dir}/${_target}_mocs.cpp)
      file(CONFIGURE OUTPUT ${_source} CONTENT "#include \"${_mocs}\"\n")
      # Sources that fill exactly one batch take the moc output into it, rather
      # than leave it a batch of its own.
      get_target_property(_batch ${_target} UNITY_BUILD_BATCH_SIZE)
      get_target_property(_sources ${_target} SOURCES)
      list(FILTER _sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
      list(LENGTH _sources _count)
      if(_batch GREATER 0 AND _count EQUAL _batch)
        math(EXPR _batch "${_batch} + 1")
        set_target_properties(${_target} PROPERTIES UNITY_BUILD_BATCH_SIZE ${_batch})
      endif()
      target_sources(${_target} PRIVATE ${_source})
      set_source_files_properties(${_source} TARGET_DIRECTORY ${_target} PROPERTIES SKIP_AUTOMOC ON)
      set_source_files_properties(${_autogen_dir}/mocs_compilation.cpp TARGET_DIRECTORY ${_target}
        PROPERTIES HEADER_FILE_ONLY ON)
    endforeach()
  endwhile()
endfunction()

# Precompiled headers: the standard library's, the reactive library's and Qt's
# headers that most units include are compiled once for each kind of unit
# (program library at -O2 or -O1, screen or test, with Qt Widgets or without), not again in each of
# the 400 units; a unit saves 1-2 s without Qt and about 6 s with it. GCC takes
# a precompiled header only from a compile with the same code-generation flags
# (-O level, -fPIC or -fPIE) and the same macros, so each kind has a target of
# its own whose flags its users share. A unit that takes one is optimised as
# the header was compiled, whatever its own -O says (GCC keeps the options in
# the header): an -O1 unit over the -O2 header compiled as slowly and emitted
# the same code as at -O2; -Winvalid-pch (an error under -Werror)
# says when a unit could not use it. Every unit sees the headers named here, so
# a missing #include of one of them shows only in builds without them (the
# fuzz build, -DTAVRINE_PCH=OFF).
option(TAVRINE_PCH "Precompile the common standard, reactive and Qt headers" ON)
set(TAVRINE_PCH_STD
  <algorithm> <any> <atomic> <chrono> <condition_variable> <cstdint> <deque>
  <functional> <map> <memory> <mutex> <optional> <set> <string> <string_view>
  <thread> <unordered_map> <unordered_set> <utility> <variant> <vector>
  # Quoted, not absolute: the header's text, and so ccache's key, is then the
  # same in every clone.
  [["platform/rx/Observable.h"]] [["platform/rx/Single.h"]]
  [["platform/rx/Completable.h"]] [["platform/rx/Maybe.h"]]
  [["platform/rx/BehaviorRelay.h"]] [["platform/rx/PublishRelay.h"]]
  [["platform/rx/PublishSubject.h"]] [["platform/rx/ReplaySubject.h"]]
  [["platform/rx/DisposeBag.h"]] [["platform/rx/CompositeDisposable.h"]]
  [["platform/rx/SerialDisposable.h"]] [["platform/rx/ops/Scheduling.h"]]
  [["platform/rx/ops/Transform.h"]] [["platform/rx/ops/FlatMap.h"]]
  [["platform/rx/ops/Combine.h"]])
set(TAVRINE_PCH_QT
  <QtCore/QObject> <QtCore/QPointer> <QtCore/QVariant> <QtCore/QString>
  <QtCore/QStringList> <QtCore/QTimer> <QtCore/QDebug> <QtCore/QFile> <QtCore/QDir>
  <QtGui/QColor> <QtGui/QFont> <QtGui/QImage> <QtGui/QPixmap> <QtGui/QPainterPath>
  <QtGui/QTextLayout> <QtWidgets/QWidget> <QtWidgets/QLabel> <QtWidgets/QPushButton>
  <QtWidgets/QToolButton> <QtWidgets/QLineEdit> <QtWidgets/QTextEdit>
  <QtWidgets/QMainWindow> <QtWidgets/QScrollArea> <QtWidgets/QVBoxLayout>
  <QtWidgets/QHBoxLayout> <QtWidgets/QApplication> <QtWidgets/QCheckBox>)
set(TAVRINE_PCH_TEST <gtest/gtest.h>)
# Not among them: nlohmann/json.hpp, included by a third of the units. GCC
# instantiates the templates its inline code needs in every unit that loads the
# header, about 0.5 s each, while a unit that includes it saves only 0.45 s.
# Nor QtTest: its 41 test units would save 15 s in all, the other 22 Qt test
# units lose 4 s.


# _tavrine_reaches(target pattern out): whether a library whose name matches
# pattern passes its usage requirements (macros, flags) to target's compile.
function(_tavrine_reaches target pattern out)
  get_target_property(_todo ${target} LINK_LIBRARIES)
  set(_seen "")
  set(_found OFF)
  while(_todo)
    list(POP_FRONT _todo _lib)
    if(NOT TARGET "${_lib}" OR "${_lib}" IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen "${_lib}")
    if(_lib MATCHES "${pattern}")
      set(_found ON)
      break()
    endif()
    get_target_property(_next ${_lib} INTERFACE_LINK_LIBRARIES)
    if(_next)
      list(APPEND _todo ${_next})
    endif()
  endwhile()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

# The target that compiles one kind's header; its users take it with REUSE_FROM.
function(_tavrine_pch_target name kind qt)
  set(_source ${CMAKE_BINARY_DIR}/generated/${name}.cpp)
  if(kind STREQUAL "test")
    file(CONFIGURE OUTPUT ${_source} CONTENT "int main() { return 0; }\n")
    add_executable(${name} ${_source})
    target_link_libraries(${name} PRIVATE GTest::gtest)
    tavrine_test_code(${name})
    set(_headers ${TAVRINE_PCH_STD} ${TAVRINE_PCH_TEST})
  else()
    file(CONFIGURE OUTPUT ${_source} CONTENT "\n")
    add_library(${name} OBJECT ${_source})
    if(kind STREQUAL "screen")
      tavrine_screen_code(${name})
    elseif(kind STREQUAL "lib_o1")
      target_compile_options(${name} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O1>)
    endif()
    set(_headers ${TAVRINE_PCH_STD})
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE Threads::Threads)
  if(qt)
    target_link_libraries(${name} PRIVATE Qt6::Widgets)
    list(APPEND _headers ${TAVRINE_PCH_QT})
  endif()
  target_precompile_headers(${name} PRIVATE ${_headers})
  _tavrine_pch_flags(${name})
endfunction()

# ccache must find the header's use in the preprocessed text, not its text.
# GCC before 13 does not keep a header's `#pragma GCC diagnostic` in its
# precompiled form, so the false positives that libstdc++ and Qt silence in
# their inline code (std::string's copies above all) come back as warnings.
function(_tavrine_pch_flags target)
  if(TAVRINE_CCACHE)
    target_compile_options(${target} PRIVATE -fpch-preprocess)
  endif()
  if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE
      -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
  endif()
endfunction()

# Gives every library, test and bench executable made by tavrine_add_library,
# tavrine_add_tests and tavrine_add_bench the precompiled header of its kind;
# called once all targets and their links are declared.
function(tavrine_precompiled_headers)
  if(NOT TAVRINE_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  set(_dirs ${CMAKE_SOURCE_DIR})
  set(_made "")
  while(_dirs)
    list(POP_FRONT _dirs _dir)
    get_property(_subdirs DIRECTORY ${_dir} PROPERTY SUBDIRECTORIES)
    list(APPEND _dirs ${_subdirs})
    get_property(_targets DIRECTORY ${_dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_target ${_targets})
      get_target_property(_wanted ${_target} TAVRINE_PRECOMPILED)
      if(NOT _wanted)
        continue()
      endif()
      # The headers are C++: a library with C files (generated records) goes
      # without them.
      get_target_property(_sources ${_target} SOURCES)
      list(FILTER _sources INCLUDE REGEX "\\.c$")
      if(_sources)
        continue()
      endif()
      get_target_property(_type ${_target} TYPE)
      get_target_property(_test ${_target} TAVRINE_TEST_CODE)
      get_target_property(_screen ${_target} TAVRINE_SCREEN_CODE)
      get_target_property(_bench ${_target} TAVRINE_BENCH)
      if(_type STREQUAL "EXECUTABLE" AND _test)
        set(_kind test)
      elseif(_type STREQUAL "EXECUTABLE" AND _bench)
        # Compiled as the -O2 libraries are (-fPIC, which a PIE links as
        # well), so that they share one header rather than build one more.
        set(_kind lib)
        target_compile_options(${_target} PRIVATE -fPIC)
      elseif(_type STREQUAL "STATIC_LIBRARY" AND _screen)
        set(_kind screen)
      elseif(_type STREQUAL "STATIC_LIBRARY" AND NOT _test)
        get_target_property(_level ${_target} TAVRINE_LEVEL)
        if(_level STREQUAL "-O1")
          set(_kind lib_o1)
        else()
          set(_kind lib)
        endif()
      else()
        continue()
      endif()
      _tavrine_reaches(${_target} "^Qt6?::Widgets$" _qt)
      set(_pch tavrine_pch_${_kind})
      if(_qt)
        string(APPEND _pch _qt)
      endif()
      if(NOT _pch IN_LIST _made)
        _tavrine_pch_target(${_pch} ${_kind} ${_qt})
        list(APPEND _made ${_pch})
      endif()
      target_precompile_headers(${_target} REUSE_FROM ${_pch})
      _tavrine_pch_flags(${_target})
    endforeach()
  endwhile()
endfunction()
