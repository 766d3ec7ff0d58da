#include "link/MovingAverage.h"
#include "link/allDefData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brightmote {

TEST(MovingAverage, EmptyWindowHasNoMean) {
  const Moving_Average ma(10, 20);
  EXPECT_TRUE(std::isnan(ma.X()));
  EXPECT_TRUE(std::isnan(ma.Y()));
}

TEST(MovingAverage, MeanOverValuesPresent) {
  Moving_Average ma(10, 20);
  ma.add_pointPix({1, 0});
  ma.add_pointPix({2, 0});
  ma.add_pointPix({3, 0});
  EXPECT_EQ(ma.XY(), (std::pair<double, double>{2, 0}));
}

TEST(MovingAverage, OldestPairDropsOutAfterWindowLength) {
  Moving_Average ma(10, 20);
  ma.add_pointPix({100, 100});
  for (int i = 0; i < 10; ++i) ma.add_pointPix({1, 2});
  EXPECT_EQ(ma.XY(), (std::pair<double, double>{1, 2}));
}

TEST(MovingAverage, NaNSlotIsSkipped) {
  Moving_Average ma(10, 20);
  ma.add_pointPix({NAN, 5});
  EXPECT_TRUE(std::isnan(ma.X()));
  EXPECT_EQ(ma.Y(), 5);
  ma.add_pointPix({4, 5});
  EXPECT_EQ(ma.XY(), (std::pair<double, double>{4, 5}));
}

TEST(MovingAverage, MagnitudeHalfFormsQuotientBeforePercentage) {
  Moving_Average ma(10, 20);
  ma.add_pointMag(10);
  ma.add_pointMag(20);
  EXPECT_EQ(ma.magAvg()[0], 15);
  const auto dev = ma.meanDev()[0];
  ASSERT_EQ(dev.size(), 20u);
  for (std::size_t i = 0; i < 18; ++i) EXPECT_TRUE(std::isnan(dev[i]));
  EXPECT_EQ(dev[18], 5);
  EXPECT_EQ(dev[19], 5);
  EXPECT_EQ(ma.magDef()[0], 33.33333333333333);
}

TEST(MovingAverage, MagnitudeEdgeCases) {
  Moving_Average same(10, 3);
  for (int i = 0; i < 3; ++i) same.add_pointMag(7);
  EXPECT_EQ(same.magDef()[0], 0);
  Moving_Average zeros(10, 3);
  for (int i = 0; i < 3; ++i) zeros.add_pointMag(0);
  EXPECT_TRUE(std::isnan(zeros.magDef()[0]));
}

TEST(MovingAverage, DefaultLengthsComeFromSettings) {
  const Moving_Average ma;
  EXPECT_EQ(ma.historyPix[0].size(), 10u);
  EXPECT_EQ(ma.historyMag[0].size(), 20u);
}

TEST(MovingAverage, InfinitiesTakePartInTheMean) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  Moving_Average ma(10, 20);
  ma.add_pointPix({inf, 1});
  ma.add_pointPix({1, 2});
  EXPECT_EQ(ma.X(), inf);
  ma.add_pointPix({-inf, 3});
  EXPECT_TRUE(std::isnan(ma.X()));
  EXPECT_EQ(ma.Y(), 2);
}

}  // namespace brightmote
