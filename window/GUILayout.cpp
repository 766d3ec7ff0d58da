// The main layout that replaces the start picture.
#include "window/GUI.h"

namespace brightmote {

namespace {

// A Tk font description of family, size in points and style; it reaches Tk as one word, spaces
// included.
const std::string bigFont = "Helvetica 10 bold";
const std::string smallFont = "Helvetica 8 bold";

}  // namespace

// Fills the widget path fields as it goes. While a field is empty, applyLabel and applyRefBt drop
// changes for that widget, so status shows only once its label is made here. A second run would
// fail, since Tk refuses a widget path that already exists.
void GUI::mainWin() {
  // Made after the start picture, so it lies above it and hides it.
  makeWidget("label", ".bgLable2", {{"-bg", BG}, {"-image", bgImgMain}});
  // Placed, not gridded, so the picture takes no cell and has no say in the grid's size; the
  // relative sizes of 1 keep it as large as the window.
  tk->eval({"place", ".bgLable2", "-x", "0", "-y", "0", "-relwidth", "1", "-relheight", "1"});

  // Creation order decides stacking: the refresh button must lie above
  // connLable, whose span it sits in.
  const auto valueLabel = [&](std::string& field, const std::string& path, const std::string& text,
                              const std::string& font, const std::string& fg) {
    field = path;
    // With an image set, Tk shows the text only because of -compound, which here draws it centred
    // over the picture.
    makeWidget("label", field, {{"-text", text}, {"-font", font}, {"-fg", fg}, {"-bg", BG},
                                {"-image", bgImg1Lable}, {"-compound", "center"}});
  };
  // Captions carry no picture, and applyLabel has no entry for them, so status changes don't reach
  // them.
  const auto captionLabel = [&](std::string& field, const std::string& path, const std::string& text) {
    field = path;
    makeWidget("label", field, {{"-text", text}, {"-font", smallFont}, {"-fg", Black}, {"-bg", BG},
                                {"-compound", "center"}});
  };

  // These starting texts and colours aren't recorded in shownLabels_, so the first change to a
  // label goes to Tk even when it repeats them.
  valueLabel(connLable, ".connLable", "Disconnected", bigFont, Red);
  valueLabel(gyroLable, ".gyroLable", "Gyro off", bigFont, Red);
  refButton = ".refButton";
  makeWidget("button", refButton, {{"-text", ""}, {"-font", bigFont}, {"-fg", Red}, {"-bg", BG},
                                   {"-image", bgImgrefBt}, {"-compound", "center"},
                                   {"-command", "bm_refershW"}});
  // Shows "None" until startServer has bound and listened, and keeps it if either step fails.
  valueLabel(pcName1, ".pcName1", "None", smallFont, Black);
  captionLabel(pcName, ".pcName", "Name: ");
  valueLabel(pcIP1, ".pcIP1", "None", smallFont, Black);
  captionLabel(pcIP, ".pcIP", "IP: ");
  valueLabel(mouseLocX, ".mouseLocX", "X: ", smallFont, Black);
  valueLabel(mouseLocY, ".mouseLocY", "Y: ", smallFont, Black);
  captionLabel(mouseLoc, ".mouseLoc", "Mouse Location: ");
  valueLabel(mouseBtClick, ".mouseBtClick", "None", smallFont, Red);
  captionLabel(mouseBt, ".mouseBt", "Mouse Click: ");
  valueLabel(keyboard2, ".keyboard2", "None", smallFont, Red);
  captionLabel(keyboard1, ".keyboard1", "Keyboard: ");
  valueLabel(genral2, ".genral2", "None", smallFont, Red);
  valueLabel(genral3, ".genral3", "None", smallFont, Red);
  captionLabel(genral1, ".genral1", "General: ");
  shifterA = ".shifterA";
  makeWidget("label", shifterA, {{"-bg", BG}, {"-width", "5"}});
  shifterB = ".shifterB";
  makeWidget("label", shifterB, {{"-bg", BG}, {"-width", "5"}});

  const auto cell = [](int row, int column) {
    return Options{{"-row", std::to_string(row)}, {"-column", std::to_string(column)}};
  };
  // Takes the first list by value, so only the copy grows: cell(1, 2) with -sticky w gives -row 1
  // -column 2 -sticky w.
  const auto with = [](Options options, const Options& more) {
    options.insert(options.end(), more.begin(), more.end());
    return options;
  };
  // The two empty labels hold columns 0 and 4 open: a left margin, and a gap between the groups in
  // columns 1 to 3 and 5 to 7.
  grid(shifterA, with(cell(0, 0), {{"-rowspan", "6"}}));
  grid(shifterB, with(cell(0, 4), {{"-rowspan", "4"}}));
  grid(connLable, with(cell(0, 1), {{"-columnspan", "3"}}));
  // Column 3 is the last one connLable spans, so the two share it. applyRefBt grids the button
  // again with these same values after hiding it; change both places together.
  grid(refButton, with(cell(0, 3), {{"-columnspan", "1"}, {"-sticky", "w"}, {"-padx", "15 0"}}));
  grid(gyroLable, with(cell(0, 5), {{"-columnspan", "3"}}));
  // Captions stick east and their values west, so each pair meets at the column border.
  grid(pcName, with(cell(1, 1), {{"-sticky", "e"}}));
  grid(pcName1, with(cell(1, 2), {{"-sticky", "w"}}));
  grid(pcIP, with(cell(1, 5), {{"-sticky", "e"}}));
  grid(pcIP1, with(cell(1, 6), {{"-sticky", "w"}}));
  grid(mouseLoc, with(cell(2, 1), {{"-sticky", "e"}}));
  grid(mouseLocX, with(cell(2, 2), {{"-sticky", "w"}}));
  grid(mouseLocY, with(cell(2, 3), {{"-sticky", "w"}}));
  grid(genral1, with(cell(2, 5), {{"-sticky", "e"}}));
  grid(genral2, with(cell(2, 6), {{"-sticky", "w"}}));
  grid(genral3, with(cell(2, 7), {{"-sticky", "w"}}));
  grid(mouseBt, with(cell(3, 1), {{"-sticky", "e"}}));
  grid(mouseBtClick, with(cell(3, 2), {{"-sticky", "w"}}));
  grid(keyboard1, with(cell(3, 5), {{"-sticky", "e"}}));
  grid(keyboard2, with(cell(3, 6), {{"-sticky", "w"}}));

  // From now on a close is ours to handle: it ends the connection thread first.
  tk->eval({"wm", "protocol", ".", "WM_DELETE_WINDOW", "bm_onCloss"});

  // From here appendLog also inserts into the list box; texts logged earlier are only in txList.
  lbx = ".lbx";
  makeWidget("listbox", lbx, {{"-font", "Helvetica 8"}, {"-fg", "white"}, {"-bg", "grey"}, {"-width", "99"}});
  lbxTital = ".lbxTital";
  makeWidget("label", lbxTital, {{"-text", "Log"}, {"-font", bigFont}, {"-fg", "white"}, {"-bg", DarkGray},
                                 {"-width", "74"}, {"-compound", "center"}});
  // displayQRCode puts its label in row 5, column 6, inside this span; made later, it lies above
  // the list.
  grid(lbx, with(cell(5, 1), {{"-columnspan", "7"}}));
  grid(lbxTital, with(cell(4, 1), {{"-columnspan", "7"}}));

  // Last, so every label and the log exist before the connection thread,
  // the only source of status refreshes, starts.
  startServer();
}

}  // namespace brightmote
