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

# --explain ROW prints the first round's sample of that row, worked out, and needs no display.
expect(${CMAKE_COMMAND} "-E;env;--unset=DISPLAY;QT_QPA_PLATFORM=xcb;${XOR};--explain;2;--seed;7" 0
       "^One training sample of row 2 \\(inputs 0, 1, target 0.9\\), learning rate 4\n\n1. Weight decay\n")
expect(${XOR} "--seed;7;--explain;2" 0
       "\n   net = 0.4581503 \\+ \\(−0.08653305\\)·0 \\+ \\(−0.3949541\\)·1 = 0.06319615\n   h1 = 1 / \\(1 \\+ e\\^\\(−net\\)\\) = 1 / \\(1 \\+ e\\^\\(−0.06319615\\)\\) = 0.5157938\n")
expect(${XOR} "--explain;5" 2 "^xor-workbench: --explain takes a training row from 1 to 4, not '5'\n$")
expect(${XOR} "--explain;x" 2 "^xor-workbench: --explain takes a training row from 1 to 4, not 'x'\n$")
expect(${XOR} "--explain" 2 "^xor-workbench: --explain takes a training row from 1 to 4, not ''\n$")
expect(${ENCODER} "--explain;1" 2 "^encoder-workbench: --explain is an option of the XOR workbench only\n$")
# A file beside --explain would be ignored: refused, as the usage says, and the usage line names
# every option each program takes.
expect(${XOR} "--explain;1;run.bwxor" 2
       "^xor-workbench: --explain cannot be used with a session file: it works on the start table's network\nusage: ")
expect(${XOR} "--help" 0 "^usage: xor-workbench \\[--seed N\\] \\[--explain ROW\\] \\[--help\\] \\[--version\\] \\[--\\] \\[FILE\\]\n")
expect(${ENCODER} "--help" 0 "^usage: encoder-workbench \\[--seed N\\] \\[--help\\] \\[--version\\] \\[--\\] \\[FILE\\]\n")

# Every option the usage lists is taken: run alone (with 1 for a value it names), it exits with
# status 0 (--help, --version, --explain) or opens the window, which is still open after a few
# seconds; a refused option would exit with status 2 at once.
include(${CMAKE_CURRENT_LIST_DIR}/usage_options.cmake)
foreach(exe IN ITEMS ${XOR} ${ENCODER})
  listed_options(listed ${exe})
  foreach(option IN LISTS listed)
    string(REPLACE " " ";" args "${option}")
    list(TRANSFORM args REPLACE "^[A-Z]+$" "1")
    execute_process(COMMAND ${exe} ${args} RESULT_VARIABLE got OUTPUT_QUIET ERROR_VARIABLE err TIMEOUT 4)
    if(NOT (got STREQUAL "0" OR got MATCHES "timeout"))
      message(FATAL_ERROR "${exe} ${args}: listed by --help but refused (exit ${got}):\n${err}")
    endif()
  endforeach()
  # and the manual page describes it.
  get_filename_component(name ${exe} NAME)
  expect_in_manual(${MANUALS}/${name}.1.in ${listed})
endforeach()
