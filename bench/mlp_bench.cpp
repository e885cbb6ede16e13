// The Lab's engine: time per epoch on the four shapes of its yardstick table (tanh hidden layers, a
// linear output, squared error, plain SGD), with FANN's fann_train_epoch on the same data and shapes
// beside it, incremental and batch; each shape's arithmetic as a share of this core's peak
// single-precision FMA rate, measured by a kernel of its own; the playground's default as epochs per
// second; and the matrix products of one batch in our kernels against OpenBLAS and plain loops.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "mlp/batch.h"
#include "mlp/problems.h"
#include "mlp/reference.h"
#include "mlp/trainer.h"
#include "runtime/random.h"

#ifdef BW_HAVE_FANN
#include <fann.h>
#endif
#ifdef BW_HAVE_OPENBLAS
#include <cblas.h>
#endif

namespace {

using bw::mlp::Activation;

struct Yardstick {
  std::vector<int> widths;
  int points;
  int batch;
};
// The table's rows.
const Yardstick kShapes[] = {
    {{2, 8, 8, 1}, 500, 10},
    {{2, 50, 50, 1}, 3500, 10},
    {{784, 128, 10}, 6000, 64},
    {{784, 256, 256, 10}, 6000, 64},
};

std::string ShapeName(const std::vector<int>& widths) {
  std::string name;
  for (int w : widths)
    name += (name.empty() ? "" : "-") + std::to_string(w);
  return name;
}

// Floating-point operations of one sample's training step: the forward products, the weight
// gradients, and the deltas sent down to every layer but the input (2 per multiply-add).
double FlopsPerSample(const std::vector<int>& widths) {
  double flops = 0;
  for (std::size_t l = 1; l < widths.size(); ++l)
    flops += 2.0 * widths[l - 1] * widths[l] * (l > 1 ? 3 : 2);
  return flops;
}

// The same data for us and for FANN: inputs in [-1, 1), targets in [-1, 1).
struct Samples {
  std::vector<float> x, t;
};
Samples MakeSamples(const Yardstick& y) {
  bw::Random random(42);
  Samples s;
  s.x.resize(static_cast<std::size_t>(y.points) * y.widths.front());
  s.t.resize(static_cast<std::size_t>(y.points) * y.widths.back());
  for (float& v : s.x)
    v = 2 * random.Next() - 1;
  for (float& v : s.t)
    v = 2 * random.Next() - 1;
  return s;
}

bw::mlp::Shape TanhShape(const std::vector<int>& widths) {
  bw::mlp::Shape shape{widths, std::vector<Activation>(widths.size() - 1, Activation::kTanh)};
  shape.activations.back() = Activation::kLinear;
  return shape;
}

// The peak: independent chains of fused multiply-adds, enough of them to cover the latency, in the
// widest vectors the processor has. Flops per call: 2 × lanes × chains × rounds.
constexpr int kRounds = 1 << 16;
constexpr int kChains = 12;
#if defined(__x86_64__) && defined(__GNUC__)
// One body for both widths: V the vector type, FMA and SET its intrinsics.
#define BW_FMA_CHAINS(V, FMA, SET, STORE, LANES)                                           \
  V acc[kChains];                                                                          \
  for (int c = 0; c < kChains; ++c)                                                        \
    acc[c] = SET(seed * static_cast<float>(c + 1));                                        \
  const V a = SET(0.999999f), b = SET(1e-7f);                                              \
  for (int r = 0; r < kRounds; ++r) {                                                      \
    _Pragma("GCC unroll 12") for (int c = 0; c < kChains; ++c) acc[c] = FMA(acc[c], a, b); \
  }                                                                                        \
  for (int c = 1; c < kChains; ++c)                                                        \
    acc[0] = FMA(acc[0], a, acc[c]);                                                       \
  float out[LANES];                                                                        \
  STORE(out, acc[0]);                                                                      \
  return out[0];

[[gnu::target("avx2,fma"), gnu::noinline]] float Peak256(float seed) {
  BW_FMA_CHAINS(__m256, _mm256_fmadd_ps, _mm256_set1_ps, _mm256_storeu_ps, 8)
}
[[gnu::target("avx512f"), gnu::noinline]] float Peak512(float seed) {
  BW_FMA_CHAINS(__m512, _mm512_fmadd_ps, _mm512_set1_ps, _mm512_storeu_ps, 16)
}
constexpr double kPeakFlops256 = 2.0 * 8 * kChains * kRounds, kPeakFlops512 = 2.0 * 16 * kChains * kRounds;

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}
#endif

// The peak rate of the kernels' version, in flop/s of the thread's processor time, measured once: the
// best of a few tries.
double PeakRate() {
  static const double rate = [] {
#if defined(__x86_64__) && defined(__GNUC__)
    const bool wide = std::string(bw::mlp::ChosenKernels().name) == "avx512";
    if (std::string(bw::mlp::ChosenKernels().name) == "portable") return 0.0;
    double best = 0;
    for (int k = 0; k < 50; ++k) {
      const double start = ThreadSeconds();
      benchmark::DoNotOptimize(wide ? Peak512(1) : Peak256(1));
      const double seconds = ThreadSeconds() - start;
      best = std::max(best, (wide ? kPeakFlops512 : kPeakFlops256) / seconds);
    }
    return best;
#else
    return 0.0;
#endif
  }();
  return rate;
}

void SetRates(benchmark::State& state, double flops_per_iteration) {
  state.counters["GFLOP/s"] =
      benchmark::Counter(flops_per_iteration / 1e9, benchmark::Counter::kIsIterationInvariantRate);
  // The same rate as a share of the peak (the counter divides by the time as the rate does).
  if (PeakRate() > 0)
    state.counters["of peak"] =
        benchmark::Counter(flops_per_iteration / PeakRate(), benchmark::Counter::kIsIterationInvariantRate);
}

#if defined(__x86_64__) && defined(__GNUC__)
void BM_PeakFma(benchmark::State& state) {
  const bool wide = state.range(0) == 512;
  if (wide && !__builtin_cpu_supports("avx512f")) return state.SkipWithError("no AVX-512");
  for (auto _ : state)
    benchmark::DoNotOptimize(wide ? Peak512(1) : Peak256(1));
  state.counters["GFLOP/s"] = benchmark::Counter((wide ? kPeakFlops512 : kPeakFlops256) / 1e9,
                                                 benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PeakFma)->Arg(256)->Arg(512)->Unit(benchmark::kMicrosecond);
#endif

// One epoch of our engine.
void BM_Epoch(benchmark::State& state) {
  const Yardstick& y = kShapes[state.range(0)];
  const Samples s = MakeSamples(y);
  auto data = std::make_shared<bw::mlp::Data>();
  data->inputs = y.widths.front();
  data->outputs = y.widths.back();
  data->x.assign(s.x.begin(), s.x.end());
  data->t.assign(s.t.begin(), s.t.end());
  bw::Random random(1);
  bw::mlp::Model model = bw::mlp::ZeroModel(TanhShape(y.widths));
  bw::mlp::Initialize(model, random);
  bw::mlp::Settings settings;
  settings.rate = 0.001f;
  settings.batch = y.batch;
  std::string error;
  std::optional<bw::mlp::Trainer> trainer =
      bw::mlp::Trainer::Make(model, settings, data, nullptr, random, error);
  if (!trainer) return state.SkipWithError(error.c_str());
  for (auto _ : state) {
    if (trainer->TrainEpoch().diverged) return state.SkipWithError("diverged");
  }
  state.SetLabel(ShapeName(y.widths) + " x " + std::to_string(y.points) + ", batch " +
                 std::to_string(y.batch) + ", " + bw::mlp::ChosenKernels().name);
  SetRates(state, FlopsPerSample(y.widths) * y.points);
}
BENCHMARK(BM_Epoch)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

#ifdef BW_HAVE_FANN
// FANN's epoch on the same data: FANN_TRAIN_INCREMENTAL (an update per sample) or FANN_TRAIN_BATCH
// (one per epoch).
void BM_FannEpoch(benchmark::State& state) {
  const Yardstick& y = kShapes[state.range(0)];
  const bool batch = state.range(1) == 1;
  const Samples s = MakeSamples(y);
  const unsigned inputs = static_cast<unsigned>(y.widths.front()),
                 outputs = static_cast<unsigned>(y.widths.back());
  fann_train_data* data = fann_create_train(static_cast<unsigned>(y.points), inputs, outputs);
  for (int n = 0; n < y.points; ++n) {
    for (unsigned i = 0; i < inputs; ++i)
      data->input[n][i] = s.x[static_cast<std::size_t>(n) * inputs + i];
    for (unsigned k = 0; k < outputs; ++k)
      data->output[n][k] = s.t[static_cast<std::size_t>(n) * outputs + k];
  }
  std::vector<unsigned> layers(y.widths.begin(), y.widths.end());
  fann* ann = fann_create_standard_array(static_cast<unsigned>(layers.size()), layers.data());
  fann_set_activation_function_hidden(ann, FANN_SIGMOID_SYMMETRIC);
  fann_set_activation_function_output(ann, FANN_LINEAR);
  fann_set_training_algorithm(ann, batch ? FANN_TRAIN_BATCH : FANN_TRAIN_INCREMENTAL);
  fann_set_learning_rate(ann, 0.001f);
  fann_set_learning_momentum(ann, 0);
  fann_set_train_error_function(ann, FANN_ERRORFUNC_LINEAR);
  fann_randomize_weights(ann, -0.1f, 0.1f);
  for (auto _ : state)
    benchmark::DoNotOptimize(fann_train_epoch(ann, data));
  state.SetLabel(ShapeName(y.widths) + (batch ? " batch" : " incremental"));
  SetRates(state, FlopsPerSample(y.widths) * y.points);
  fann_destroy(ann);
  fann_destroy_train(data);
}
BENCHMARK(BM_FannEpoch)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);
#endif

// The playground's default run as the Lab starts it: the spiral, 500 points with half for
// training, 2-4-2-1 tanh, batches of 10.
void BM_PlaygroundEpoch(benchmark::State& state) {
  bw::Random random(1);
  const std::vector<bw::mlp::Point> points = bw::mlp::MakePoints(bw::mlp::Problem::kSpiral, 500, 0, random);
  const bw::mlp::Split split = bw::mlp::SplitPoints(points.size(), 50, random);
  auto train = std::make_shared<const bw::mlp::Data>(bw::mlp::MakeData(
      points, split.train, bw::mlp::Problem::kSpiral, bw::mlp::kX1 | bw::mlp::kX2, Activation::kTanh));
  bw::mlp::Model model =
      bw::mlp::ZeroModel({{2, 4, 2, 1}, {Activation::kTanh, Activation::kTanh, Activation::kTanh}});
  bw::mlp::Initialize(model, random);
  std::string error;
  std::optional<bw::mlp::Trainer> trainer = bw::mlp::Trainer::Make(model, {}, train, nullptr, random, error);
  for (auto _ : state)
    trainer->TrainEpoch();
  state.counters["epochs/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlaygroundEpoch)->Unit(benchmark::kMicrosecond);

// The products of one batch (forward, weight gradients, deltas down), with linear layers so that
// nothing but the matrix work and the bias sums is timed: our kernels (register-blocked loops for
// layers of up to 1,024 weights, Eigen's product for larger ones), OpenBLAS's sgemm on one
// thread, and the plain loops of the reference form.
struct ProductCase {
  std::vector<int> widths;
  int batch;
};
const ProductCase kProducts[] = {
    {{2, 8, 8, 1}, 10}, {{2, 50, 50, 1}, 10}, {{784, 128, 10}, 64}, {{784, 256, 256, 10}, 64}};

struct LinearBatch {
  bw::mlp::Model model;
  Samples s;
};
LinearBatch MakeLinearBatch(const ProductCase& c) {
  bw::Random random(3);
  LinearBatch b{
      bw::mlp::ZeroModel({c.widths, std::vector<Activation>(c.widths.size() - 1, Activation::kLinear)}),
      MakeSamples({c.widths, c.batch, c.batch})};
  bw::mlp::Initialize(b.model, random);
  return b;
}

void BM_BatchProductsKernels(benchmark::State& state) {
  const ProductCase& c = kProducts[state.range(0)];
  LinearBatch b = MakeLinearBatch(c);
  bw::mlp::Workspace ws;
  ws.Prepare(b.model.shape, c.batch);
  std::copy(b.s.x.begin(), b.s.x.end(), ws.Inputs());
  std::copy(b.s.t.begin(), b.s.t.end(), ws.Targets());
  for (auto _ : state)
    benchmark::DoNotOptimize(bw::mlp::FastLoss(b.model, c.batch, {}, true, ws));
  state.SetLabel(ShapeName(c.widths) + ", batch " + std::to_string(c.batch) + ", " +
                 bw::mlp::ChosenKernels().name);
  SetRates(state, FlopsPerSample(c.widths) * c.batch);
}
BENCHMARK(BM_BatchProductsKernels)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_BatchProductsPlainLoops(benchmark::State& state) {
  const ProductCase& c = kProducts[state.range(0)];
  LinearBatch b = MakeLinearBatch(c);
  for (auto _ : state)
    benchmark::DoNotOptimize(bw::mlp::ReferenceGradient<float>(b.model.shape, b.model.params.data(),
                                                               b.s.x.data(), b.s.t.data(), c.batch, {})
                                 .loss);
  state.SetLabel(ShapeName(c.widths) + ", batch " + std::to_string(c.batch));
  SetRates(state, FlopsPerSample(c.widths) * c.batch);
}
BENCHMARK(BM_BatchProductsPlainLoops)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

#ifdef BW_HAVE_OPENBLAS
extern "C" void openblas_set_num_threads(int);

void BM_BatchProductsOpenBlas(benchmark::State& state) {
  openblas_set_num_threads(1);
  const ProductCase& c = kProducts[state.range(0)];
  LinearBatch b = MakeLinearBatch(c);
  const std::vector<int>& n = c.widths;
  const int L = static_cast<int>(n.size()) - 1, B = c.batch;
  std::vector<std::vector<float>> a(n.size()), d(n.size());
  for (std::size_t l = 0; l < n.size(); ++l) {
    a[l].resize(static_cast<std::size_t>(B) * n[l]);
    d[l].resize(a[l].size());
  }
  std::vector<float> grad(b.model.params.size());
  a[0].assign(b.s.x.begin(), b.s.x.end());
  const bw::mlp::Shape& shape = b.model.shape;
  for (auto _ : state) {
    for (int l = 1; l <= L; ++l) {
      const float* w = b.model.params.data() + shape.WeightOffset(l);
      const float* bias = b.model.params.data() + shape.BiasOffset(l);
      cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, B, n[l], n[l - 1], 1, a[l - 1].data(), n[l - 1],
                  w, n[l], 0, a[l].data(), n[l]);
      for (int r = 0; r < B; ++r)
        for (int o = 0; o < n[l]; ++o)
          a[l][static_cast<std::size_t>(r) * n[l] + o] += bias[o];
    }
    const float scale = 2.0f / static_cast<float>(B * n[L]);
    for (std::size_t k = 0; k < a[L].size(); ++k)
      d[L][k] = (a[L][k] - b.s.t[k]) * scale;
    for (int l = L; l >= 1; --l) {
      const float* w = b.model.params.data() + shape.WeightOffset(l);
      float* dw = grad.data() + shape.WeightOffset(l);
      float* db = grad.data() + shape.BiasOffset(l);
      cblas_sgemm(CblasRowMajor, CblasTrans, CblasNoTrans, n[l - 1], n[l], B, 1, a[l - 1].data(), n[l - 1],
                  d[l].data(), n[l], 0, dw, n[l]);
      for (int o = 0; o < n[l]; ++o)
        db[o] = 0;
      for (int r = 0; r < B; ++r)
        for (int o = 0; o < n[l]; ++o)
          db[o] += d[l][static_cast<std::size_t>(r) * n[l] + o];
      if (l > 1)
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, B, n[l - 1], n[l], 1, d[l].data(), n[l], w, n[l],
                    0, d[l - 1].data(), n[l - 1]);
    }
    benchmark::DoNotOptimize(grad.data());
  }
  state.SetLabel(ShapeName(c.widths) + ", batch " + std::to_string(c.batch));
  SetRates(state, FlopsPerSample(c.widths) * c.batch);
}
BENCHMARK(BM_BatchProductsOpenBlas)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
