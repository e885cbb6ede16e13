#include "ui/run_history.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace bw {
namespace {

// A window whose whole state is one number: a round keeps it, and charts it unless it is a
// multiple of 10 (as an encoder batch that restarts charts nothing).
struct Toy {
  explicit Toy(std::size_t capacity)
      : history(capacity, {[this](int& kept) { kept = state; }, [this](const int& kept) { state = kept; },
                           [](const int& kept) {
                             return kept % 10 == 0 ? std::nullopt : std::optional(static_cast<float>(kept));
                           }}) {}
  // Rounds that each add one to the state, charting as the window would.
  void Train(int rounds) {
    for (int i = 0; i < rounds; ++i) {
      ASSERT_TRUE(history.BeginRound());
      ++state;
      history.CountRound();
      if (state % 10 != 0) history.AddColumn();
      history.KeepRound();
      history.EndRound(true);
    }
  }
  int state = 0;
  SnapshotHistory<int> history;
};

TEST(RunHistoryTest, TheRingKeepsTheNewestRoundsEachWithItsOwnSnapshot) {
  Toy toy(100);
  toy.Train(1010);
  EXPECT_EQ(toy.history.Round(), 1010);
  EXPECT_EQ(toy.history.FirstHeld(), 911);
  EXPECT_FALSE(toy.history.Holds(910));
  // Every round held, the oldest too, gives back its own state, not a neighbour's.
  for (std::int64_t round : {911, 912, 1000, 1010})
    EXPECT_EQ(*toy.history.Find(round), round);
  EXPECT_EQ(toy.history.Find(910), nullptr);
  EXPECT_EQ(toy.history.Find(1011), nullptr);
}

TEST(RunHistoryTest, ColumnsKnowTheirRoundsAndAreWorkedOutAgainForAnEarlierRound) {
  Toy toy(1000);
  toy.Train(25);
  // 25 rounds, of which 10 and 20 charted nothing: 23 columns.
  EXPECT_EQ(toy.history.ColumnRound(0), 25);
  EXPECT_EQ(toy.history.ColumnRound(4), 21);
  EXPECT_EQ(toy.history.ColumnRound(5), 19);
  EXPECT_EQ(toy.history.ColumnRound(22), 1);
  EXPECT_EQ(toy.history.ColumnRound(23), std::nullopt);
  EXPECT_EQ(toy.history.ColumnValues(12, 4), (std::vector<float>{8, 9, 11, 12}));
  EXPECT_EQ(toy.history.ColumnValues(3, 10), (std::vector<float>{1, 2, 3}));  // all there were
}

TEST(RunHistoryTest, GoingBackAndUndoingItMoveTheLineAndThePosition) {
  Toy toy(1000);
  toy.Train(30);
  ASSERT_TRUE(toy.history.CanGoBackTo(12, 5));
  toy.history.GoBackTo(12);
  EXPECT_EQ(toy.state, 12);
  EXPECT_EQ(toy.history.Round(), 12);
  EXPECT_FALSE(toy.history.Holds(13));
  EXPECT_EQ(toy.history.ColumnRound(0), 12);
  toy.Train(3);  // a new 13 to 15
  EXPECT_EQ(*toy.history.Find(15), 15);
  EXPECT_EQ(toy.history.UndoWhat(5), "Go Back");

  // Undo puts back the window and the line it left: the old rounds 13 to 30 again.
  const std::optional<RunHistory::Undone> undone = toy.history.Undo(5);
  ASSERT_TRUE(undone);
  EXPECT_EQ(undone->run, "undoing going back");
  EXPECT_TRUE(undone->moved);
  EXPECT_EQ(toy.state, 30);
  EXPECT_EQ(toy.history.Round(), 30);
  EXPECT_EQ(toy.history.ColumnRound(0), 29);  // 30 charted nothing
  EXPECT_EQ(toy.history.ColumnValues(30, 3), (std::vector<float>{27, 28, 29}));
  EXPECT_FALSE(toy.history.CanUndo(5));
}

TEST(RunHistoryTest, AChangeTakenBackWhereItWasMadeNeedsNoRound) {
  Toy toy(10);
  toy.Train(5);
  toy.history.KeepForUndo("Hand Edit", "undoing a hand edit");
  toy.state = 100;
  EXPECT_EQ(toy.history.UndoWhat(5), "Hand Edit");
  const std::optional<RunHistory::Undone> undone = toy.history.Undo(5);
  ASSERT_TRUE(undone);
  EXPECT_FALSE(undone->moved);
  EXPECT_EQ(toy.state, 5);

  // Taken back after more rounds, the change moves the window back to where it was made, as long
  // as the ring still holds the rounds its chart shows.
  toy.history.KeepForUndo("Hand Edit", "undoing a hand edit");
  toy.state = 100;
  toy.Train(4);
  EXPECT_TRUE(toy.history.CanUndo(3));
  toy.Train(8);  // the rounds before the edit leave the ring of 10
  EXPECT_FALSE(toy.history.CanUndo(3));
  EXPECT_EQ(toy.history.UndoWhat(3), "");
  EXPECT_FALSE(toy.history.Undo(3));
  EXPECT_EQ(toy.state, 112);
}

// However many Go Backs and edits, the history holds its two rings and a bounded number of steps.
TEST(RunHistoryTest, MemoryStaysBoundedWhateverIsUndoneOrGoneBackTo) {
  Toy toy(1000);
  toy.Train(1000);
  const std::size_t full = toy.history.Bytes();
  for (int i = 0; i < 3000; ++i) {
    toy.history.GoBackTo(toy.history.Round() - 1 - i % 7);
    toy.history.KeepForUndo("Hand Edit", "undoing a hand edit");
    toy.Train(9);
  }
  EXPECT_LE(toy.history.Bytes(), full + RunHistory::kUndoDepth * 1024);
  int undone = 0;
  while (toy.history.Undo(5))
    ++undone;
  EXPECT_LE(undone, static_cast<int>(RunHistory::kUndoDepth));
  EXPECT_GT(undone, 0);
}

TEST(RunHistoryTest, ARestartedHistoryChartsTheColumnsItWasGivenFirst) {
  Toy toy(100);
  toy.Train(7);
  toy.history.KeepForUndo("Hand Edit", "undoing a hand edit");
  toy.history.Restart(500, {0.5f, 0.25f});
  toy.state = 500;
  EXPECT_FALSE(toy.history.CanUndo(5));
  EXPECT_FALSE(toy.history.Holds(7));
  EXPECT_EQ(toy.history.ColumnRound(0), std::nullopt);
  toy.Train(2);
  EXPECT_EQ(toy.history.ColumnValues(502, 5), (std::vector<float>{0.5f, 0.25f, 501, 502}));
  EXPECT_EQ(toy.history.ColumnRound(1), 501);
  EXPECT_EQ(toy.history.ColumnRound(2), std::nullopt);

  // A column of no round starts the chart afresh from what it shows.
  toy.history.AddColumnOfNoRound({501, 502, 7.5f});
  toy.Train(1);
  EXPECT_EQ(toy.history.ColumnValues(503, 9), (std::vector<float>{501, 502, 7.5f, 503}));
  EXPECT_FALSE(toy.history.CanGoBackTo(502, 9));
  EXPECT_TRUE(toy.history.CanGoBackTo(503, 9));
}

TEST(RunHistoryTest, ChangesAskedForDuringARoundWaitForItsEnd) {
  Toy toy(10);
  std::vector<std::string> made;
  toy.history.WhenIdle([&] { made.push_back("idle"); });
  ASSERT_TRUE(toy.history.BeginRound());
  EXPECT_FALSE(toy.history.BeginRound());  // no round within a round
  toy.history.WhenIdle([&] { made.push_back("first"); });
  toy.history.WhenIdle([&] { made.push_back("second"); });
  EXPECT_EQ(made, std::vector<std::string>{"idle"});
  toy.history.EndRound(true);
  EXPECT_EQ(made, (std::vector<std::string>{"idle", "first", "second"}));

  // A program that ended meanwhile makes none of them.
  ASSERT_TRUE(toy.history.BeginRound());
  toy.history.WhenIdle([&] { made.push_back("late"); });
  toy.history.EndRound(false);
  EXPECT_FALSE(toy.history.Running());
  EXPECT_EQ(made.size(), 3u);
}

TEST(RunHistoryTest, AWaitingChangeThatBeginsARoundKeepsTheLaterOnesWaitingInOrder) {
  // A round that runs elsewhere (a worker's replay) begins in a change and ends later.
  Toy toy(10);
  std::vector<std::string> made;
  ASSERT_TRUE(toy.history.BeginRound());
  toy.history.WhenIdle([&] {
    made.push_back("replay");
    ASSERT_TRUE(toy.history.BeginRound());
    toy.history.WhenIdle([&] { made.push_back("asked during the replay"); });
  });
  toy.history.WhenIdle([&] { made.push_back("hand edit"); });
  toy.history.EndRound(true);
  EXPECT_EQ(made, std::vector<std::string>{"replay"});
  EXPECT_TRUE(toy.history.Running());
  toy.history.EndRound(true);
  EXPECT_EQ(made, (std::vector<std::string>{"replay", "hand edit", "asked during the replay"}));
}

TEST(RunHistoryTest, RunsStartFromTheSeedOnlyFirstAndKeepTheirStart) {
  Toy toy(10);
  toy.history.SetSeed(7);
  toy.history.StartRun("load");
  toy.Train(2);
  toy.history.AddPoint(0.5f, 1);
  toy.state = 40;
  toy.history.StartRun("Reset Weights");
  toy.state = 41;
  toy.history.PutBackRunStart();
  EXPECT_EQ(toy.state, 40);
  const std::deque<Curves::Run>& runs = toy.history.Runs().Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].seed, 7u);
  EXPECT_EQ(runs[1].seed, std::nullopt);
  EXPECT_EQ(runs[1].first_round, 3);
}

}  // namespace
}  // namespace bw
