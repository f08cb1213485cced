# `format` rewrites the C++ files of src/, tests/, bench/ and fuzz/ in the project's style
# (.clang-format); `format-check` changes nothing and fails on any file that drifts from it.
# scripts/test builds format-check before anything else. Both take the clang-format that
# scripts/lib/deps.sh installs (Debian 12's, version 14): another major version lays the same
# style out differently, so it would fail files that are in order.
set(TOCKBELL_CLANG_FORMAT_MAJOR 14)
find_program(TOCKBELL_CLANG_FORMAT NAMES clang-format-${TOCKBELL_CLANG_FORMAT_MAJOR} clang-format
             DOC "clang-format for the format and format-check targets")

file(GLOB_RECURSE TOCKBELL_FORMAT_FILES CONFIGURE_DEPENDS LIST_DIRECTORIES false
     ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h
     ${PROJECT_SOURCE_DIR}/tests/*.cpp ${PROJECT_SOURCE_DIR}/tests/*.h
     ${PROJECT_SOURCE_DIR}/bench/*.cpp ${PROJECT_SOURCE_DIR}/bench/*.h
     ${PROJECT_SOURCE_DIR}/fuzz/*.cpp ${PROJECT_SOURCE_DIR}/fuzz/*.h)
list(SORT TOCKBELL_FORMAT_FILES)

set(tockbell_format_problem "")
if(NOT TOCKBELL_CLANG_FORMAT)
  set(tockbell_format_problem "clang-format not found (Debian: apt-get install clang-format)")
else()
  execute_process(COMMAND ${TOCKBELL_CLANG_FORMAT} --version OUTPUT_VARIABLE tockbell_format_version
                  RESULT_VARIABLE tockbell_format_status ERROR_QUIET)
  string(REGEX REPLACE "\n.*" "" tockbell_format_version "${tockbell_format_version}")
  if(NOT tockbell_format_status EQUAL 0)
    set(tockbell_format_problem "${TOCKBELL_CLANG_FORMAT} cannot be run (${tockbell_format_status})")
  elseif(NOT tockbell_format_version MATCHES "version ${TOCKBELL_CLANG_FORMAT_MAJOR}\\.")
    set(tockbell_format_problem
        "${TOCKBELL_CLANG_FORMAT} is not clang-format ${TOCKBELL_CLANG_FORMAT_MAJOR} \
(${tockbell_format_version}); set TOCKBELL_CLANG_FORMAT to clang-format-${TOCKBELL_CLANG_FORMAT_MAJOR}")
  endif()
endif()

if(tockbell_format_problem)
  message(STATUS "format, format-check: ${tockbell_format_problem}")
  foreach(target format format-check)
    add_custom_target(${target}
                      COMMAND ${CMAKE_COMMAND} -E echo "${target}: ${tockbell_format_problem}"
                      COMMAND ${CMAKE_COMMAND} -E false VERBATIM)
  endforeach()
else()
  add_custom_target(format
                    COMMAND ${TOCKBELL_CLANG_FORMAT} --style=file -i ${TOCKBELL_FORMAT_FILES}
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} VERBATIM)
  add_custom_target(format-check
                    COMMAND ${TOCKBELL_CLANG_FORMAT} --style=file --dry-run -Werror
                            ${TOCKBELL_FORMAT_FILES}
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    COMMENT "Checking the C++ files against .clang-format" VERBATIM)
endif()
