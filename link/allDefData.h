#pragma once
// The built-in settings: the only configuration the program has.
#include <map>
#include <string>

namespace brightmote {

class defData {
public:
  defData();

  int mSpeed;           // gain of motion pointing, pixels per unit of averaged rate
  int mSpeedp;          // gain of touch-pad pointing
  std::string ardBleName;
  int ardBrate;
  int MpuAdd;
  int MagDevAdd;
  int scalGyro;
  int scalAcc;
  double scalMag;
  int scalTemp;
  int offTemp;
  int ScreenSize;
  int disfromSc;
  int MaxPixCord;
  int threDef;
  int defPixl;          // slots of the moving mean of pointer pairs
  int defMagl;          // slots of the moving mean of magnitudes
  int dotR;
  int fram;
  int tint;
  std::map<std::string, double> CalbOffHead;   // heading offset by role, radians
  std::map<std::string, double> CalboffPitch;  // pitch offset by role, radians
  bool Centre;          // while true no offsets are subtracted
  std::string ArdBleName;
};

}  // namespace brightmote
