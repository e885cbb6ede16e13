# Installs the build tree into temporary prefixes (one plain, two whose paths a menu entry must
# quote) and checks what a user gets: the file list, the menu entries and the AppStream file as
# their validators see them, the icon sizes and the installed executables.
#   cmake -DBUILD=<build tree> -DWORK=<scratch folder> -DVERSION=<x.y.z> -P install_test.cmake

include(${CMAKE_CURRENT_LIST_DIR}/test_steps.cmake)

set(expected_files
    bin/encoder-workbench
    bin/xor-workbench
    share/applications/backprop.workbench.Encoder.desktop
    share/applications/backprop.workbench.Xor.desktop
    share/doc/backprop-workbench/README.md
    share/doc/backprop-workbench/copyright
    share/doc/backprop-workbench/screenshots/encoder-tooltip.png
    share/doc/backprop-workbench/screenshots/encoder-workbench.png
    share/doc/backprop-workbench/screenshots/explain-step.png
    share/doc/backprop-workbench/screenshots/xor-workbench.png
    share/icons/hicolor/128x128/apps/backprop.workbench.Workbench.png
    share/icons/hicolor/256x256/apps/backprop.workbench.Workbench.png
    share/icons/hicolor/48x48/apps/backprop.workbench.Workbench.png
    share/icons/hicolor/scalable/apps/backprop.workbench.Workbench.svg
    share/metainfo/backprop.workbench.Workbench.metainfo.xml)

file(REMOVE_RECURSE "${WORK}")
# Folder name, then the Exec line the XOR entry must carry (with P the full prefix): a plain path
# stands bare; a blank needs quotes; a percent sign needs no quotes but is doubled, as it would
# otherwise start a field code.
set(cases
    "plain|Exec=P/bin/xor-workbench"
    "with blank|Exec=\"P/bin/xor-workbench\""
    "100%|Exec=P/bin/xor-workbench")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 folder)
  list(GET case 1 exec_pattern)
  set(prefix "${WORK}/${folder}")
  run(ignored ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})

  file(GLOB_RECURSE got RELATIVE "${prefix}" "${prefix}/*")
  list(SORT got)
  if(NOT got STREQUAL expected_files)
    string(REPLACE ";" "\n  " got_lines "${got}")
    message(FATAL_ERROR "installed into ${prefix}:\n  ${got_lines}")
  endif()

  set(bin "${prefix}/bin")
  string(REPLACE "%" "%%" bin_in_entry "${bin}")
  string(REPLACE "P/bin" "${bin_in_entry}" exec_line "${exec_pattern}")
  file(STRINGS "${prefix}/share/applications/backprop.workbench.Xor.desktop" xor_exec REGEX "^Exec=")
  if(NOT xor_exec STREQUAL exec_line)
    message(FATAL_ERROR "XOR entry in ${prefix}: '${xor_exec}', expected '${exec_line}'")
  endif()
  string(REPLACE "xor-workbench" "encoder-workbench" exec_line "${exec_line}")
  file(STRINGS "${prefix}/share/applications/backprop.workbench.Encoder.desktop" encoder_exec REGEX "^Exec=")
  if(NOT encoder_exec STREQUAL exec_line)
    message(FATAL_ERROR "encoder entry in ${prefix}: '${encoder_exec}', expected '${exec_line}'")
  endif()

  foreach(window IN ITEMS Xor Encoder)
    set(entry "${prefix}/share/applications/backprop.workbench.${window}.desktop")
    run(report desktop-file-validate ${entry})
    if(report MATCHES "error:|warning:")
      message(FATAL_ERROR "desktop-file-validate ${entry}:\n${report}")
    endif()
  endforeach()
  run(report appstreamcli validate --no-net
      "${prefix}/share/metainfo/backprop.workbench.Workbench.metainfo.xml")
  expect_match("${report}" "Validation was successful" "appstreamcli")

  foreach(exe IN ITEMS xor-workbench encoder-workbench)
    run(version "${bin}/${exe}" --version)
    expect_match("${version}" "^${exe} ${VERSION}\n$" "${bin}/${exe} --version")
  endforeach()
endforeach()

# What the menu and the software centre show.
file(READ "${WORK}/plain/share/applications/backprop.workbench.Xor.desktop" xor_entry)
expect_match("${xor_entry}" "\nName=Backprop Workbench — XOR\n" "XOR entry")
expect_match("${xor_entry}" "\nCategories=Education;Science;\n" "XOR entry")
expect_match("${xor_entry}" "\nIcon=backprop.workbench.Workbench\n" "XOR entry")
file(READ "${WORK}/plain/share/applications/backprop.workbench.Encoder.desktop" encoder_entry)
expect_match("${encoder_entry}" "\nName=Backprop Workbench — Encoder\n" "encoder entry")
file(READ "${WORK}/plain/share/metainfo/backprop.workbench.Workbench.metainfo.xml" metainfo)
expect_match("${metainfo}" "<project_license>MIT</project_license>" "metainfo")
expect_match("${metainfo}" "<release version=\"${VERSION}\" date=\"[0-9]+-[0-9]+-[0-9]+\"/>" "metainfo")
file(READ "${WORK}/plain/share/doc/backprop-workbench/copyright" licence)
expect_match("${licence}" "^MIT License\n\nCopyright \\(c\\) 2026 Backprop Workbench developers\n" "copyright")

foreach(size IN ITEMS 48 128 256)
  run(kind file "${WORK}/plain/share/icons/hicolor/${size}x${size}/apps/backprop.workbench.Workbench.png")
  expect_match("${kind}" "PNG image data, ${size} x ${size}," "${size} pixel icon")
endforeach()
file(REMOVE_RECURSE "${WORK}")
