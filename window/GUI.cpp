// The window's construction, its event loop and the widget helpers.
#include "window/GUI.h"

#include "link/SetupClass.h"
#include "window/ErrorReport.h"
#include "window/IconFile.h"

#include <tcl.h>
#include <tk.h>

namespace brightmote {

GUI::GUI() : tk(std::make_unique<TkInterp>()), ui(std::make_unique<UiQueue>()) {
  // Tk's own handler for errors in script callbacks opens a dialog; ours
  // prints the error like every other callback error.
  tk->createCommand("bgerror", [](const std::vector<std::string>& args) {
    reportError(TclError(args.empty() ? std::string() : args.front()));
  });
  callback("bm_mainWin", [this] { mainWin(); });
  callback("bm_onCloss", [this] { onCloss(); });
  callback("bm_refershW", [this] { refershW(); });
  callback("bm_watchClose", [this] { watchClose(); });

  tk->eval({"wm", "geometry", ".", "869x491"});
  tk->eval({"wm", "title", ".", "Brightmote"});

  loadPicture(bgImgSt, "bgImgSt", get_path("StartUP.png", "Images"));
  loadPicture(bgImgMain, "bgImgMain", get_path("MainWin.png", "Images"));
  loadPicture(bgImgLable, "bgImgLable", get_path("button.png", "Images"));
  loadPlate(bgImg1Lable, "bgImg1Lable", get_path("button1.png", "Images"), BG);
  loadPicture(bgImgrefBt, "bgImgrefBt", get_path("refBag.png", "Images"));
  setIcon(get_path("ic_launcher_round.ico", "icon"));

  bgLable = ".bgLable";
  makeWidget("label", bgLable, {{"-image", bgImgSt}});
  tk->eval({"place", bgLable, "-x", "0", "-y", "0", "-relwidth", "1", "-relheight", "1"});

  tk->eval({"after", "2500", "bm_mainWin"});
}

GUI::~GUI() = default;

std::string GUI::get_path(const std::string& filename, const std::optional<std::string>& extraP,
                          const std::optional<std::string>& bundleDir) {
  // Joins like a path join: an empty part adds nothing, and a part that
  // already ends in the separator gets no second one.
  const auto join = [](const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    return a.back() == '/' ? a + b : a + "/" + b;
  };
  const std::string relative = extraP ? join(*extraP, filename) : filename;
  return bundleDir ? join(*bundleDir, relative) : relative;
}

void GUI::loadPicture(std::string& field, const std::string& name, const std::string& file) {
  field = tk->eval({"image", "create", "photo", name, "-file", file});
}

void GUI::loadPlate(std::string& field, const std::string& name, const std::string& file,
                    const std::string& background) {
  // The value labels redraw their plate with every change of their text,
  // up to once a frame while a device moves the pointer. A picture with
  // translucent pixels makes Tk read the label back from the X server and
  // blend on every redraw; laid over the labels' own background once here,
  // it shows the same and is simply copied.
  const std::string source = tk->eval({"image", "create", "photo", "-file", file});
  const std::string width = tk->eval({"image", "width", source});
  const std::string height = tk->eval({"image", "height", source});
  field = tk->eval({"image", "create", "photo", name, "-width", width, "-height", height});
  tk->eval({field, "put", background, "-to", "0", "0", width, height});
  tk->eval({field, "copy", source, "-compositingrule", "overlay"});
  tk->eval({"image", "delete", source});
}

void GUI::setIcon(const std::string& path) {
  // X11 takes no .ico bitmap: the icon's PNG image becomes a photo.
  const std::vector<unsigned char> png = readIconPng(path);
  const std::string icon = tk->eval({"image", "create", "photo", "bm_icon", "-format", "png", "-data",
                                     TclWord::bytes(png)});
  tk->eval({"wm", "iconphoto", ".", "-default", icon});
}

void GUI::callback(const std::string& name, std::function<void()> body) {
  tk->createCommand(name, [body = std::move(body)](const std::vector<std::string>&) {
    try {
      body();
    } catch (const std::exception& error) {
      reportError(error);
    }
  });
}

void GUI::makeWidget(const std::string& kind, const std::string& path, const Options& options) {
  std::vector<TclWord> words{kind, path};
  for (const auto& [name, value] : options) {
    words.emplace_back(name);
    words.emplace_back(value);
  }
  tk->eval(words);
}

void GUI::grid(const std::string& path, const Options& options) { makeWidget("grid", path, options); }

void GUI::configure(const std::string& path, const Options& options) {
  std::vector<TclWord> words{path, "configure"};
  for (const auto& [name, value] : options) {
    words.emplace_back(name);
    words.emplace_back(value);
  }
  tk->eval(words);
}

void GUI::quit() {
  if (ui->onUiThread()) {
    quitAsked_.store(true);
    return;
  }
  // Handed over like every other change, so lines posted before it still show.
  ui->post([this] { quitAsked_.store(true); });
}

void GUI::mainloop() {
  while (!quitAsked_.load() && Tk_GetNumMainWindows() > 0) Tcl_DoOneEvent(TCL_ALL_EVENTS);
}

void GUI::waitForThreads() {
  // The loop can end while the connection thread still runs (the main
  // window destroyed by other means than our close handler): make it
  // finish the way a close does, or the process would never end.
  if (t && t->running() && setup) {
    setup->endTask.store(true);
    if (soc) soc->close();
  }
  if (t) t->join();
  if (setup) setup->joinThreads();
}

}  // namespace brightmote
