# Runs network-lab without a display: its reports, exit statuses, one-line messages and files.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# expect(args status pattern): runs the program, checks its exit status and that its standard output
# and error together match the pattern; the output is left in `out`.
function(expect args status pattern)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY ${LAB} ${args}
                  RESULT_VARIABLE got OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr TIMEOUT 60)
  if(NOT got STREQUAL "${status}")
    message(FATAL_ERROR "network-lab ${args}: exit ${got}, expected ${status}\n${stdout}${stderr}")
  endif()
  if(NOT "${stdout}${stderr}" MATCHES "${pattern}")
    message(FATAL_ERROR "network-lab ${args}: output does not match '${pattern}':\n${stdout}${stderr}")
  endif()
  set(out "${stdout}" PARENT_SCOPE)
endfunction()

set(number "[0-9.E+-]+")
set(line "epoch [0-9]+  training loss ${number}  test loss ${number}\n")

expect("--version" 0 "^network-lab ${VERSION}\n$")
expect("--help" 0 "^usage: network-lab --epochs N \\[options\\]\n.*every max\\(1, N/10\\) epochs.*--problem NAME")
expect("" 2 "^network-lab: the Lab's window is not built yet: give --epochs N to train without it\n$")
expect("--bogus" 2 "^network-lab: unknown option '--bogus'\n$")
expect("--epochs;5;--rate;0" 2 "^network-lab: --rate takes a number above 0, not '0'\n$")
expect("--epochs;5;--loss;cross-entropy;--output;tanh" 2
       "^network-lab: cross-entropy needs a logistic or softmax output, not tanh\n$")

# The issue's own example: a line every 50 epochs of 500, the same again from the same seed.
string(REPEAT "${line}" 8 eight)  # CMake's expressions have no {8}
expect("--problem;spiral;--layers;8,8;--activation;tanh;--epochs;500;--seed;3" 0
       "^epoch 50  training loss ${number}  test loss ${number}\n${eight}epoch 500  ")
set(first "${out}")
expect("--problem;spiral;--layers;8,8;--activation;tanh;--epochs;500;--seed;3" 0 "")
if(NOT out STREQUAL first)
  message(FATAL_ERROR "the same seed gave another run:\n${first}\n${out}")
endif()
expect("--problem;spiral;--layers;8,8;--epochs;500;--seed;4;--quiet" 0 "^epoch 500  training loss ${number}  test loss ${number}\n$")
if(out STREQUAL first)
  message(FATAL_ERROR "another seed gave the same run")
endif()
expect("--problem;gaussians;--epochs;3;--train-share;100;--optimizer;adam;--rate;0.01" 0
       "^epoch 1  (.*\n)?epoch 3  training loss ${number}  test loss -\n$")

# Data out and back in; a network out and back in gives the loss it was saved with.
expect("--problem;xor;--noise;10;--points;200;--save-data;${WORK}/xor.csv" 0 "^$")
file(STRINGS ${WORK}/xor.csv rows)
list(LENGTH rows count)
list(GET rows 0 header)
if(NOT count EQUAL 201 OR NOT header STREQUAL "x1,x2,label")
  message(FATAL_ERROR "xor.csv: ${count} lines, header '${header}'")
endif()
expect("--data;${WORK}/xor.csv;--target;label;--layers;16;--loss;cross-entropy;--batch;32;--epochs;30;--quiet;--save-net;${WORK}/xor.net"
       0 "^epoch 30  training loss ${number}  test loss ${number}\n$")
expect("--problem;circle;--epochs;40;--quiet;--seed;9;--save-net;${WORK}/circle.net" 0 "")
string(REGEX MATCH "training loss ${number}" trained "${out}")
expect("--problem;circle;--epochs;0;--seed;9;--open-net;${WORK}/circle.net" 0 "^epoch 0  ${trained}  ")
file(READ ${WORK}/circle.net saved LIMIT 40)
if(NOT saved MATCHES "^FANN_FLO_2.1\nnum_layers=4\n")
  message(FATAL_ERROR "circle.net is not a FANN file of 4 layers:\n${saved}")
endif()
expect("--epochs;1;--features;x1,x2,x1x2;--open-net;${WORK}/circle.net" 1
       "^network-lab: .*circle.net holds a network of 2 inputs and 1 outputs; the data have 3 inputs and 1 targets\n$")
expect("--epochs;1;--activation;relu;--save-net;${WORK}/relu.net" 2
       "^network-lab: --save-net: hidden layer 1 uses relu, which FANN 2.2 does not have; a FANN file takes logistic, tanh and linear layers\n$")

# Files that cannot be read or written: status 1 with the reason, and no file made.
expect("--data;${WORK}/none.csv;--target;y;--epochs;1" 1 "^network-lab: cannot read .*none.csv: there is no such file\n$")
expect("--open-net;${WORK};--epochs;1" 1 "^network-lab: cannot read .*: it is not a regular file\n$")
file(WRITE ${WORK}/bad.csv "a,b\n1,2\n3,x\n")
expect("--data;${WORK}/bad.csv;--target;b;--epochs;1" 1 "^network-lab: cannot read .*bad.csv: line 3, column 'b': 'x' is not a number\n$")
expect("--data;${WORK}/bad.csv;--target;c;--epochs;1" 1 "^network-lab: cannot read .*bad.csv: line 3|has no column 'c'")
file(WRITE ${WORK}/huge.csv "a,b\n1,2\n1e39,0\n")
expect("--data;${WORK}/huge.csv;--target;b;--epochs;1" 1
       "^network-lab: cannot use .*huge.csv: row 2, column 'a': 1E\\+39 is beyond the single-precision range\n$")
file(WRITE ${WORK}/bad.net "FANN_FLO_2.1\nnum_layers=3 junk\n")
expect("--open-net;${WORK}/bad.net;--epochs;1" 1 "^network-lab: cannot read .*bad.net: ")
expect("--epochs;2;--save-net;${WORK}/no-such-folder/out.net" 1 "^epoch 1  .*\nepoch 2  .*\nnetwork-lab: cannot write .*out.net: ")
if(EXISTS ${WORK}/no-such-folder)
  message(FATAL_ERROR "a failed save left something behind")
endif()

# Divergence: said, status 3, the last finite network reported and kept.
expect("--epochs;5;--rate;1e30;--activation;relu;--quiet" 3
       "^epoch 0  training loss ${number}  test loss ${number}\nnetwork-lab: training diverged in epoch 1")

if(EXISTS /dev/full)
  execute_process(COMMAND ${LAB} --epochs 2 RESULT_VARIABLE got OUTPUT_FILE /dev/full ERROR_VARIABLE err TIMEOUT 60)
  if(NOT got STREQUAL "1" OR NOT err MATCHES "^network-lab: could not write the report: No space left on device\n$")
    message(FATAL_ERROR "network-lab --epochs 2 >/dev/full: exit ${got}\n${err}")
  endif()
endif()
