#include "app/workbench.h"
#include "xor/main_form.h"

// The XOR workbench.
int main(int argc, char** argv) {
  return bw::RunWorkbench<bw::MainForm>(argc, argv, "XOR workbench (\"Basic Neural Network\")",
                                        "backprop.workbench.Xor");
}
