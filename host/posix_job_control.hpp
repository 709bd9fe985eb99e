// Job control on the real platform, as the other POSIX parts reach it: the terminal settings the
// Ctrl-Z and continue handlers put back, and the signal sets they are built from. Internal to
// host/: the globals behind it stay in posix_job_control.cpp.
#pragma once

#include <signal.h>
#include <termios.h>

#include <initializer_list>

namespace sniplist {

// Standard input is a terminal, and this process's group is the one in its foreground.
bool in_foreground();

// Standard output is not a terminal whose foreground group is another than this process's
// (it is none, not the controlling terminal, or this group's). Safe to call from a signal
// handler.
bool picture_in_foreground();

// Stops the process as the terminal stops a background job that writes to it, until it is
// continued in the foreground (see Terminal::wait_for_foreground).
void stop_until_foreground();

// The set of `signal_numbers`. Safe to call from a signal handler.
sigset_t signal_set(std::initializer_list<int> signal_numbers);

// The settings the handlers put back from now on: `run` when the run continues, `shell` while it
// is suspended; a null one is none. The job-control signals are blocked meanwhile, so a handler
// never sees half a copy. Called on the run's thread only, and only while no other thread may
// carry out a suspension: the display's pacer reads the settings there without a lock, and only
// its start and its join order these writes before and after its reads.
void set_job_settings(const termios* run, const termios* shell);

}  // namespace sniplist
