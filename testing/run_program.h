// Running a built program as a user would, and forking helper processes for
// tests that need several processes on one resource.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct ProgramRun {
  int exitCode = -1;     // -1 when ended by a signal or the timeout
  int signal = 0;        // the signal that ended it, or 0
  bool timedOut = false;
  std::string output;    // standard output
  std::string errors;    // standard error
};

struct RunOptions {
  std::string workingDirectory;  // "" keeps the test's own
  int asUser = -1;               // >= 0: run under that user and group id (tests running as root)
  int timeoutSeconds = 30;       // then SIGKILL, so a hang fails the test instead of stalling it
  std::string input;             // written to standard input, which is then closed
  std::vector<std::string> environment;  // extra NAME=VALUE entries
  int openFileLimit = 0;         // > 0: RLIMIT_NOFILE for the child
};

// Runs `program` with `args` (argv[0] is the program itself).
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const RunOptions& options = {});
// Runs `command` with /bin/sh -c (tests that make sample files with system
// tools: zip, gzip, touch...).
ProgramRun RunShell(const std::string& command, const RunOptions& options = {});
// Options that run the program in `directory`.
RunOptions InDirectory(const std::string& directory);

// Forks; the child runs `body` and ends with its result as exit status
// without running the parent's exit handlers. Returns the child's id, or -1.
int StartChild(const std::function<int()>& body);
// Waits for the child: its exit status, or minus the signal that ended it.
int WaitChild(int pid);
// Ends the child at once (SIGKILL) and reaps it.
void KillChild(int pid);

}  // namespace testing_support
