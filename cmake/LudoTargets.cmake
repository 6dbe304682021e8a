# ludo_library(<folder> [DEPS targets...])
# Builds src/<folder>/**.cpp into the library ludo_<folder>. A folder with no sources yet becomes an
# interface library, so targets can depend on it before it is written. Sets LUDO_SCOPE_<folder> to
# the keyword (PUBLIC or INTERFACE) to use for further usage requirements on it.
function(ludo_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
  set(name ludo_${folder})
  if(sources)
    add_library(${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${PROJECT_SOURCE_DIR}/src)
  if(ARG_DEPS)
    target_link_libraries(${name} ${scope} ${ARG_DEPS})
  endif()
  if(sources AND ARG_DEPS MATCHES "nlohmann_json|ludo_net|ludo_appstate|ludo_board|ludo_round|ludo_lobby|ludo_scenes")
    ludo_shared_pch(${name} ludo_library_pch)
  endif()
  set(LUDO_SCOPE_${folder} ${scope} PARENT_SCOPE)
endfunction()

# ludo_shared_pch(<target> <owner>)
# Gives <target> the precompiled header that <owner> builds once, instead of one of its own. The
# owner is a one-file object library with the same compile flags; it is made on first use. GCC
# ignores a PCH built under other feature macros than the file's (with a -Winvalid-pch warning), so
# owner and users all get -pthread (it defines _REENTRANT; libsecret's flags bring it to some
# targets, not to others), and targets that see SDL's -D_XOPEN_SOURCE=600 build their own. That is
# decided from the target's links when this runs: a test folder that links ludo_frontend later
# should pass it in ludo_tests' DEPS instead.
set(LUDO_PCH_HEADERS <nlohmann/json.hpp> <string> <vector> <functional>)
set(LUDO_TEST_PCH_HEADERS <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp>)
function(ludo_shared_pch name owner)
  if(owner STREQUAL "ludo_test_pch")
    set(headers ${LUDO_TEST_PCH_HEADERS})
    set(owner_deps GTest::gtest GTest::gmock nlohmann_json::nlohmann_json)
  else()
    set(headers ${LUDO_PCH_HEADERS})
    set(owner_deps nlohmann_json::nlohmann_json)
  endif()
  get_target_property(deps ${name} LINK_LIBRARIES)
  if(deps MATCHES "SDL2|ludo_frontend")
    target_precompile_headers(${name} PRIVATE ${headers})
    return()
  endif()
  if(NOT TARGET ${owner})
    set(stub ${PROJECT_BINARY_DIR}/${owner}.cpp)
    if(NOT EXISTS ${stub})
      file(WRITE ${stub} "// Builds the shared precompiled header; nothing else.\n")
    endif()
    add_library(${owner} OBJECT ${stub})
    target_link_libraries(${owner} PRIVATE ${owner_deps})
    target_compile_options(${owner} PRIVATE -pthread)
    target_precompile_headers(${owner} PRIVATE ${headers})
    if(owner STREQUAL "ludo_test_pch")
      ludo_test_code_flags(${owner})
    endif()
  endif()
  target_compile_options(${name} PRIVATE -pthread)
  target_precompile_headers(${name} REUSE_FROM ${owner})
endfunction()

# ludo_test_code_flags(<target>)
# Test programs' own code is compiled with -O1: it is a third cheaper to build than at -O2, and the
# code under test keeps its libraries' flags. Debug builds keep -O0.
function(ludo_test_code_flags name)
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-O1>)
endfunction()

# ludo_test_program(<target> <folder>)
# What every GoogleTest program gets: the shared GoogleTest/JSON precompiled header, the test code
# flags and, with LUDO_UNITY_TESTS, unity batches: four test files to one translation unit, so the
# GoogleTest and JSON templates they share are instantiated and optimised once per batch instead of
# once per file (it takes about 40% off the tests' build). Files of a batch share one scope: their
# file-local helpers (anonymous namespace, static) need distinct names across the folder. Folders
# in LUDO_NO_UNITY_TESTS are compiled file by file. Also for test programs made outside ludo_tests.
function(ludo_test_program name folder)
  ludo_test_code_flags(${name})
  ludo_shared_pch(${name} ludo_test_pch)
  if(LUDO_UNITY_TESTS AND NOT folder IN_LIST LUDO_NO_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 4)
  endif()
endfunction()

# ludo_tests(<folder> [DEPS targets...] [LABEL label] [SERIAL])
# Builds tests/<folder>/*.cpp (not recursing into subfolders) into one GoogleTest program
# test_<folder>; every test in it carries the CTest label (default: the folder name). SERIAL runs
# each of its tests alone: they play real-time matches over loopback, whose turn timers a machine
# busy with the rest of the suite would make miss.
function(ludo_tests folder)
  cmake_parse_arguments(ARG "SERIAL" "LABEL" "DEPS" ${ARGN})
  set(serial FALSE)
  if(ARG_SERIAL)
    set(serial TRUE)
  endif()
  if(NOT ARG_LABEL)
    set(ARG_LABEL ${folder})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(name test_${folder})
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    LUDO_SOURCE_DIR="${PROJECT_SOURCE_DIR}" LUDO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # GoogleTest and nlohmann::json are most of every test file's compile time.
  ludo_test_program(${name} ${folder})
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${ARG_LABEL} RUN_SERIAL ${serial}
    DISCOVERY_TIMEOUT 60)
endfunction()

# ludo_bench(<name> <sources...> DEPS targets...)
function(ludo_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  # Built by `make bench` (the `benches` target), not by every build: tests never run them.
  add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  add_dependencies(benches ${name})
endfunction()
