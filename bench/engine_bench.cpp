// The training step and the forward pass of the encoder's 32-10-5 network, and, when FANN is
// installed, FANN's incremental training of the same network as a yardstick.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/network.h"
#include "runtime/random.h"

#ifdef BW_HAVE_FANN
#include <fann.h>
#endif

namespace {

constexpr int kInputs = 32;
constexpr int kHidden = 10;
constexpr int kOutputs = 5;
constexpr int kPositions = 31;  // input 32 is never the hot one

// The encoder's one-hot patterns: input p + 1 is 1, the targets are the bits of p + 1, lowest first.
struct Pattern {
  std::vector<std::int32_t> inputs;
  std::vector<float> targets;
};

std::vector<Pattern> EncoderPatterns() {
  std::vector<Pattern> patterns;
  for (int p = 0; p < kPositions; ++p) {
    Pattern pattern{std::vector<std::int32_t>(kInputs, 0), std::vector<float>(kOutputs, 0.0f)};
    pattern.inputs[static_cast<std::size_t>(p)] = 1;
    for (int b = 0; b < kOutputs; ++b)
      pattern.targets[static_cast<std::size_t>(b)] = ((p + 1) >> b) & 1;
    patterns.push_back(pattern);
  }
  return patterns;
}

// Moves the engine from pattern p - 1 to pattern p: the old hot input off, the new one on, the five
// targets; FANN takes its patterns by pointer, so neither side pays for copying whole vectors.
void LoadPattern(bw::Network& net, const std::vector<Pattern>& patterns, int p) {
  const int previous = (p + kPositions - 1) % kPositions;
  net.SetInput(previous + 1, 0);
  net.SetInput(p + 1, 1);
  for (int b = 0; b < kOutputs; ++b)
    net.SetTarget(b + 1, patterns[static_cast<std::size_t>(p)].targets[static_cast<std::size_t>(b)]);
}

void TrainStep(benchmark::State& state) {
  bw::Random random(1);
  bw::Network net(random);
  net.DimensionNet(kInputs, kHidden, kOutputs);
  net.RandomizeNet();
  net.LearnRate = 1;
  const std::vector<Pattern> patterns = EncoderPatterns();
  int p = 0;
  for (auto _ : state) {
    LoadPattern(net, patterns, p);
    net.TrainStep();
    p = (p + 1) % kPositions;
  }
  benchmark::DoNotOptimize(net.OutputLayer[0].Weights[0]);
}
BENCHMARK(TrainStep);

void ForwardPass(benchmark::State& state) {
  bw::Random random(1);
  bw::Network net(random);
  net.DimensionNet(kInputs, kHidden, kOutputs);
  net.RandomizeNet();
  net.LearnRate = 1;
  const std::vector<Pattern> patterns = EncoderPatterns();
  int p = 0;
  for (auto _ : state) {
    LoadPattern(net, patterns, p);
    net.ForwardPass();
    benchmark::DoNotOptimize(net.OutputLayer[0].Output);
    p = (p + 1) % kPositions;
  }
}
BENCHMARK(ForwardPass);

#ifdef BW_HAVE_FANN
struct FannPatterns {
  std::vector<std::array<fann_type, kInputs>> inputs;
  std::vector<std::array<fann_type, kOutputs>> targets;
};

FannPatterns FannEncoderPatterns() {
  FannPatterns out;
  for (const Pattern& pattern : EncoderPatterns()) {
    std::array<fann_type, kInputs> in{};
    std::array<fann_type, kOutputs> target{};
    for (int j = 0; j < kInputs; ++j)
      in[static_cast<std::size_t>(j)] = pattern.inputs[static_cast<std::size_t>(j)];
    for (int b = 0; b < kOutputs; ++b)
      target[static_cast<std::size_t>(b)] = pattern.targets[static_cast<std::size_t>(b)];
    out.inputs.push_back(in);
    out.targets.push_back(target);
  }
  return out;
}

fann* MakeFann() {
  fann* ann = fann_create_standard(3, kInputs, kHidden, kOutputs);
  fann_set_activation_function_hidden(ann, FANN_SIGMOID);
  fann_set_activation_function_output(ann, FANN_SIGMOID);
  fann_set_training_algorithm(ann, FANN_TRAIN_INCREMENTAL);
  fann_set_learning_rate(ann, 1);
  fann_set_learning_momentum(ann, 0);
  fann_set_train_error_function(ann, FANN_ERRORFUNC_LINEAR);
  return ann;
}

void FannTrain(benchmark::State& state) {
  fann* ann = MakeFann();
  FannPatterns patterns = FannEncoderPatterns();
  std::size_t p = 0;
  for (auto _ : state) {
    fann_train(ann, patterns.inputs[p].data(), patterns.targets[p].data());
    p = (p + 1) % patterns.inputs.size();
  }
  fann_destroy(ann);
}
BENCHMARK(FannTrain);

void FannRun(benchmark::State& state) {
  fann* ann = MakeFann();
  FannPatterns patterns = FannEncoderPatterns();
  std::size_t p = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fann_run(ann, patterns.inputs[p].data()));
    p = (p + 1) % patterns.inputs.size();
  }
  fann_destroy(ann);
}
BENCHMARK(FannRun);
#endif

}  // namespace

BENCHMARK_MAIN();
