/*
 * Runs the shared workbench with the encoder's form and returns its exit status.
 */
#include "app/workbench.h"
#include "encoder/vesko_form.h"

// The encoder workbench.
int main(int argc, char** argv) {
  return bw::RunWorkbench<bw::frmVesko>(argc, argv, "encoder workbench (\"Vesko rev 5\")",
                                        "backprop.workbench.Encoder");
}
