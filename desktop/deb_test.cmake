# Builds the Debian package from the build tree, has Debian's checker read it, reads its control
# fields, unpacks it and runs its executables headless.
#   cmake -DBUILD=<build tree> -DWORK=<scratch folder> -DVERSION=<x.y.z> -P deb_test.cmake

include(${CMAKE_CURRENT_LIST_DIR}/test_steps.cmake)

file(REMOVE_RECURSE "${WORK}")
run(ignored cpack -G DEB --config ${BUILD}/CPackConfig.cmake -B ${WORK}/package)
run(arch dpkg --print-architecture)
string(STRIP "${arch}" arch)
set(deb "${WORK}/package/backprop-workbench_${VERSION}_${arch}.deb")
if(NOT EXISTS "${deb}")
  file(GLOB made "${WORK}/package/*.deb")
  message(FATAL_ERROR "no ${deb}; made: ${made}")
endif()

# lintian: no error and no warning. Its notes (I:, P:) are shown with a failure but do not fail it.
run(report lintian --info --pedantic ${deb})
if(report MATCHES "(^|\n)[EW]: ")
  message(FATAL_ERROR "lintian ${deb}:\n${report}")
endif()

run(fields dpkg-deb -f ${deb} Package Version Architecture Depends)
expect_match("${fields}" "Package: backprop-workbench\n" "control")
expect_match("${fields}" "Version: ${VERSION}\n" "control")
# Worked out from the executables: the C library and Qt's widgets at least.
expect_match("${fields}" "Depends: [^\n]*libc6 \\(>= [^\n]*libqt6widgets6 \\(>= " "control")

run(ignored dpkg -x ${deb} ${WORK}/root)
foreach(exe IN ITEMS xor-workbench encoder-workbench network-lab)
  run(version ${WORK}/root/usr/bin/${exe} --version)
  expect_match("${version}" "^${exe} ${VERSION}\n$" "unpacked ${exe} --version")
endforeach()
foreach(entry IN ITEMS "Xor;xor-workbench" "Encoder;encoder-workbench" "Lab;network-lab")
  list(GET entry 0 window)
  list(GET entry 1 exe)
  file(STRINGS "${WORK}/root/usr/share/applications/backprop.workbench.${window}.desktop" exec REGEX "^Exec=")
  if(NOT exec STREQUAL "Exec=/usr/bin/${exe} %f")
    message(FATAL_ERROR "packaged ${window} entry: '${exec}'")
  endif()
endforeach()
foreach(file IN ITEMS share/metainfo/backprop.workbench.Workbench.metainfo.xml
                      share/icons/hicolor/scalable/apps/backprop.workbench.Workbench.svg
                      share/icons/hicolor/48x48/apps/backprop.workbench.Workbench.png
                      share/doc/backprop-workbench/copyright
                      share/backprop-workbench/examples/iris.csv
                      share/mime/packages/backprop.workbench.Workbench.xml
                      share/icons/hicolor/scalable/mimetypes/application-x-backprop-workbench-xor.svg
                      share/icons/hicolor/scalable/mimetypes/application-x-backprop-workbench-lab.svg
                      share/doc/backprop-workbench/changelog.gz
                      share/man/man1/xor-workbench.1.gz
                      share/man/man1/encoder-workbench.1.gz
                      share/man/man1/network-lab.1.gz)
  if(NOT EXISTS "${WORK}/root/usr/${file}")
    message(FATAL_ERROR "the package lacks /usr/${file}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
