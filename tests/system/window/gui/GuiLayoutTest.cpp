// The main layout as Tk holds it: every widget's kind, texts, fonts,
// colours, pictures and grid cell.
#include "tests/system/window/gui/GuiFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>

namespace brightmote::testsupport {
namespace {

class GuiLayout : public WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    openMainLayoutQuietly();
  }
  std::string option(const std::string& path, const std::string& name) { return tcl({path, "cget", name}); }
  std::string gridded(const std::string& path, const std::string& name) {
    return tcl({"dict", "get", tcl({"grid", "info", path}), name});
  }
};

struct WidgetCase {
  std::string path, kind, text, font, fg, bg, image;
  bool compound;
  int row, column, rowspan, columnspan;
  std::string sticky, padx;
};

TEST_F(GuiLayout, EveryWidgetHasItsLookAndCell) {
  const std::string big = "Helvetica 10 bold", small = "Helvetica 8 bold", plate = app->bgImg1Lable;
  const std::string red = "#F10A0A", black = "#5B5656", bg = "#FFA4A4";
  const WidgetCase widgets[] = {
      {".connLable", "Label", "Disconnected", big, red, bg, plate, true, 0, 1, 1, 3, "", "0"},
      {".gyroLable", "Label", "Gyro off", big, red, bg, plate, true, 0, 5, 1, 3, "", "0"},
      {".refButton", "Button", "", big, red, bg, app->bgImgrefBt, true, 0, 3, 1, 1, "w", "{15 0}"},
      {".pcName1", "Label", "", small, black, bg, plate, true, 1, 2, 1, 1, "w", "0"},
      {".pcName", "Label", "Name: ", small, black, bg, "", true, 1, 1, 1, 1, "e", "0"},
      {".pcIP1", "Label", "", small, black, bg, plate, true, 1, 6, 1, 1, "w", "0"},
      {".pcIP", "Label", "IP: ", small, black, bg, "", true, 1, 5, 1, 1, "e", "0"},
      {".mouseLocX", "Label", "X: ", small, black, bg, plate, true, 2, 2, 1, 1, "w", "0"},
      {".mouseLocY", "Label", "Y: ", small, black, bg, plate, true, 2, 3, 1, 1, "w", "0"},
      {".mouseLoc", "Label", "Mouse Location: ", small, black, bg, "", true, 2, 1, 1, 1, "e", "0"},
      {".mouseBtClick", "Label", "None", small, red, bg, plate, true, 3, 2, 1, 1, "w", "0"},
      {".mouseBt", "Label", "Mouse Click: ", small, black, bg, "", true, 3, 1, 1, 1, "e", "0"},
      {".keyboard2", "Label", "None", small, red, bg, plate, true, 3, 6, 1, 1, "w", "0"},
      {".keyboard1", "Label", "Keyboard: ", small, black, bg, "", true, 3, 5, 1, 1, "e", "0"},
      {".genral2", "Label", "None", small, red, bg, plate, true, 2, 6, 1, 1, "w", "0"},
      {".genral3", "Label", "None", small, red, bg, plate, true, 2, 7, 1, 1, "w", "0"},
      {".genral1", "Label", "General: ", small, black, bg, "", true, 2, 5, 1, 1, "e", "0"},
      {".shifterA", "Label", "", "", "", bg, "", false, 0, 0, 6, 1, "", "0"},
      {".shifterB", "Label", "", "", "", bg, "", false, 0, 4, 4, 1, "", "0"},
      {".lbx", "Listbox", "", "Helvetica 8", "white", "grey", "", false, 5, 1, 1, 7, "", "0"},
      {".lbxTital", "Label", "Log", big, "white", "#524c2f", "", true, 4, 1, 1, 7, "", "0"},
  };
  for (const WidgetCase& w : widgets) {
    SCOPED_TRACE(w.path);
    EXPECT_EQ(tcl({"winfo", "class", w.path}), w.kind);
    if (w.kind != "Listbox") {
      // The name and address labels are filled by the server start.
      if (w.path != ".pcName1" && w.path != ".pcIP1") {
        EXPECT_EQ(option(w.path, "-text"), w.text);
      }
      EXPECT_EQ(option(w.path, "-image"), w.image);
      EXPECT_EQ(option(w.path, "-compound"), w.compound ? "center" : "none");
    }
    if (!w.font.empty()) {
      EXPECT_EQ(option(w.path, "-font"), w.font);
    }
    if (!w.fg.empty()) {
      EXPECT_EQ(option(w.path, "-fg"), w.fg);
    }
    EXPECT_EQ(option(w.path, "-bg"), w.bg);
    EXPECT_EQ(gridded(w.path, "-row"), std::to_string(w.row));
    EXPECT_EQ(gridded(w.path, "-column"), std::to_string(w.column));
    EXPECT_EQ(gridded(w.path, "-rowspan"), std::to_string(w.rowspan));
    EXPECT_EQ(gridded(w.path, "-columnspan"), std::to_string(w.columnspan));
    EXPECT_EQ(gridded(w.path, "-sticky"), w.sticky);
    EXPECT_EQ(tcl({"list", gridded(w.path, "-padx")}), w.padx);
  }
  EXPECT_EQ(option(".shifterA", "-width"), "5");
  EXPECT_EQ(option(".shifterB", "-width"), "5");
  EXPECT_EQ(option(".lbx", "-width"), "99");
  EXPECT_EQ(option(".lbxTital", "-width"), "74");
}

TEST_F(GuiLayout, BackgroundCoversTheStartPictureAndTheButtonLiesAboveItsLabel) {
  std::istringstream children(tcl({"winfo", "children", "."}));
  std::vector<std::string> order{std::istream_iterator<std::string>(children), {}};
  const auto at = [&](const std::string& path) { return std::find(order.begin(), order.end(), path) - order.begin(); };
  EXPECT_LT(at(app->bgLable), at(".bgLable2"));
  EXPECT_LT(at(".bgLable2"), at(".connLable"));
  EXPECT_LT(at(".connLable"), at(".refButton"));
  EXPECT_EQ(option(".bgLable2", "-image"), app->bgImgMain);
  EXPECT_EQ(option(".bgLable2", "-bg"), "#FFA4A4");
  EXPECT_EQ(tcl({"dict", "get", tcl({"place", "info", ".bgLable2"}), "-relwidth"}), "1");
  EXPECT_EQ(tcl({"dict", "get", tcl({"place", "info", ".bgLable2"}), "-relheight"}), "1");
}

TEST_F(GuiLayout, CloseIsOursAndTheGridKeepsItsSizeAtTheTopLeft) {
  EXPECT_EQ(tcl({"wm", "protocol", ".", "WM_DELETE_WINDOW"}), "bm_onCloss");
  tcl({"update"});
  const std::string x = tcl({"winfo", "x", ".connLable"}), y = tcl({"winfo", "y", ".connLable"});
  tcl({"wm", "geometry", ".", "1200x700"});
  pumpUntil([&] { return tcl({"winfo", "width", "."}) == "1200"; });
  tcl({"update"});
  EXPECT_EQ(tcl({"winfo", "x", ".connLable"}), x);
  EXPECT_EQ(tcl({"winfo", "y", ".connLable"}), y);
  EXPECT_EQ(tcl({"winfo", "width", ".bgLable2"}), "1200");
}

}  // namespace
}  // namespace brightmote::testsupport
