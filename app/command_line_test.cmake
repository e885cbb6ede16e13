# Runs both executables with good and bad command lines and checks the exit status and the text.
function(expect exe args status pattern)
  execute_process(COMMAND ${exe} ${args} RESULT_VARIABLE got OUTPUT_VARIABLE out ERROR_VARIABLE err
                  TIMEOUT 20)
  if(NOT got STREQUAL "${status}")
    message(FATAL_ERROR "${exe} ${args}: exit ${got}, expected ${status}\n${out}${err}")
  endif()
  if(NOT "${out}${err}" MATCHES "${pattern}")
    message(FATAL_ERROR "${exe} ${args}: output does not match '${pattern}':\n${out}${err}")
  endif()
endfunction()

foreach(exe IN ITEMS ${XOR} ${ENCODER})
  get_filename_component(name ${exe} NAME)
  expect(${exe} "--version" 0 "^${name} ${VERSION}\n$")
  expect(${exe} "--help" 0 "^usage: ${name} \\[--seed N\\]")
  expect(${exe} "--bogus" 2 "^${name}: unknown argument '--bogus'\nusage: ")
  expect(${exe} "--seed;x" 2 "not 'x'\nusage: ")
  expect(${exe} "--seed;-1" 2 "not '-1'\nusage: ")
  expect(${exe} "--seed;99999999999999999999" 2 "not '99999999999999999999'\nusage: ")
  expect(${exe} "--seed;1;session.file" 2 "--seed cannot be used with a session file")
  expect(${exe} "a.file;b.file" 2 "only one session file can be opened")
endforeach()

# Output that cannot be written is an error, not a success: status 1 with the reason on standard
# error, or 2 when the command line was wrong anyway.
function(expect_unwritable exe args status pattern)
  execute_process(COMMAND ${exe} ${args} RESULT_VARIABLE got OUTPUT_FILE /dev/full ERROR_VARIABLE err
                  TIMEOUT 20)
  if(NOT got STREQUAL "${status}" OR NOT "${err}" MATCHES "${pattern}")
    message(FATAL_ERROR "${exe} ${args} >/dev/full: exit ${got}, expected ${status}\n${err}")
  endif()
endfunction()

if(EXISTS /dev/full)
  foreach(exe IN ITEMS ${XOR} ${ENCODER})
    get_filename_component(name ${exe} NAME)
    expect_unwritable(${exe} "--version" 1 "^${name}: could not write the version: No space left on device\n$")
    expect_unwritable(${exe} "--help" 1 "^${name}: could not write the usage: No space left on device\n$")
    expect_unwritable(${exe} "--bogus" 2 "^${name}: unknown argument '--bogus'\nusage: ")
    execute_process(COMMAND ${exe} --bogus RESULT_VARIABLE got ERROR_FILE /dev/full TIMEOUT 20)
    if(NOT got STREQUAL "2")
      message(FATAL_ERROR "${exe} --bogus 2>/dev/full: exit ${got}, expected 2")
    endif()
  endforeach()
endif()

# An argument in an error is shown escaped, on one line.
string(ASCII 27 esc)
foreach(exe IN ITEMS ${XOR} ${ENCODER})
  expect(${exe} "--seed;${esc}[2J" 2 "not '\\\\e\\[2J'\nusage: ")
endforeach()
