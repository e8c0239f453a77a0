# Runs a tool and checks its exit status and output.
#   -DTOOL=<exe> -DARGS=<args separated by |> -DEXPECT_EXIT=<n>
#   [-DEXPECT_REGEX=<regex the standard output must match>] [-DEXPECT_FILE=<file the output must equal>]
#   [-DWORKDIR=<folder to run in>]
string(REPLACE "|" ";" args "${ARGS}")
if(NOT WORKDIR)
  set(WORKDIR ".")
endif()
execute_process(COMMAND ${TOOL} ${args} WORKING_DIRECTORY ${WORKDIR}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT rc EQUAL EXPECT_EXIT)
  message(FATAL_ERROR "exit status ${rc}, expected ${EXPECT_EXIT}")
endif()
if(DEFINED EXPECT_REGEX AND NOT out MATCHES "${EXPECT_REGEX}")
  message(FATAL_ERROR "output does not match: ${EXPECT_REGEX}")
endif()
if(DEFINED EXPECT_FILE)
  file(READ ${EXPECT_FILE} expected)
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "output differs from ${EXPECT_FILE}")
  endif()
endif()
