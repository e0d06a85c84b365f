# SPDX-License-Identifier: GPL-3.0-or-later
# Configures the tree with the options given (a list of -D settings) and fails with the
# configuration's own message when it does not configure.
file(REMOVE_RECURSE ${BINARY})
separate_arguments(options UNIX_COMMAND "${OPTIONS}")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G Ninja ${options}
                RESULT_VARIABLE configured OUTPUT_QUIET ERROR_VARIABLE errors)
file(REMOVE_RECURSE ${BINARY})
if(NOT configured EQUAL 0)
    message(FATAL_ERROR "${OPTIONS} does not configure: ${errors}")
endif()
