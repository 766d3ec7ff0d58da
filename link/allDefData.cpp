#include "link/allDefData.h"

namespace brightmote {

defData::defData()
    : mSpeed(10),
      mSpeedp(2),
      ardBleName(" - Nano 33 BLE"),
      ardBrate(9600),
      MpuAdd(0x68),
      MagDevAdd(0x0C),
      scalGyro(131),
      scalAcc(16384),
      scalMag(0.6),
      scalTemp(321),
      offTemp(800),
      ScreenSize(13),
      disfromSc(24),
      MaxPixCord(400),
      threDef(40),
      defPixl(10),
      defMagl(20),
      dotR(20),
      fram(0),
      tint(0),
      Centre(false),
      ArdBleName("Arduino Nano 33 BLE") {
  // Both roles need an entry even at zero, because the offset lookup in vecCalc throws for a
  // missing one.
  CalbOffHead["master"] = 0;
  CalboffPitch["master"] = 0;
  CalbOffHead["slave"] = 0;
  CalboffPitch["slave"] = 0;
}

}  // namespace brightmote
