# Generates character_tables.inc from the build host's ICU when the project
# is configured. Cross builds cannot run a generator built by their own
# compiler, so it is built here with the host's C++ compiler.
function(hv_generate_character_tables target)
  set(source ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/generate_character_tables.cpp)
  set(backend ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../character_data_icu.cpp ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../unicode.cpp)
  set(output_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
  set(generator ${output_dir}/generate_character_tables)
  set(tables ${output_dir}/character_tables.inc)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source} ${backend})

  set(source_hash "")
  foreach(file ${source} ${backend})
    file(SHA256 ${file} file_hash)
    string(APPEND source_hash "${file_hash} ")
  endforeach()
  set(stamp ${output_dir}/generator.sha256)
  set(old_hash "")
  if(EXISTS ${stamp})
    file(READ ${stamp} old_hash)
  endif()
  if(NOT EXISTS ${tables} OR NOT old_hash STREQUAL source_hash)
    find_program(HV_HOST_CXX NAMES c++ g++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
    find_program(HV_HOST_PKG_CONFIG pkg-config REQUIRED NO_CMAKE_FIND_ROOT_PATH)
    execute_process(COMMAND ${HV_HOST_PKG_CONFIG} --cflags --libs icu-uc
      OUTPUT_VARIABLE icu_flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(icu_flags UNIX_COMMAND "${icu_flags}")
    file(MAKE_DIRECTORY ${output_dir})
    # With the ICU backend of the Unicode layer itself, so that the tables
    # hold that layer's answers.
    execute_process(COMMAND ${HV_HOST_CXX} -std=c++20 -O1 -I${PROJECT_SOURCE_DIR} ${source} ${backend}
        -o ${generator} ${icu_flags}
      COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${generator} OUTPUT_FILE ${tables} COMMAND_ERROR_IS_FATAL ANY)
    file(WRITE ${stamp} ${source_hash})
  endif()
  target_include_directories(${target} PRIVATE ${output_dir})
endfunction()
