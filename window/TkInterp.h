#pragma once
// A Tcl interpreter with Tk loaded, owned by one thread (the UI thread).
//
// Every command goes in as a vector of words (Tcl_EvalObjv), so a word is
// never parsed as script: a host name, a received text or an error message
// passed as a word shows as it is, whatever brackets or dollars it holds.
// Nothing here may be used from a thread other than the one that made the
// interpreter; other threads hand their changes over through UiQueue.
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct Tcl_Interp;
struct Tcl_Obj;

namespace brightmote {

// An error reported by Tcl or Tk; the message is Tcl's own result text.
class TclError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// One word of a command: text, a number or raw bytes (picture data).
class TclWord {
public:
  TclWord(std::string_view text);
  TclWord(const char* text) : TclWord(std::string_view(text)) {}
  TclWord(const std::string& text) : TclWord(std::string_view(text)) {}
  TclWord(int number);
  static TclWord bytes(std::span<const unsigned char> data);
  TclWord(const TclWord& other);
  TclWord& operator=(const TclWord&) = delete;
  ~TclWord();
  Tcl_Obj* obj() const noexcept { return obj_; }

private:
  explicit TclWord(Tcl_Obj* obj);
  Tcl_Obj* obj_;
};

class TkInterp {
public:
  // Creates the interpreter, runs Tcl_Init and Tk_Init (which opens the
  // main window "." on $DISPLAY) and removes Tk's `send`, through which
  // any other client of the display could run script in this process.
  // Throws TclError.
  TkInterp();
  ~TkInterp();
  TkInterp(const TkInterp&) = delete;
  TkInterp& operator=(const TkInterp&) = delete;

  // Runs one command made of `words`; returns its result text.
  // Throws TclError with Tcl's message, and std::logic_error, touching
  // nothing of Tcl, when called from another thread than the owner's.
  std::string eval(std::initializer_list<TclWord> words);
  std::string eval(const std::vector<TclWord>& words);

  // Makes a Tcl command `name` that runs `body` with the words it was
  // called with (the command name not included). An exception from `body`
  // becomes a Tcl error with the exception's message.
  using Command = std::function<void(const std::vector<std::string>& args)>;
  void createCommand(const std::string& name, Command body);

  Tcl_Interp* raw() const noexcept { return interp_.get(); }

private:
  void requireOwnerThread() const;

  std::thread::id owner_ = std::this_thread::get_id();
  struct Deleter {
    void operator()(Tcl_Interp* interp) const noexcept;
  };
  std::unique_ptr<Tcl_Interp, Deleter> interp_;
};

}  // namespace brightmote
