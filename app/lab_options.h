#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mlp/model.h"
#include "mlp/problems.h"

namespace bw {

// What the command line of the Network Lab asks for. Defaults are the playground's: the circle, 500
// points, half of them for training, inputs x1 and x2, two hidden layers of 4 and 2 tanh neurons,
// learning rate 0.03, batches of 10, plain SGD.
struct LabOptions {
  bool help = false;     // --help or -h
  bool version = false;  // --version
  bool quiet = false;    // --quiet: report the last epoch only

  mlp::Problem problem = mlp::Problem::kCircle;  // --problem NAME
  int points = 500;                              // --points N, 10 to 1,000,000
  double noise = 0;                              // --noise PERCENT, 0 to 50
  int train_share = 50;                          // --train-share PERCENT, 10 to 100
  mlp::Features features = mlp::kX1 | mlp::kX2;  // --features LIST

  std::vector<int> layers = {4, 2};                     // --layers LIST: hidden widths; empty for "0"
  mlp::Activation activation = mlp::Activation::kTanh;  // --activation NAME: of every hidden layer
  std::optional<mlp::Activation> output;                // --output NAME; else by the problem and loss
  std::optional<mlp::Loss> loss;                        // --loss NAME; else by the output
  mlp::Regularization regularization = mlp::Regularization::kNone;  // --regularization NAME
  float reg_rate = 0.001f;                                          // --reg-rate R
  float rate = 0.03f;                                               // --rate R
  std::int64_t batch = 10;                                          // --batch N|all (all: the largest number)
  mlp::Optimizer optimizer = mlp::Optimizer::kSgd;                  // --optimizer NAME
  std::optional<std::int64_t> epochs;                               // --epochs N: train without a window
  std::uint64_t seed = 1;                                           // --seed N

  std::string open_net;             // --open-net F: start from this FANN network
  std::string save_net;             // --save-net F: write the trained network there
  std::string save_data;            // --save-data F: write the points there as CSV
  std::string data;                 // --data F: train on this CSV file instead of a problem
  std::string target;               // --target COLUMN: the column of --data the network learns
  std::vector<std::string> inputs;  // --inputs LIST: the columns of --data it learns from; empty for all
  std::string file;                 // FILE: a session to open in the window; empty for none

  std::vector<std::string> given;  // the options given, by name ("--layers"), for the checks across them
  std::string error;  // not empty when the command line cannot be used: one line naming the fault

  [[nodiscard]] bool Given(const std::string& name) const;
};

// Reads the arguments after the program's name: each option once, its value as the next argument or
// after '=' (--rate=0.1). The first fault ends the reading with an error naming the option and the
// value (shown as ShownText shows it). Names and ranges are those of LabUsageText.
[[nodiscard]] LabOptions ParseLabOptions(const std::vector<std::string>& args);

// The usage text of the program `name`.
[[nodiscard]] std::string LabUsageText(const std::string& name);

// How often a run of `epochs` epochs reports: every max(1, epochs / 10) epochs, and the last.
[[nodiscard]] std::int64_t ReportEvery(std::int64_t epochs);

}  // namespace bw
