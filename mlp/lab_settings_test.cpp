/*
 * Pins the text form of the hidden widths, the limits CheckLabSettings sets and the split between
 * learning settings and those that need a new start. Tables of cases drive the tests, and no
 * network is trained.
 */
#include "mlp/lab_settings.h"

#include <gtest/gtest.h>

namespace bw {
namespace {

TEST(LabSettingsTest, WidthsReadAsAFieldWritesThem) {
  struct Case {
    const char* text;
    std::optional<std::vector<int>> widths;
  };
  // The refused texts fail for different reasons: "", "4,,2" and "4," hold an empty item, "-4",
  // "+4" and "four" do not begin with a digit, "4.5" leaves ".5" unread, and the nines overflow
  // int.
  const Case cases[] = {
      {"4, 2", std::vector<int>{4, 2}},
      {" 8 ,8,  8 ", std::vector<int>{8, 8, 8}},
      {"0", std::vector<int>{}},
      {"64", std::vector<int>{64}},
      {"0, 3", std::vector<int>{0, 3}},  // a layer of none: refused by the range check, not here
      {"", std::nullopt},
      {"4,,2", std::nullopt},
      {"4,", std::nullopt},
      {"-4", std::nullopt},
      {"+4", std::nullopt},
      {"4.5", std::nullopt},
      {"four", std::nullopt},
      {"99999999999", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseWidths(c.text), c.widths) << c.text;
  EXPECT_EQ(HiddenText({4, 2}), "4, 2");
  EXPECT_EQ(HiddenText({}), "0");
  // The blank HiddenText writes after each comma is stripped again by ParseWhole, so the printed
  // form reads back to the same widths.
  EXPECT_EQ(ParseWidths(HiddenText({64, 1, 7})), (std::vector<int>{64, 1, 7}));
}

TEST(LabSettingsTest, SettingsOutsideTheLabsRangesAreRefusedWithASentence) {
  struct Case {
    const char* what;
    void (*change)(LabSettings&);
    const char* error;  // a word the sentence must hold; null: accepted
  };
  const Case cases[] = {
      {"defaults", [](LabSettings&) {}, nullptr},
      {"99 points", [](LabSettings& s) { s.points = 99; }, "points"},
      {"10000 points", [](LabSettings& s) { s.points = 10000; }, nullptr},
      {"noise 50.5", [](LabSettings& s) { s.noise = 50.5; }, "noise"},
      {"share 91", [](LabSettings& s) { s.train_share = 91; }, "training share"},
      {"no features", [](LabSettings& s) { s.features = 0; }, "feature"},
      {"9 layers", [](LabSettings& s) { s.hidden.assign(9, 2); }, "8 hidden"},
      {"8 x 64", [](LabSettings& s) { s.hidden.assign(8, 64); }, nullptr},
      {"65 wide", [](LabSettings& s) { s.hidden = {65}; }, "64"},
      {"0 wide",
       [](LabSettings& s) {
         // The 4 is in range, so the check must go on to the second width to find the 0.
         s.hidden = {4, 0};
       },
       "64"},
      {"rate 0", [](LabSettings& s) { s.rate = 0; }, "learning rate"},
      {"rate 10", [](LabSettings& s) { s.rate = 10; }, nullptr},
      {"rate 10.5", [](LabSettings& s) { s.rate = 10.5f; }, "learning rate"},
      {"batch 0", [](LabSettings& s) { s.batch = 0; }, "batch"},
      {"softmax with mse",
       [](LabSettings& s) {
         // The loss is set as well, since an unset one would follow the output; the next case
         // leaves it unset and is accepted.
         s.output = mlp::Activation::kSoftmax;
         s.loss = mlp::Loss::kMse;
       },
       "softmax"},
      {"softmax alone", [](LabSettings& s) { s.output = mlp::Activation::kSoftmax; }, nullptr},
      {"softmax on a regression",
       [](LabSettings& s) {
         s.problem = mlp::Problem::kPlane;
         s.output = mlp::Activation::kSoftmax;
       },
       "softmax"},
  };
  for (const Case& c : cases) {
    // Fresh defaults for each case, so a refusal comes from that case's change alone.
    LabSettings s;
    c.change(s);
    const std::string error = CheckLabSettings(s);
    if (!c.error) {
      EXPECT_EQ(error, "") << c.what;
    } else {
      // An empty error fails here too, as the expected word cannot be found in it.
      EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
  }
}

TEST(LabSettingsTest, OnlyTheLearningSettingsLetARunGoOn) {
  const LabSettings base;
  LabSettings learning = base;
  learning.rate = 0.1f;
  learning.batch = 3;
  learning.optimizer = mlp::Optimizer::kAdam;
  learning.regularization = mlp::Regularization::kL2;
  learning.reg_rate = 0.01f;
  EXPECT_TRUE(SameStart(base, learning));
  // The unary plus turns each lambda into a function pointer; without it the braced list would
  // hold different closure types and have no common element type.
  for (void (*change)(LabSettings&) :
       {+[](LabSettings& s) { s.seed = 2; }, +[](LabSettings& s) { s.hidden = {4}; },
        +[](LabSettings& s) { s.noise = 5; }, +[](LabSettings& s) { s.activation = mlp::Activation::kRelu; },
        +[](LabSettings& s) { s.loss = mlp::Loss::kCrossEntropy; }}) {
    LabSettings other = base;
    change(other);
    EXPECT_FALSE(SameStart(base, other));
  }
}

}  // namespace
}  // namespace bw
