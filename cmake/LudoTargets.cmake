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
    target_precompile_headers(${name} PRIVATE <nlohmann/json.hpp> <string> <vector> <functional>)
  endif()
  set(LUDO_SCOPE_${folder} ${scope} PARENT_SCOPE)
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
  # GoogleTest and nlohmann::json are most of every test file's compile time.
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp>)
  target_compile_definitions(${name} PRIVATE
    LUDO_SOURCE_DIR="${PROJECT_SOURCE_DIR}" LUDO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${ARG_LABEL} RUN_SERIAL ${serial}
    DISCOVERY_TIMEOUT 60)
endfunction()

# ludo_bench(<name> <sources...> DEPS targets...)
function(ludo_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()
