#pragma once
// An AppWindow that accepts everything and shows nothing, for benchmarks of
// the controller that must not pay for recording what it shows.
#include "link/AppWindow.h"

#include <string>

namespace brightmote::fakes {

class NullWindow final : public AppWindow {
public:
  void addText(const std::string&, bool) override {}
  void setRefBt(bool) override {}
  void quit() override {}
  void setLabel(StatusLabel, const LabelChange&) override {}
};

}  // namespace brightmote::fakes
