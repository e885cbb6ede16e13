# Installs the build tree into temporary prefixes (one plain, two whose paths a menu entry must
# quote) as ./run install does, and checks what a user gets: the file list, the menu entries and the
# AppStream file as their validators see them, the icon sizes, the installed executables and the
# README's pictures; then that ./run uninstall leaves each prefix as it found it.
#   cmake -DBUILD=<build tree> -DWORK=<scratch folder> -DVERSION=<x.y.z> -P install_test.cmake

include(${CMAKE_CURRENT_LIST_DIR}/test_steps.cmake)

set(install_script ${CMAKE_CURRENT_LIST_DIR}/../scripts/install.sh)
# With the menu's cache and the list of what was installed, which the install script adds.
set(expected_files
    bin/encoder-workbench
    bin/network-lab
    bin/xor-workbench
    share/applications/backprop.workbench.Encoder.desktop
    share/applications/backprop.workbench.Lab.desktop
    share/applications/backprop.workbench.Xor.desktop
    share/applications/mimeinfo.cache
    share/backprop-workbench/examples/README.md
    share/backprop-workbench/examples/iris.csv
    share/backprop-workbench/examples/pendulum.csv
    share/backprop-workbench/installed
    share/doc/backprop-workbench/README.md
    share/doc/backprop-workbench/changelog.gz
    share/doc/backprop-workbench/copyright
    share/doc/backprop-workbench/docs/code-map.png
    share/doc/backprop-workbench/docs/encoder-tooltip.png
    share/doc/backprop-workbench/docs/encoder-workbench.png
    share/doc/backprop-workbench/docs/explain-step.png
    share/doc/backprop-workbench/docs/learning-curves.png
    share/doc/backprop-workbench/docs/network-lab.png
    share/doc/backprop-workbench/docs/output-map.png
    share/doc/backprop-workbench/docs/xor-workbench.png
    share/icons/hicolor/128x128/apps/backprop.workbench.Workbench.png
    share/icons/hicolor/256x256/apps/backprop.workbench.Workbench.png
    share/icons/hicolor/48x48/apps/backprop.workbench.Workbench.png
    share/icons/hicolor/scalable/apps/backprop.workbench.Workbench.svg
    share/icons/hicolor/scalable/mimetypes/application-x-backprop-workbench-encoder.svg
    share/icons/hicolor/scalable/mimetypes/application-x-backprop-workbench-lab.svg
    share/icons/hicolor/scalable/mimetypes/application-x-backprop-workbench-xor.svg
    share/man/man1/encoder-workbench.1.gz
    share/man/man1/network-lab.1.gz
    share/man/man1/xor-workbench.1.gz
    share/metainfo/backprop.workbench.Workbench.metainfo.xml
    share/mime/packages/backprop.workbench.Workbench.xml)

# files_under(OUT DIR): every file and folder under DIR, relative and sorted.
function(files_under out dir)
  file(GLOB_RECURSE got LIST_DIRECTORIES true RELATIVE "${dir}" "${dir}/*")
  list(SORT got)
  set(${out} "${got}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK}")
# Folder name, what the prefix holds before ("nothing": not even the folder; "empty"; or another
# program's menu entry), then the Exec line the XOR entry must carry (with P the full prefix), and
# the others likewise with their programs: a plain path stands bare; a blank needs quotes; a percent
# sign needs no quotes but is doubled, as it would otherwise start a field code.
set(cases
    "plain|nothing|Exec=P/bin/xor-workbench %f"
    "with blank|empty|Exec=\"P/bin/xor-workbench\" %f"
    "100%|other entry|Exec=P/bin/xor-workbench %f")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 folder)
  list(GET case 1 before)
  list(GET case 2 exec_pattern)
  set(prefix "${WORK}/${folder}")
  if(before STREQUAL "empty")
    file(MAKE_DIRECTORY "${prefix}")
  elseif(before STREQUAL "other entry")
    file(WRITE "${prefix}/share/applications/other.desktop" "[Desktop Entry]\nType=Application\n")
  endif()
  files_under(found_before "${prefix}")
  run(ignored ${install_script} install ${BUILD} ${prefix})

  file(GLOB_RECURSE got RELATIVE "${prefix}" "${prefix}/*")
  list(REMOVE_ITEM got share/applications/other.desktop)
  # The MIME database's own files, made by update-mime-database from the description, vary with its
  # version: only the description is ours.
  set(ours ${got})
  list(FILTER ours INCLUDE REGEX "^share/mime/packages/")
  list(FILTER got EXCLUDE REGEX "^share/mime/")
  list(APPEND got ${ours})
  list(SORT got)
  if(NOT got STREQUAL expected_files)
    string(REPLACE ";" "\n  " got_lines "${got}")
    message(FATAL_ERROR "installed into ${prefix}:\n  ${got_lines}")
  endif()

  set(bin "${prefix}/bin")
  string(REPLACE "%" "%%" bin_in_entry "${bin}")
  string(REPLACE "P/bin" "${bin_in_entry}" xor_exec_line "${exec_pattern}")
  foreach(entry IN ITEMS "Xor;xor-workbench" "Encoder;encoder-workbench" "Lab;network-lab")
    list(GET entry 0 window)
    list(GET entry 1 exe)
    string(REPLACE "xor-workbench" "${exe}" exec_line "${xor_exec_line}")
    file(STRINGS "${prefix}/share/applications/backprop.workbench.${window}.desktop" exec REGEX "^Exec=")
    if(NOT exec STREQUAL exec_line)
      message(FATAL_ERROR "${window} entry in ${prefix}: '${exec}', expected '${exec_line}'")
    endif()
  endforeach()

  foreach(window IN ITEMS Xor Encoder Lab)
    set(entry "${prefix}/share/applications/backprop.workbench.${window}.desktop")
    run(report desktop-file-validate ${entry})
    # A hint too: two main categories would list the program twice in some menus.
    if(report MATCHES "error:|warning:|hint:")
      message(FATAL_ERROR "desktop-file-validate ${entry}:\n${report}")
    endif()
  endforeach()
  run(report appstreamcli validate --no-net
      "${prefix}/share/metainfo/backprop.workbench.Workbench.metainfo.xml")
  expect_match("${report}" "Validation was successful" "appstreamcli")

  foreach(exe IN ITEMS xor-workbench encoder-workbench network-lab)
    run(version "${bin}/${exe}" --version)
    expect_match("${version}" "^${exe} ${VERSION}\n$" "${bin}/${exe} --version")
  endforeach()

  # Every picture the installed README shows is installed beside it.
  set(doc "${prefix}/share/doc/backprop-workbench")
  file(STRINGS "${doc}/README.md" pictures REGEX "!\\[[^]]*\\]\\([^)]+\\)")
  if(NOT pictures)
    message(FATAL_ERROR "no pictures found in ${doc}/README.md")
  endif()
  foreach(line IN LISTS pictures)
    string(REGEX REPLACE ".*\\]\\(([^)]+)\\).*" "\\1" picture "${line}")
    if(NOT EXISTS "${doc}/${picture}")
      message(FATAL_ERROR "README.md shows ${picture}, not installed in ${doc}")
    endif()
  endforeach()

  # A second install over the first, then one uninstall: the prefix is as it was before.
  run(ignored ${install_script} install ${BUILD} ${prefix})
  run(ignored ${install_script} uninstall ${prefix})
  files_under(found_after "${prefix}")
  if(NOT found_after STREQUAL found_before)
    message(FATAL_ERROR "after uninstall, ${prefix} holds '${found_after}', before '${found_before}'")
  endif()
  if(before STREQUAL "nothing" AND EXISTS "${prefix}")
    message(FATAL_ERROR "uninstall left ${prefix}, which the install made")
  elseif(NOT before STREQUAL "nothing" AND NOT EXISTS "${prefix}")
    message(FATAL_ERROR "uninstall removed ${prefix}, which was there before")
  endif()
endforeach()

# What the menu and the software centre show, from a last install.
run(ignored ${install_script} install ${BUILD} ${WORK}/plain)
# The session types: the database built from the installed description maps each suffix to its
# type, and each menu entry declares the type it opens.
set(mime "${WORK}/plain/share/mime")
run(ignored update-mime-database "${mime}")
file(READ "${mime}/globs2" globs)
expect_match("${globs}" "application/x-backprop-workbench-xor:\\*\\.bwxor" "MIME globs")
expect_match("${globs}" "application/x-backprop-workbench-encoder:\\*\\.bwenc" "MIME globs")
expect_match("${globs}" "application/x-backprop-workbench-lab:\\*\\.bwlab" "MIME globs")
file(READ "${mime}/generic-icons" icons)
expect_match("${icons}" "application/x-backprop-workbench-xor:text-x-generic" "MIME icons")
expect_match("${icons}" "application/x-backprop-workbench-lab:text-x-generic" "MIME icons")

file(READ "${WORK}/plain/share/applications/backprop.workbench.Xor.desktop" xor_entry)
expect_match("${xor_entry}" "\nName=Backprop Workbench — XOR\n" "XOR entry")
expect_match("${xor_entry}" "\nCategories=Education;ComputerScience;\n" "XOR entry")
expect_match("${xor_entry}" "\nIcon=backprop.workbench.Workbench\n" "XOR entry")
expect_match("${xor_entry}" "\nMimeType=application/x-backprop-workbench-xor;\n" "XOR entry")
file(READ "${WORK}/plain/share/applications/backprop.workbench.Encoder.desktop" encoder_entry)
expect_match("${encoder_entry}" "\nName=Backprop Workbench — Encoder\n" "encoder entry")
expect_match("${encoder_entry}" "\nMimeType=application/x-backprop-workbench-encoder;\n" "encoder entry")
file(READ "${WORK}/plain/share/applications/backprop.workbench.Lab.desktop" lab_entry)
expect_match("${lab_entry}" "\nName=Backprop Workbench — Network Lab\n" "Lab entry")
expect_match("${lab_entry}" "\nCategories=Education;ComputerScience;\n" "Lab entry")
expect_match("${lab_entry}" "\nMimeType=application/x-backprop-workbench-lab;\n" "Lab entry")
file(READ "${WORK}/plain/share/metainfo/backprop.workbench.Workbench.metainfo.xml" metainfo)
expect_match("${metainfo}" "<project_license>MIT</project_license>" "metainfo")
expect_match("${metainfo}" "<launchable type=\"desktop-id\">backprop.workbench.Lab.desktop</launchable>" "metainfo")
expect_match("${metainfo}" "<binary>network-lab</binary>" "metainfo")
expect_match("${metainfo}" "<release version=\"${VERSION}\" date=\"[0-9]+-[0-9]+-[0-9]+\"/>" "metainfo")
file(READ "${WORK}/plain/share/doc/backprop-workbench/copyright" licence)
expect_match("${licence}" "^MIT License\n\nCopyright \\(c\\) 2026 Backprop Workbench developers\n" "copyright")

foreach(size IN ITEMS 48 128 256)
  run(kind file "${WORK}/plain/share/icons/hicolor/${size}x${size}/apps/backprop.workbench.Workbench.png")
  expect_match("${kind}" "PNG image data, ${size} x ${size}," "${size} pixel icon")
endforeach()
file(REMOVE_RECURSE "${WORK}")
