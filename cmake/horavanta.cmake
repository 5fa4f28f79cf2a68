# One module is one folder: its .cpp files form a static library, its *_test.cpp
# files one GoogleTest binary, its *_bench.cpp files one benchmark binary, and
# each *_fuzz.cpp a libFuzzer target that links what the tests link.
# Sources include headers by their path from the repository root, of their
# own module and of the modules listed here (scripts/check-modules checks).
#
#
# Files named *_win32.cpp (and *_win32_test.cpp) build only for Windows;
# POSIX_SOURCES names the files of the folder that build everywhere else. So
# a module keeps one header with a source for each platform behind it.
#
# TEST_SERIAL runs the module's tests alone, for tests that type into real
# windows and miss keys when the machine is loaded.
#
#   hv_module(<target> [RECURSIVE] [TEST_SERIAL] [DEPS ...] [PRIVATE_DEPS ...] [TEST_DEPS ...]
#             [POSIX_SOURCES ...] [TEST_LABELS ...] [TEST_ENVIRONMENT ...])
function(hv_module name)
  cmake_parse_arguments(ARG "RECURSIVE;TEST_SERIAL" ""
    "DEPS;PRIVATE_DEPS;TEST_DEPS;POSIX_SOURCES;TEST_LABELS;TEST_ENVIRONMENT" ${ARGN})
  if(ARG_RECURSIVE)
    set(glob GLOB_RECURSE)
  else()
    set(glob GLOB)
  endif()
  # One line of the module manifest that scripts/check-modules reads: folder,
  # target, RECURSIVE or -, then the three dependency lists.
  set(record "${CMAKE_CURRENT_SOURCE_DIR}\t${name}\t-")
  if(ARG_RECURSIVE)
    set(record "${CMAKE_CURRENT_SOURCE_DIR}\t${name}\tRECURSIVE")
  endif()
  foreach(list DEPS PRIVATE_DEPS TEST_DEPS)
    string(JOIN " " joined ${ARG_${list}})
    string(APPEND record "\t${joined}")
  endforeach()
  file(${glob} all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(folder_sources ${all_sources})
  if(WIN32)
    foreach(posix_source ${ARG_POSIX_SOURCES})
      list(REMOVE_ITEM all_sources ${CMAKE_CURRENT_SOURCE_DIR}/${posix_source})
    endforeach()
  else()
    list(FILTER all_sources EXCLUDE REGEX "_win32(_test)?\\.cpp$")
  endif()
  # Last field: the sources this platform does not build, whose includes
  # the check leaves to the other platform's build folder.
  set(left_out)
  foreach(source ${folder_sources})
    if(NOT source IN_LIST all_sources)
      file(RELATIVE_PATH relative ${CMAKE_CURRENT_SOURCE_DIR} ${source})
      list(APPEND left_out ${relative})
    endif()
  endforeach()
  string(JOIN " " joined ${left_out})
  string(APPEND record "\t${joined}")
  set_property(GLOBAL APPEND PROPERTY HV_MODULE_RECORDS "${record}")
  set(sources ${all_sources})
  list(FILTER sources EXCLUDE REGEX "_(test|bench|fuzz)\\.cpp$")
  set(tests ${all_sources})
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")
  set(benches ${all_sources})
  list(FILTER benches INCLUDE REGEX "_bench\\.cpp$")

  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()

  if(tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_PRIVATE_DEPS} ${ARG_TEST_DEPS}
      GTest::gmock GTest::gtest GTest::gtest_main Threads::Threads)
    set(properties TIMEOUT 300)
    if(ARG_TEST_LABELS)
      list(APPEND properties LABELS "${ARG_TEST_LABELS}")
    endif()
    if(ARG_TEST_ENVIRONMENT)
      list(APPEND properties ENVIRONMENT "${ARG_TEST_ENVIRONMENT}")
    endif()
    if(ARG_TEST_SERIAL)
      list(APPEND properties RUN_SERIAL TRUE)
    endif()
    if(WIN32)
      # Under wine every process start costs a second or more: one run per
      # binary instead of one per test case.
      add_test(NAME ${name}_tests COMMAND ${name}_tests)
      set_tests_properties(${name}_tests PROPERTIES TIMEOUT 300 LABELS "${ARG_TEST_LABELS}"
        ENVIRONMENT "${ARG_TEST_ENVIRONMENT}")
    else()
      gtest_discover_tests(${name}_tests
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ${properties})
    endif()
  endif()

  # Each <stem>_fuzz.cpp is a libFuzzer target hv_<stem>_fuzz, built only
  # with clang++ and -DHORAVANTA_FUZZ=ON (scripts/fuzz does so).
  if(HORAVANTA_FUZZ)
    set(fuzzers ${all_sources})
    list(FILTER fuzzers INCLUDE REGEX "_fuzz\\.cpp$")
    foreach(fuzzer ${fuzzers})
      get_filename_component(stem ${fuzzer} NAME_WE)
      add_executable(hv_${stem} ${fuzzer})
      target_compile_options(hv_${stem} PRIVATE -fsanitize=fuzzer)
      target_link_libraries(hv_${stem} PRIVATE ${name} ${ARG_PRIVATE_DEPS} ${ARG_TEST_DEPS} -fsanitize=fuzzer)
    endforeach()
  endif()

  if(benches AND HORAVANTA_BENCHMARKS)
    add_executable(${name}_bench ${benches})
    target_link_libraries(${name}_bench PRIVATE ${name} ${ARG_PRIVATE_DEPS} ${ARG_TEST_DEPS}
      benchmark::benchmark benchmark::benchmark_main)
  endif()
endfunction()

# Adds every module folder below `root` (a folder holding a CMakeLists.txt).
# Parents never add their children, so nested modules stay independent.
function(hv_add_modules root)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${root}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(list_file ${lists})
    get_filename_component(dir ${list_file} DIRECTORY)
    file(RELATIVE_PATH module_path ${PROJECT_SOURCE_DIR} ${dir})
    if(WIN32 AND NOT module_path IN_LIST HV_WINDOWS_MODULES)
      continue()
    endif()
    add_subdirectory(${dir})
  endforeach()
endfunction()

# Writes modules.tsv in the build folder, the manifest of every hv_module of
# the tree, once all folders are read; scripts/check-modules compares it with
# the includes.
function(hv_write_module_manifest)
  get_property(records GLOBAL PROPERTY HV_MODULE_RECORDS)
  list(SORT records)
  string(JOIN "\n" content ${records})
  file(WRITE ${CMAKE_BINARY_DIR}/modules.tsv "${content}\n")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL hv_write_module_manifest)

# The include check's own tests, on small trees of their own.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME CheckModules.Fixtures COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/check_modules_test.py)
