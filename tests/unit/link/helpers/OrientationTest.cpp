#include "link/vectorCalculation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace brightmote {

namespace {

vecCalc loaded(Vector3 a, Vector3 m) {
  vecCalc v;
  v.acc = a;
  v.mag = m;
  return v;
}

}  // namespace

TEST(Orientation, VmagOfSequences) {
  EXPECT_EQ(_Vmag({}), 0);
  EXPECT_EQ(_Vmag({3, 4}), 5);
  const std::vector<double> three{2, 3, 6};
  EXPECT_EQ(_Vmag(three), 7);
}

TEST(Orientation, CrossProductsDirectionsAndAngles) {
  const vecCalc v = loaded({1, 1, 1}, {1, 0, 0});
  EXPECT_EQ(v._VecEast(), (vecCalc::Cross{0, 1, -1}));
  EXPECT_EQ(v._VecNorth(), (vecCalc::Cross{2, -1, -1}));
  const Vector3 dx = v.Dirx();
  EXPECT_NEAR(dx.x, 0, 1e-12);
  EXPECT_NEAR(dx.y, 0.8164965809, 1e-9);
  EXPECT_NEAR(dx.z, -0.5773502692, 1e-9);
  const Vector3 dy = v.Diry();
  EXPECT_NEAR(dy.x, 0.7071067812, 1e-9);
  EXPECT_NEAR(dy.y, -0.4082482905, 1e-9);
  EXPECT_NEAR(dy.z, -0.5773502692, 1e-9);
  EXPECT_NEAR(v.heading(), -std::numbers::pi / 6, 1e-12);
  EXPECT_NEAR(v.pitch(), -0.6154797087, 1e-9);
}

TEST(Orientation, HeadNPitchSubtractsRoleOffsetsUnlessCentred) {
  const double heading = -std::numbers::pi / 6;
  const double pitch = loaded({1, 1, 1}, {1, 0, 0}).pitch();
  const struct {
    bool centre;
    double headOffset, pitchOffset;
    double wantHead, wantPitch;
  } cases[] = {
      {false, 0, 0, heading, pitch},
      {true, 0.1, 0.2, heading, pitch},
      {false, 0.1, 0.2, heading - 0.1, pitch - 0.2},
  };
  for (const auto& c : cases) {
    defData d;
    d.Centre = c.centre;
    d.CalbOffHead["master"] = c.headOffset;
    d.CalboffPitch["master"] = c.pitchOffset;
    vecCalc v;
    const auto result = v.headNpitch({1, 1, 1}, {1, 0, 0}, "master", d);
    EXPECT_NEAR(result[0], c.wantHead, 1e-12);
    EXPECT_NEAR(result[1], c.wantPitch, 1e-12);
    ASSERT_TRUE(v.acc && v.mag);
    EXPECT_EQ(v.acc->x, 1);
  }
}

TEST(Orientation, MagParallelToAccGivesNaNWithoutError) {
  vecCalc v;
  const auto result = v.headNpitch({0, 0, 2}, {0, 0, 5}, "master", defData());
  EXPECT_TRUE(std::isnan(result[0]));
  EXPECT_TRUE(std::isnan(result[1]));
  EXPECT_TRUE(std::isnan(v.Dirx().x));
  EXPECT_TRUE(std::isnan(v.Diry().y));
}

TEST(Orientation, ZeroAccIsADivisionByZero) {
  vecCalc v = loaded({0, 0, 0}, {1, 2, 3});
  EXPECT_EQ(v._VecEast(), (vecCalc::Cross{0, 0, 0}));
  EXPECT_EQ(v._VecNorth(), (vecCalc::Cross{0, 0, 0}));
  EXPECT_THROW(v.Dirx(), std::domain_error);
  EXPECT_THROW(v.Diry(), std::domain_error);
  EXPECT_THROW(v.heading(), std::domain_error);
  EXPECT_THROW(v.pitch(), std::domain_error);
  EXPECT_THROW(v.headNpitch({0, 0, 0}, {1, 2, 3}, "master", defData()), std::domain_error);
}

TEST(Orientation, AccAlongYHasHeadingButNoPitch) {
  vecCalc v = loaded({0, 1, 0}, {1, 0, 0});
  EXPECT_EQ(v.heading(), 0);
  EXPECT_THROW(v.pitch(), std::domain_error);
  EXPECT_THROW(v.headNpitch({0, 1, 0}, {1, 0, 0}, "master", defData()), std::domain_error);
}

TEST(Orientation, UnknownRoleFailsAfterStoringVectors) {
  for (const bool centre : {false, true}) {
    defData d;
    d.Centre = centre;
    vecCalc v;
    EXPECT_THROW(v.headNpitch({1, 1, 1}, {1, 0, 0}, "observer", d), std::out_of_range);
    ASSERT_TRUE(v.acc.has_value());
    EXPECT_EQ(v.acc->z, 1);
  }
}

TEST(Orientation, EmptyCalculatorCannotBeRead) {
  const vecCalc v;
  EXPECT_THROW(v.heading(), std::logic_error);
  EXPECT_THROW(v._VecEast(), std::logic_error);
  vecCalc accOnly;
  accOnly.acc = Vector3{1, 1, 1};
  EXPECT_THROW(accOnly.pitch(), std::logic_error);
}

}  // namespace brightmote
