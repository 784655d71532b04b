/*
 * Starts a program with posix_spawn, its standard output on a pipe, and reads that output line by
 * line, keeping any unfinished tail in pending_ between calls. Start must come first. ReadLine,
 * Kill and Wait then act on pid_ and out_. Wait sets pid_ to -1, so Running turns false while out_
 * stays open and the rest of the output can still be read. The destructor kills and reaps a child
 * still running and closes the pipe.
 */
#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace plat {

ChildProcess::~ChildProcess() {
    // Killing before waiting keeps the destructor from blocking on a child that would never end by
    // itself.
    if (pid_ > 0) {
        Kill();
        Wait();
    }
    if (out_ >= 0) ::close(out_);
}

bool ChildProcess::Start(const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& env) {
    if (pid_ > 0 || args.empty()) return false;
    int pipeFds[2];
    // The dup2 below gives the child a stdout without the close-on-exec flag, so the child keeps
    // only that copy of the pipe.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;

    std::vector<std::string> envText;
    // The '=' in the prefix test keeps unrelated names: "LANG" replaces "LANG=C" but leaves
    // "LANGUAGE=en".
    for (char** e = environ; *e != nullptr; ++e) {
        bool replaced = false;
        for (const auto& [name, value] : env)
            replaced |= std::strncmp(*e, (name + "=").c_str(), name.size() + 1) == 0;
        if (!replaced) envText.emplace_back(*e);
    }
    for (const auto& [name, value] : env) envText.push_back(name + "=" + value);
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // envp and argv point into envText and args, which must outlive the posix_spawn call.
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int rc =
        ::posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        return false;
    }
    pid_ = pid;
    if (out_ >= 0) ::close(out_);
    out_ = pipeFds[0];
    // A partial line left by an earlier child is dropped.
    pending_.clear();
    return true;
}

bool ChildProcess::ReadLine(std::string& line, int timeoutMs) {
    for (;;) {
        // Lines already buffered come out before any poll, one per call.
        const size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return true;
        }
        if (out_ < 0) return false;
        pollfd p{out_, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeoutMs);
        // An interrupted poll restarts with the full timeout.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char buffer[4096];
        const ssize_t n = ::read(out_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // At end of file, text after the last newline stays in pending_ and is never returned.
        if (n <= 0) return false;
        pending_.append(buffer, static_cast<size_t>(n));
    }
}

void ChildProcess::Kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
}

int ChildProcess::Wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    pid_ = -1;
    if (r < 0) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by SIGKILL (9) gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace plat
