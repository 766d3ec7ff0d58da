#include "link/allDefData.h"

#include <gtest/gtest.h>

namespace brightmote {

TEST(DefaultSettings, EveryFieldHasItsBuiltInValue) {
  const defData d;
  EXPECT_EQ(d.mSpeed, 10);
  EXPECT_EQ(d.mSpeedp, 2);
  EXPECT_EQ(d.ardBleName, " - Nano 33 BLE");
  EXPECT_EQ(d.ardBrate, 9600);
  EXPECT_EQ(d.MpuAdd, 104);
  EXPECT_EQ(d.MagDevAdd, 12);
  EXPECT_EQ(d.scalGyro, 131);
  EXPECT_EQ(d.scalAcc, 16384);
  EXPECT_EQ(d.scalMag, 0.6);
  EXPECT_EQ(d.scalTemp, 321);
  EXPECT_EQ(d.offTemp, 800);
  EXPECT_EQ(d.ScreenSize, 13);
  EXPECT_EQ(d.disfromSc, 24);
  EXPECT_EQ(d.MaxPixCord, 400);
  EXPECT_EQ(d.threDef, 40);
  EXPECT_EQ(d.defPixl, 10);
  EXPECT_EQ(d.defMagl, 20);
  EXPECT_EQ(d.dotR, 20);
  EXPECT_EQ(d.fram, 0);
  EXPECT_EQ(d.tint, 0);
  EXPECT_FALSE(d.Centre);
  EXPECT_EQ(d.ArdBleName, "Arduino Nano 33 BLE");
  const std::map<std::string, double> roles{{"master", 0}, {"slave", 0}};
  EXPECT_EQ(d.CalbOffHead, roles);
  EXPECT_EQ(d.CalboffPitch, roles);
}

TEST(DefaultSettings, EachRecordOwnsItsMaps) {
  defData first;
  const defData second;
  first.CalbOffHead["master"] = 1.5;
  first.CalboffPitch["other"] = 2;
  EXPECT_EQ(second.CalbOffHead.at("master"), 0);
  EXPECT_EQ(second.CalboffPitch.count("other"), 0u);
}

}  // namespace brightmote
