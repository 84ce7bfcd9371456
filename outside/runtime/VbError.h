// VB runtime errors as an exception, and the error-answer step runner.
#pragma once
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace vb {

class VbError : public std::runtime_error {
 public:
  VbError(long number, std::string description, std::string source = "Velomar");
  // An error of the runtime's catalogue: every number the program raises has its text there.
  static VbError of(long number, std::string source = "Velomar");
  long number() const { return number_; }
  const std::string& description() const { return description_; }
  const std::string& source() const { return source_; }

 private:
  long number_;
  std::string description_;
  std::string source_;
};

// The runtime's Spanish text for an error number ("" when unknown).
std::string ErrorText(long number);

// Any exception as a VbError (a std::exception that is not one becomes error 5 with its text).
VbError AsVbError(std::exception_ptr e);

// VB answer codes of a message box.
enum Answer : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

// Runs steps in order. When one throws, `onError` is asked for an answer:
// 4 (retry) runs the failing step again, 5 (ignore) goes on with the next step,
// anything else leaves. Returns true when every step ran to its end or was ignored,
// false when the run was left; `answer` receives the last answer given (0 when none).
using Step = std::function<void()>;
using ErrorHandler = std::function<int(const VbError&)>;
bool RunSteps(std::initializer_list<Step> steps, const ErrorHandler& onError, int* answer = nullptr);
bool RunSteps(const std::vector<Step>& steps, const ErrorHandler& onError, int* answer = nullptr);

}  // namespace vb
