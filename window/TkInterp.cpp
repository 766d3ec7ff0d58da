/*
 * Wraps a Tcl interpreter so that C++ and Tcl can call each other. Words hold counted references
 * to Tcl objects, and eval passes their pointers on as one command; a failing code comes back as a
 * TclError with the interpreter's result text. The other way, a created command enters through
 * runCommand, which turns its arguments into strings and exceptions into Tcl errors.
 */
#include "window/TkInterp.h"

#include <tcl.h>
#include <tk.h>

#include <mutex>

namespace brightmote {

TclWord::TclWord(std::string_view text)
    : obj_(Tcl_NewStringObj(text.data(), static_cast<int>(text.size()))) {
  Tcl_IncrRefCount(obj_);
}

TclWord::TclWord(int number) : obj_(Tcl_NewIntObj(number)) { Tcl_IncrRefCount(obj_); }

TclWord::TclWord(Tcl_Obj* obj) : obj_(obj) { Tcl_IncrRefCount(obj_); }

TclWord::TclWord(const TclWord& other) : obj_(other.obj_) { Tcl_IncrRefCount(obj_); }

TclWord::~TclWord() { Tcl_DecrRefCount(obj_); }

// The new object starts with a count of zero; the private constructor raises it to one, so the
// returned word owns it.
TclWord TclWord::bytes(std::span<const unsigned char> data) {
  return TclWord(Tcl_NewByteArrayObj(data.data(), static_cast<int>(data.size())));
}

void TkInterp::Deleter::operator()(Tcl_Interp* interp) const noexcept { Tcl_DeleteInterp(interp); }

namespace {

// Copied at once, since the next command overwrites the interpreter's result.
std::string resultText(Tcl_Interp* interp) { return Tcl_GetStringResult(interp); }

void requireOk(Tcl_Interp* interp, int code) {
  if (code != TCL_OK) throw TclError(resultText(interp));
}

}  // namespace

TkInterp::TkInterp() {
  // Tcl finds its encodings and script library only after this, once per process.
  static std::once_flag found;
  std::call_once(found, [] { Tcl_FindExecutable(nullptr); });

  // Held by the member before the steps that can throw: if one fails, ~TkInterp doesn't run, but
  // the member's deleter still frees the interpreter.
  interp_.reset(Tcl_CreateInterp());
  if (!interp_) throw TclError("cannot create a Tcl interpreter");
  requireOk(raw(), Tcl_Init(raw()));
  requireOk(raw(), Tk_Init(raw()));
  eval({"rename", "send", ""});
}

TkInterp::~TkInterp() = default;

std::string TkInterp::eval(std::initializer_list<TclWord> words) {
  // Checked before the copy, which changes reference counts that Tcl doesn't guard against other
  // threads.
  requireOwnerThread();
  return eval(std::vector<TclWord>(words));
}

void TkInterp::requireOwnerThread() const {
  if (std::this_thread::get_id() != owner_) {
    throw std::logic_error("Tcl called from a thread other than the UI thread");
  }
}

std::string TkInterp::eval(const std::vector<TclWord>& words) {
  requireOwnerThread();
  // Borrowed pointers: `words` keeps the objects alive throughout the call.
  std::vector<Tcl_Obj*> objv;
  objv.reserve(words.size());
  for (const TclWord& word : words) objv.push_back(word.obj());
  // Evaluated at the global level, like any script callback of Tk.
  requireOk(raw(), Tcl_EvalObjv(raw(), static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL));
  return resultText(raw());
}

namespace {

struct CommandData {
  TkInterp::Command body;
};

int runCommand(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  auto* command = static_cast<CommandData*>(data);
  std::vector<std::string> args;
  // objv[0] is the command name, so `cmd a b` has objc 3 and gives two arguments.
  args.reserve(static_cast<std::size_t>(objc > 0 ? objc - 1 : 0));
  for (int i = 1; i < objc; ++i) args.emplace_back(Tcl_GetString(objv[i]));
  try {
    command->body(args);
  } catch (const std::exception& error) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj(error.what(), -1));
    return TCL_ERROR;
  }
  return TCL_OK;
}

void deleteCommand(ClientData data) { delete static_cast<CommandData*>(data); }

}  // namespace

void TkInterp::createCommand(const std::string& name, Command body) {
  requireOwnerThread();
  // Freed here if Tcl refuses the command.
  auto data = std::make_unique<CommandData>(CommandData{std::move(body)});
  if (!Tcl_CreateObjCommand(raw(), name.c_str(), runCommand, data.get(), deleteCommand)) {
    throw TclError("cannot create the command " + name);
  }
  data.release();  // Tcl owns it now and frees it through deleteCommand
}

}  // namespace brightmote
