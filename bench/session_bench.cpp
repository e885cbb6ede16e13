// Saving and opening an encoder session whose chart is full: what Save and Open cost the window,
// file writing and reading included, headless.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "encoder/vesko_form.h"
#include "engine/network.h"
#include "runtime/random.h"
#include "session/file_io.h"
#include "session/session.h"

namespace {

// The window after enough batches to fill every column of its chart, timers stopped.
struct Workbench {
  Workbench() {
    random.Replay(2024);
    form.Show();
    form.Timer1->SetEnabled(false);
    form.Timer2->SetEnabled(false);
    while (form.CaptureSession().chart.values.empty() || !form.CaptureSession().chart.values.front()) {
      for (int i = 0; i < 100; ++i)
        form.Command7->Press();
    }
    form.Command2->Press();
  }
  ~Workbench() { form.close(); }

  bw::Random random;
  bw::Network net{random};
  bw::frmVesko form{net, random};
  QTemporaryDir dir;
};

void BM_SaveEncoderSession(benchmark::State& state) {
  Workbench bench;
  const QString path = bench.dir.filePath("bench.bwenc");
  for (auto _ : state) {
    const QString error = bw::WriteFileAtomically(path, bw::WriteEncoderSession(bench.form.CaptureSession()));
    if (!error.isEmpty()) state.SkipWithError(error.toStdString().c_str());
  }
  state.counters["bytes"] = static_cast<double>(bw::WriteEncoderSession(bench.form.CaptureSession()).size());
}
BENCHMARK(BM_SaveEncoderSession)->Unit(benchmark::kMillisecond);

void BM_OpenEncoderSession(benchmark::State& state) {
  Workbench bench;
  const QString path = bench.dir.filePath("bench.bwenc");
  if (!bw::WriteFileAtomically(path, bw::WriteEncoderSession(bench.form.CaptureSession())).isEmpty()) return;
  for (auto _ : state) {
    // As File ▸ Open reads it, without the settings' recent files.
    QString error;
    const std::optional<QByteArray> data = bw::ReadSmallFile(path, error);
    const std::optional<bw::EncoderSession> session = data ? bw::ReadEncoderSession(*data, error) : std::nullopt;
    if (!session) {
      state.SkipWithError(error.toStdString().c_str());
      break;
    }
    bench.form.RestoreSession(*session);
  }
}
BENCHMARK(BM_OpenEncoderSession)->Unit(benchmark::kMillisecond);

}  // namespace
