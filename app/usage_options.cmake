# Shared by the command-line tests: the options a program's usage lists, and the check that its
# manual page has an entry for each.

# listed_options(OUT EXE): the options `EXE --help` lists, one per line that starts with two blanks
# and a dash, each with the name of the value it takes ("--seed N", "--help").
function(listed_options out exe)
  execute_process(COMMAND ${exe} --help OUTPUT_VARIABLE usage TIMEOUT 20)
  string(REGEX MATCHALL "\n  -[-a-z]*( [A-Z]+)?" listed "${usage}")
  list(LENGTH listed count)
  if(count LESS 4)
    message(FATAL_ERROR "${exe} --help lists only ${count} options:\n${usage}")
  endif()
  list(TRANSFORM listed STRIP)
  set(${out} "${listed}" PARENT_SCOPE)
endfunction()

# expect_in_manual(MANUAL OPTIONS...): the manual page's source MANUAL gives each option an entry of
# its own: the option in the line after a .TP (the source writes each - as \-), not only a mention
# in the text.
function(expect_in_manual manual)
  get_filename_component(page ${manual} NAME)
  file(READ ${manual} text)
  foreach(option IN LISTS ARGN)
    string(REGEX REPLACE "^(-[-a-z]*).*" "\\1" flag "${option}")
    string(REPLACE "-" "\\\\-" written "${flag}")
    # The flag ends there: a blank, a quote, a comma, a font change or the line's end follows.
    if(NOT text MATCHES "\n\\.TP\n[^\n]*${written}([ \",\n]|\\\\f)")
      message(FATAL_ERROR "--help lists ${flag}, which has no entry in the manual page ${page}")
    endif()
  endforeach()
endfunction()
