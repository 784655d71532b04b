// A child process whose standard output is read line by line, and which can
// be killed at once: for programs that check what a process leaves behind
// when it dies at a random moment.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace plat {

class ChildProcess {
public:
    ChildProcess() = default;
    // Kills and reaps a child still running.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program (args[0] is its path) with these variables added
    // to this process's environment. False when it could not be started.
    bool Start(const std::vector<std::string>& args,
               const std::vector<std::pair<std::string, std::string>>& env);
    // The next line the child wrote (without its end), waiting at most
    // timeoutMs. False at the end of the output or on the timeout.
    bool ReadLine(std::string& line, int timeoutMs);
    // Kills the child with SIGKILL: it stops wherever it is.
    void Kill();
    // Waits for the child to end (what it wrote can still be read); its exit code, or 128 + the
    // signal that ended it, or -1 when there is no child.
    int Wait();
    bool Running() const { return pid_ > 0; }

private:
    int pid_ = -1;
    int out_ = -1;
    std::string pending_;
};

}  // namespace plat
