/*
 * Checks the two output listings against networks whose outputs and targets are set by hand, and
 * once after a real training step. Shape sizes the layers through DimensionNet before it writes
 * any value, and the tests then compare whole lists, so order, count and text format are all
 * covered.
 */
#include "engine/listings.h"

#include <gtest/gtest.h>

#include "engine/network.h"
#include "runtime/random.h"

namespace bw {
namespace {

using Entries = std::vector<std::string>;

class ListingsTest : public ::testing::Test {
 protected:
  // Sets the outputs (and targets) directly, as a forward pass would have left them.
  void Shape(const std::vector<float>& outputs, const std::vector<float>& targets) {
    net_.DimensionNet(1, 1, static_cast<std::int32_t>(outputs.size()));
    // The targets are read by the index of the outputs, so they must be at least as many.
    for (std::size_t m = 0; m < outputs.size(); ++m) {
      net_.OutputLayer[m].Output = outputs[m];
      net_.Targets[m] = targets[m];
    }
  }

  Random random_{7};
  Network net_{random_};
};

TEST_F(ListingsTest, ErrorsAreAbsoluteAndRoundedToFiveDecimalsInOutputOrder) {
  // The last pair differs by about 0.0000049, which rounds down to " 0.00000".
  Shape({0.3f, 0.3f, 0.0f, 0.0123456f, 0.5f, 0.9f, 0.25f}, {1.0f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 0.2500049f});
  EXPECT_EQ(ListOutputErrors(net_),
            (Entries{" 0.70000", " 0.30000", " 1.00000", " 0.01235", " 0.00000", " 0.10000", " 0.00000"}));
}

TEST_F(ListingsTest, OutputsUseTheShortSinglePrecisionForm) {
  Shape({0.5f, 0.731058578f, 1.0f, 0.0f, 0.1f}, {0, 0, 0, 0, 0});
  EXPECT_EQ(ListOutputs(net_), (Entries{"0.5", "0.7310586", "1", "0", "0.1"}));
}

TEST_F(ListingsTest, AShortTargetVectorEndsTheErrorsEarlyAndNoLayerListsNothing) {
  Shape({0.3f, 0.6f, 0.9f}, {1.0f, 1.0f, 1.0f});
  // Two targets for three outputs: the errors stop after two entries, while the outputs still list
  // three.
  net_.Targets.resize(2);
  EXPECT_EQ(ListOutputErrors(net_), (Entries{" 0.70000", " 0.40000"}));
  EXPECT_EQ(ListOutputs(net_), (Entries{"0.3", "0.6", "0.9"}));
  net_.EraseNet();
  EXPECT_EQ(ListOutputErrors(net_), Entries{});
  EXPECT_EQ(ListOutputs(net_), Entries{});
}

TEST_F(ListingsTest, AfterATrainingStepTheErrorsAreThoseBeforeTheUpdate) {
  // All weights 0: every output is 0.5 during the step, whatever the update does afterwards.
  net_.DimensionNet(2, 2, 3);
  net_.LearnRate = 1;
  net_.SetInput(1, 1);
  net_.SetTarget(1, 1);
  net_.SetTarget(2, 0);
  net_.SetTarget(3, 0.9f);
  net_.TrainStep();
  // |0.5 - 1|, |0.5 - 0| and |0.5 - 0.9|.
  EXPECT_EQ(ListOutputErrors(net_), (Entries{" 0.50000", " 0.50000", " 0.40000"}));
}

}  // namespace
}  // namespace bw
