# SPDX-License-Identifier: GPL-3.0-or-later
# Configures the fuzz build as the README says and checks which targets it holds.
file(REMOVE_RECURSE ${BINARY})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G Ninja -DQUILLAN_FUZZ=ON
                        -DCMAKE_CXX_COMPILER=${COMPILER}
                RESULT_VARIABLE configured OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT configured EQUAL 0)
    message(FATAL_ERROR "the fuzz configuration fails: ${errors}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target help OUTPUT_VARIABLE targets)
if(NOT targets MATCHES "(^|\n)fuzz_directives: " OR NOT targets MATCHES "(^|\n)fuzz_bulkload: ")
    message(FATAL_ERROR "the fuzz target is missing:\n${targets}")
endif()
foreach(program quillan Regedit quillan-help Pelnor tst_mainwindow)
    if(targets MATCHES "(^|\n)${program}: ")
        message(FATAL_ERROR "the fuzz configuration builds ${program}, which fuzzing does not need")
    endif()
endforeach()
file(REMOVE_RECURSE ${BINARY})
