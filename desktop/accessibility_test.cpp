// What a screen reader hears of the two windows: every control's name, and pictures and value
// labels whose descriptions follow what they show. Read through QAccessible, as assistive
// technology reads them.
#include <memory>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QRegularExpression>

#include "encoder/vesko_form.h"
#include "engine/network.h"
#include "runtime/random.h"
#include "ui/program.h"
#include "xor/main_form.h"

namespace bw {
namespace {

QString Heard(QWidget* control, QAccessible::Text what) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
  return face ? face->text(what) : QString("<no interface>");
}
QString Name(QWidget* control) {
  return Heard(control, QAccessible::Name);
}
QString Description(QWidget* control) {
  return Heard(control, QAccessible::Description);
}

// Every control placed on the window (not the inner parts of a list) has a name, and so have the
// menu bar, the status bar and the area that holds the controls.
void ExpectEveryControlNamed(Form& window) {
  for (QWidget* parent : {static_cast<QWidget*>(&window), window.Area()}) {
    for (QWidget* control : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      EXPECT_FALSE(Name(control).trimmed().isEmpty())
          << control->metaObject()->className() << " at " << control->x() << ", " << control->y();
    }
  }
}

class XorAccessibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEndHandler([] {});
    random.SetClock([] { return std::uint64_t{42}; });
    form = std::make_unique<MainForm>(net, random);
    form->Show();
  }
  void TearDown() override {
    form.reset();
    SetEndHandler({});
    ResetEnded();
  }

  Random random{7};
  Network net{random};
  std::unique_ptr<MainForm> form;
};

TEST_F(XorAccessibilityTest, EveryControlHasAName) {
  ExpectEveryControlNamed(*form);
  const struct {
    QWidget* control;
    const char* name;
  } cases[] = {
      {form->btnTrain, "Train"},
      {form->btnReset, "Reset Weights"},
      {form->continuous, "Continuous"},
      {form->btnXOR, "XOR"},
      {form->Command1, "Create"},
      {form->Command2, "Copy"},
      {form->TrainData[0], "input 1 of row 1"},
      {form->TrainData[3], "input 1 of row 2"},
      {form->TrainData[4], "input 2 of row 2"},
      {form->TrainData[5], "target of row 2"},
      {form->TrainData[11], "target of row 4"},
      {form->List1, "row errors"},
      {form->lblNetOut[1], "error of row 2"},
      {form->lblTotError, "total error"},
      {form->lblLearnRate, "learning rate"},
      {form->Label21, "test input 2 of row 2"},
      {form->Label26, "Training Data Table"},
      {form->Label6, "Train 1"},
      {form->picNetork, "XOR network diagram"},
      {form->picError, "error chart"},
      {form->picNet, "engine network diagram"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Name(c.control), c.name);
  // A cell is heard with what it holds.
  EXPECT_EQ(Heard(form->TrainData[5], QAccessible::Value), "0.9");
  EXPECT_EQ(Description(form->Label21), "1");
}

TEST_F(XorAccessibilityTest, DescriptionsFollowTheRounds) {
  EXPECT_EQ(Description(form->picError), "total error after each round; empty until the first round");
  EXPECT_EQ(Description(form->picNetork), "2-2-1 XOR network with new random weights");
  EXPECT_EQ(Description(form->picNet), "2-2-1 network in the engine, every weight and bias zero");
  EXPECT_EQ(Description(form->lblTotError), "lblTotError");

  form->btnTrain->Press();
  const QString total = form->lblTotError->Caption();
  ASSERT_TRUE(QRegularExpression("^\\d*\\.\\d{4}$").match(total).hasMatch()) << total.toStdString();
  EXPECT_EQ(Description(form->picError), "total error " + total + " after 1 round");
  EXPECT_EQ(Description(form->picNetork), "2-2-1 XOR network after 1 round, total error " + total);
  EXPECT_EQ(Description(form->picNet), "2-2-1 network in the engine, a copy of the XOR network");
  EXPECT_EQ(Description(form->lblTotError), total);
  EXPECT_EQ(Description(form->lblLearnRate), form->lblLearnRate->Caption());
  EXPECT_EQ(Description(form->lblNetOut[3]), form->lblNetOut[3]->Caption());

  for (int i = 0; i < 2; ++i)
    form->btnTrain->Press();
  EXPECT_EQ(Description(form->picError), "total error " + form->lblTotError->Caption() + " after 3 rounds");

  form->btnReset->Press();
  EXPECT_EQ(Description(form->picNetork), "2-2-1 XOR network with new random weights");
  form->Command1->Press();
  EXPECT_EQ(Description(form->picNet), "2-2-1 network in the engine, every weight and bias zero");

  // The Continuous button is heard by the caption it shows.
  form->continuous->Press();
  EXPECT_EQ(Name(form->continuous), "stop");
  form->continuous->Press();
  EXPECT_EQ(Name(form->continuous), "Continuous");
}

class EncoderAccessibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    random.SetClock([] { return std::uint64_t{1'700'000'000'000ULL}; });
    form.Show();
    form.Timer1->SetEnabled(false);
    form.Timer2->SetEnabled(false);
  }
  void TearDown() override { form.close(); }

  Random random{2024};
  Network net{random};
  frmVesko form{net, random};
};

TEST_F(EncoderAccessibilityTest, EveryControlHasAName) {
  ExpectEveryControlNamed(form);
  const struct {
    QWidget* control;
    const char* name;
  } cases[] = {
      {form.Command1, "make net"},
      {form.Command2, "draw net"},
      {form.Command3, "Test Net"},
      {form.Label1, "Outputs Error"},
      {form.List1, "output errors"},
      {form.lblError, "average output error times ten"},
      {form.picNet, "network diagram"},
      {form.PicError, "error chart"},
      {form.picTTT, "noughts and crosses board"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Name(c.control), c.name);
}

TEST_F(EncoderAccessibilityTest, DescriptionsFollowTheBatchesAndTheRestarts) {
  EXPECT_EQ(Description(form.picNet), "32-10-5 network with new random weights");
  EXPECT_EQ(Description(form.PicError), "average output error after each batch; empty until the first batch");
  EXPECT_EQ(Description(form.lblError), "Avg Error");

  form.Command7->Press();  // a fresh network is far from trained, so the batch adds a chart column
  const QRegularExpressionMatch said =
      QRegularExpression("^32-10-5 network, average output error (0\\.\\d{4})$")
          .match(Description(form.picNet));
  ASSERT_TRUE(said.hasMatch()) << Description(form.picNet).toStdString();
  EXPECT_EQ(Description(form.PicError), "latest average output error " + said.captured(1));
  // The caption shows ten times the same average, to three decimals.
  EXPECT_EQ(Description(form.lblError), form.lblError->Caption());
  EXPECT_NEAR(form.lblError->Caption().toDouble(), said.captured(1).toDouble() * 10, 0.0051);

  form.Command1->Press();
  EXPECT_EQ(Description(form.picNet), "32-10-5 network with new random weights");
}

}  // namespace
}  // namespace bw
