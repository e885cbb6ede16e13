# Run by CPack once the package's files are staged: strip leaves the compiler's .comment section and
# the .note section in the executables; a packaged program needs neither.
file(GLOB_RECURSE bw_programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(bw_program IN LISTS bw_programs)
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note "${bw_program}"
                  RESULT_VARIABLE bw_status)
  if(NOT bw_status EQUAL 0)
    message(FATAL_ERROR "strip failed on ${bw_program}")
  endif()
endforeach()
if(NOT bw_programs)
  message(FATAL_ERROR "no programs under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
