// How every run ends, after a normal end and after a failure report alike: close every channel,
// the key prompt when a failure ended the run at a console, the console given back, the break
// keys and the terminal's echo put back.
#pragma once

#include <optional>

#include "console/text_console.hpp"
#include "failure/failure.hpp"
#include "files/file_channels.hpp"
#include "host/host.hpp"

namespace sniplist {

class RunTermination {
 public:
  // Notes the redirection flags and holds the break keys for the run, and the echo of typed
  // keys when the picture and the keyboard are one terminal.
  explicit RunTermination(Host& host);
  ~RunTermination();
  RunTermination(const RunTermination&) = delete;
  RunTermination& operator=(const RunTermination&) = delete;

  // Writes the report of `failure` to standard output.
  void report(const Failure& failure);
  // The end: `failure` is the one already reported, or nothing for the normal end. A failure
  // met while closing the channels is reported too. Returns the failure that ended the run.
  std::optional<Failure> finish(FileChannels& channels, TextConsole& console,
                                std::optional<Failure> failure);
  // After a stop request: files written out, TEMP.$$$ removed when the run wrote it, console
  // and break keys given back, then the process ends by the same signal.
  void stop(FileChannels& channels, TextConsole& console, int signal_number);

  bool input_redirected() const { return input_redirected_; }
  bool output_redirected() const { return output_redirected_; }

 private:
  void key_prompt();
  // The terminal's echo and the break keys as they were before the run.
  void give_back();

  Host& host_;
  bool input_redirected_;
  bool output_redirected_;
  bool released_ = false;
};

}  // namespace sniplist
