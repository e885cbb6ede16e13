# Runs network-lab without a display: its reports, exit statuses, one-line messages and files.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# expect(args status pattern): runs the program, checks its exit status and that its standard output
# and error together match the pattern; the output is left in `out`, the error in `err`.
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
  set(err "${stderr}" PARENT_SCOPE)
endfunction()

set(number "[0-9.E+-]+")
set(share "[0-9]+\\.[0-9][0-9]%")  # an accuracy
# A report of classes: the losses, then the accuracies.
set(accuracies "training accuracy ${share}  test accuracy ${share}")
set(line "epoch [0-9]+  training loss ${number}  test loss ${number}  ${accuracies}\n")

expect("--version" 0 "^network-lab ${VERSION}\n$")
expect("--help" 0 "^usage: network-lab --epochs N \\[options\\]\n.*every max\\(1, N/10\\) epochs.*--problem NAME")
# Every option the usage lists has its entry in the manual page.
include(${CMAKE_CURRENT_LIST_DIR}/usage_options.cmake)
listed_options(listed ${LAB})
expect_in_manual(${MANUALS}/network-lab.1.in ${listed})
# Without --epochs the window opens, on the options it can take; the others are refused first.
expect("--data;x.csv;--target;y" 2 "^network-lab: --data needs --epochs N: the window does not take it yet\n$")
expect("--points;50" 2
       "^network-lab: the window cannot take these options: The number of points must be 100 to 10000\\.\n$")
expect("--layers;4,65" 2 "^network-lab: the window cannot take these options: A hidden layer has 1 to 64 neurons\\.\n$")
expect("--bogus" 2 "^network-lab: unknown option '--bogus'\n$")
# A session file holds the settings and the run: no option beside it, and one file only.
expect("--epochs;5;run.bwlab" 2
       "^network-lab: --epochs cannot be used with a session file: the file holds the Lab's settings and run\n$")
expect("a.bwlab;b.bwlab" 2 "^network-lab: only one session file can be opened, not also 'b.bwlab'\n$")
expect("--epochs;5;--rate;0" 2 "^network-lab: --rate takes a number above 0, not '0'\n$")
expect("--epochs;5;--loss;cross-entropy;--output;tanh" 2
       "^network-lab: cross-entropy needs a logistic or softmax output, not tanh\n$")

# The issue's own example: a line every 50 epochs of 500, the same again from the same seed.
string(REPEAT "${line}" 8 eight)  # CMake's expressions have no {8}
expect("--problem;spiral;--layers;8,8;--activation;tanh;--epochs;500;--seed;3" 0
       "^epoch 50  training loss ${number}  test loss ${number}  ${accuracies}\n${eight}epoch 500  ")
set(first "${out}")
expect("--problem;spiral;--layers;8,8;--activation;tanh;--epochs;500;--seed;3" 0 "")
if(NOT out STREQUAL first)
  message(FATAL_ERROR "the same seed gave another run:\n${first}\n${out}")
endif()
expect("--problem;spiral;--layers;8,8;--epochs;500;--seed;4;--quiet" 0 "^epoch 500  training loss ${number}  test loss ${number}  ${accuracies}\n$")
if(out STREQUAL first)
  message(FATAL_ERROR "another seed gave the same run")
endif()
expect("--problem;gaussians;--epochs;3;--train-share;100;--optimizer;adam;--rate;0.01" 0
       "^epoch 1  (.*\n)?epoch 3  training loss ${number}  test loss -  training accuracy ${share}  test accuracy -\n$")
# Values have no accuracy.
expect("--problem;plane;--epochs;2" 0 "^epoch 1  training loss ${number}  test loss ${number}\nepoch 2  training loss ${number}  test loss ${number}\n$")

# Data out and back in; a network out and back in gives the loss it was saved with.
expect("--problem;xor;--noise;10;--points;200;--save-data;${WORK}/xor.csv" 0 "^$")
file(STRINGS ${WORK}/xor.csv rows)
list(LENGTH rows count)
list(GET rows 0 header)
if(NOT count EQUAL 201 OR NOT header STREQUAL "x1,x2,label")
  message(FATAL_ERROR "xor.csv: ${count} lines, header '${header}'")
endif()
expect("--data;${WORK}/xor.csv;--target;label;--layers;16;--loss;cross-entropy;--batch;32;--epochs;30;--quiet;--save-net;${WORK}/xor.net"
       0 "^epoch 30  training loss ${number}  test loss ${number}  ${accuracies}\nnetwork-lab: .*xor.net takes the raw values of x1, x2, in this order: their standardisation is folded into its first layer; its output is high for 1 and low for 0\n$")
expect("--problem;circle;--epochs;40;--quiet;--seed;9;--save-net;${WORK}/circle.net" 0 "")
string(REGEX MATCH "training loss ${number}" trained "${out}")
expect("--problem;circle;--epochs;0;--seed;9;--open-net;${WORK}/circle.net" 0 "^epoch 0  ${trained}  ")

# Own data: the examples end to end. Iris: three classes, softmax, the accuracy beside the loss; the
# same seed the same run.
set(iris "--data;${EXAMPLES}/iris.csv;--target;species;--layers;8;--rate;0.1;--epochs;50;--seed;2")
string(REPEAT "${line}" 9 nine)
expect("${iris}" 0 "^${nine}epoch 50  training loss ${number}  test loss ${number}  ${accuracies}\n$")
set(first "${out}")
expect("${iris}" 0 "")
if(NOT out STREQUAL first)
  message(FATAL_ERROR "the same seed gave another run on iris:\n${first}\n${out}")
endif()
# Fifty epochs tell the species apart: both accuracies at 90 % or more.
if(NOT first MATCHES "epoch 50  .*training accuracy (9[0-9]|100)\\.[0-9][0-9]%  test accuracy (9[0-9]|100)\\.[0-9][0-9]%\n$")
  message(FATAL_ERROR "iris is not learnt in 50 epochs:\n${first}")
endif()
expect("--data;${EXAMPLES}/iris.csv;--target;species;--inputs;petal_length, petal_width;--epochs;3;--seed;2" 0
       "^epoch 1  (.*\n)+epoch 3  training loss ${number}  test loss ${number}  ${accuracies}\n$")
# The pendulum: a value, no accuracy.
expect("--data;${EXAMPLES}/pendulum.csv;--target;period_s;--layers;8;--epochs;20;--quiet" 0
       "^epoch 20  training loss ${number}  test loss ${number}\n$")
# A network saved from a table takes raw values; opened again on the same table it gives the
# accuracies it was saved with, and its loss to single-precision rounding (the scaling is folded
# into the file and taken out again).
expect("${iris};--output;logistic;--quiet;--save-net;${WORK}/iris.net" 0
       "network-lab: .*iris.net takes the raw values of sepal_length, sepal_width, petal_length, petal_width, in this order: their standardisation is folded into its first layer; its outputs are the classes setosa, versicolor, virginica, in this order\n$")
string(REGEX MATCH "training loss (${number})  test loss ${number}  (${accuracies})" trained "${out}")
string(SUBSTRING "${CMAKE_MATCH_1}" 0 6 loss)
string(REPLACE "." "\\." loss "${loss}")
expect("--data;${EXAMPLES}/iris.csv;--target;species;--epochs;0;--seed;2;--open-net;${WORK}/iris.net" 0
       "^epoch 0  training loss ${loss}[0-9]*  test loss ${number}  ${CMAKE_MATCH_2}\n$")
# Notices go to standard error: rows left out, a decimal comma.
file(WRITE ${WORK}/gaps.csv "a;b;c\n1,5;2;x\n;3;y\n2,5;NA;x\n3,5;1;y\n4,5;0;x\n")
expect("--data;${WORK}/gaps.csv;--target;c;--epochs;1;--train-share;100" 0 "")
if(NOT err STREQUAL "network-lab: 2 rows with missing values left out.\nnetwork-lab: The numbers are written with a decimal comma (5,1 for 5.1) and were read so.\n"
   OR NOT out MATCHES "^epoch 1  training loss ${number}  test loss -  training accuracy ${share}  test accuracy -\n$")
  message(FATAL_ERROR "gaps.csv:\n${out}${err}")
endif()
# A choice the table cannot take: status 1 and the reason.
expect("--data;${EXAMPLES}/iris.csv;--target;petal;--epochs;1" 1
       "^network-lab: The table has no column \"petal\"; its columns are \"sepal_length\", \"sepal_width\", \"petal_length\", \"petal_width\", \"species\".\n$")
expect("--data;${EXAMPLES}/pendulum.csv;--target;period_s;--output;softmax;--epochs;1" 1
       "^network-lab: A softmax output needs classes, and the column \"period_s\" holds values.\n$")
file(READ ${WORK}/circle.net saved LIMIT 40)
if(NOT saved MATCHES "^FANN_FLO_2.1\nnum_layers=4\n")
  message(FATAL_ERROR "circle.net is not a FANN file of 4 layers:\n${saved}")
endif()
expect("--epochs;1;--features;x1,x2,x1x2;--open-net;${WORK}/circle.net" 1
       "^network-lab: .*circle.net holds a network of 2 inputs and 1 outputs; the data have 3 inputs and 1 targets\n$")
expect("--epochs;1;--activation;relu;--save-net;${WORK}/relu.net" 2
       "^network-lab: --save-net: hidden layer 1 uses relu, which FANN 2.2 does not have; a FANN file takes logistic, tanh and linear layers\n$")

# Files that cannot be read or written: status 1 with the reason, and no file made.
expect("--data;${WORK}/none.csv;--target;y;--epochs;1" 1 "^network-lab: Cannot open .*none.csv: there is no such file.\n$")
expect("--data;${WORK};--target;y;--epochs;1" 1 "^network-lab: Cannot open .*: it is a folder, not a file.\n$")
expect("--open-net;${WORK};--epochs;1" 1 "^network-lab: Cannot open .*: it is a folder, not a file.\n$")
# A named pipe is refused without waiting for a writer; a file above 1 GiB before it is read (a
# sparse one, taking no disk).
execute_process(COMMAND mkfifo ${WORK}/pipe.csv RESULT_VARIABLE made)
if(made STREQUAL "0")
  expect("--data;${WORK}/pipe.csv;--target;y;--epochs;1" 1
         "^network-lab: Cannot open .*pipe.csv: it is a named pipe \\(FIFO\\), not a regular file.\n$")
endif()
execute_process(COMMAND truncate -s 1073741825 ${WORK}/large.csv RESULT_VARIABLE made)
if(made STREQUAL "0")
  expect("--data;${WORK}/large.csv;--target;y;--epochs;1" 1
         "^network-lab: Cannot open .*large.csv: it is 1073741825 bytes, larger than the 1 GiB \\(1073741824 bytes\\) this program reads.\n$")
  file(REMOVE ${WORK}/large.csv)
endif()
file(WRITE ${WORK}/bad.csv "a,b\n1,2\n3,x\n")
expect("--data;${WORK}/bad.csv;--target;b;--epochs;1" 1
       "^network-lab: .*bad.csv, line 3, column 2 \\(\"b\"\\): \"x\" is not a number, in a column of numbers.\n$")
file(WRITE ${WORK}/huge.csv "a,b\n1,2\n1e39,0\n")
expect("--data;${WORK}/huge.csv;--target;b;--epochs;1" 1
       "^network-lab: .*huge.csv, line 3, column 1 \\(\"a\"\\): \"1e39\" is beyond the single-precision range \\(about ±3.4e38\\) that the Lab stores.\n$")
file(WRITE ${WORK}/bad.net "FANN_FLO_2.1\nnum_layers=3 junk\n")
expect("--open-net;${WORK}/bad.net;--epochs;1" 1 "^network-lab: cannot read .*bad.net: ")
expect("--epochs;2;--save-net;${WORK}/no-such-folder/out.net" 1 "^epoch 1  .*\nepoch 2  .*\nnetwork-lab: cannot write .*out.net: ")
if(EXISTS ${WORK}/no-such-folder)
  message(FATAL_ERROR "a failed save left something behind")
endif()

# Divergence: said, status 3, the last finite network reported and kept.
expect("--epochs;5;--rate;1e30;--activation;relu;--quiet" 3
       "^epoch 0  training loss ${number}  test loss ${number}  ${accuracies}\nnetwork-lab: training diverged in epoch 1")

if(EXISTS /dev/full)
  execute_process(COMMAND ${LAB} --epochs 2 RESULT_VARIABLE got OUTPUT_FILE /dev/full ERROR_VARIABLE err TIMEOUT 60)
  if(NOT got STREQUAL "1" OR NOT err MATCHES "^network-lab: could not write the report: No space left on device\n$")
    message(FATAL_ERROR "network-lab --epochs 2 >/dev/full: exit ${got}\n${err}")
  endif()
endif()
