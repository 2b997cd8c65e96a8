/*
 * Runs an external program without a shell and captures its outcome. RunProcess connects four
 * close-on-exec pipes: standard input, standard output, standard error, and a status pipe through
 * which a child whose exec fails reports errno. The parent feeds the input and reads both outputs
 * in one poll loop, then waits for the child and fills TProcessResult. SplitParameters turns a
 * parameter text into argv words with shell-like quoting, and ShellWord quotes a single word back
 * for /bin/sh.
 */
#include "tasks/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tasks/TaskTypes.h"

namespace vod {
namespace {

struct TPipe {
  int fd[2] = {-1, -1};
  // O_CLOEXEC keeps these descriptors out of the executed program, except where dup2 copies them
  // onto 0, 1 and 2.
  TPipe() {
    if (::pipe2(fd, O_CLOEXEC) != 0) throw ETaskError(std::string("pipe: ") + std::strerror(errno));
  }
  ~TPipe() {
    Close(0);
    Close(1);
  }
  void Close(int end) {
    if (fd[end] >= 0) ::close(fd[end]);
    fd[end] = -1;
  }
};

}  // namespace

TProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input) {
  TProcessResult result;
  TPipe in, out, err, status;
  std::vector<char*> args;
  // The pointer array is built before fork, so that between fork and exec the child only calls
  // dup2, signal, execvp, write and _exit.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw ETaskError(std::string("fork: ") + std::strerror(errno));
  // In the child, standard input, output and error become the pipe ends, SIGPIPE gets its default
  // handling back, and the program replaces the process. The code after execvp runs only when exec
  // failed.
  if (pid == 0) {
    ::dup2(in.fd[0], 0);
    ::dup2(out.fd[1], 1);
    ::dup2(err.fd[1], 2);
    ::signal(SIGPIPE, SIG_DFL);
    ::execvp(args[0], args.data());
    // errno is saved before write can change it. After a successful exec, close-on-exec shuts the
    // status pipe instead, which the parent reads as zero bytes.
    const int code = errno;
    (void)!::write(status.fd[1], &code, sizeof code);
    ::_exit(127);
  }
  // The parent closes the child's ends, so reading output sees end of file once the child closes
  // its own.
  in.Close(0);
  out.Close(1);
  err.Close(1);
  status.Close(1);
  std::size_t written = 0;
  // Empty input closes standard input at once, so the child sees end of file. Otherwise,
  // non-blocking writes let a partial write return to the poll loop instead of waiting.
  if (input.empty())
    in.Close(1);
  else
    ::fcntl(in.fd[1], F_SETFL, O_NONBLOCK);
  // A child that stops reading must not kill this process with SIGPIPE: the signal is held back
  // while feeding and a pending one is consumed afterwards.
  sigset_t pipeSignal, previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  // Feed and drain at once, so that neither side blocks on a full pipe.
  while (out.fd[0] >= 0 || err.fd[0] >= 0) {
    pollfd fds[3];
    int n = 0;
    if (out.fd[0] >= 0) fds[n++] = {out.fd[0], POLLIN, 0};
    if (err.fd[0] >= 0) fds[n++] = {err.fd[0], POLLIN, 0};
    if (in.fd[1] >= 0) fds[n++] = {in.fd[1], POLLOUT, 0};
    if (::poll(fds, static_cast<nfds_t>(n), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == in.fd[1]) {
        const ssize_t w = ::write(in.fd[1], input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<std::size_t>(w);
        // Any other write error, such as EPIPE when the child has closed its input, ends feeding
        // as if all the input had been written.
        if (w < 0 && errno != EINTR && errno != EAGAIN) written = input.size();
        if (written >= input.size()) in.Close(1);
        continue;
      }
      char buffer[4096];
      const ssize_t r = ::read(fds[i].fd, buffer, sizeof buffer);
      if (r > 0) {
        (fds[i].fd == out.fd[0] ? result.Output : result.Errors)
            .append(buffer, static_cast<std::size_t>(r));
      } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
        // End of file or a real read error closes that output pipe. The loop ends when both output
        // pipes are closed, even if input is still unwritten.
        if (fds[i].fd == out.fd[0])
          out.Close(0);
        else
          err.Close(0);
      }
    }
  }
  in.Close(1);
  const timespec noWait{0, 0};
  // With a zero timeout, this consumes every pending SIGPIPE without waiting, before the old mask
  // is restored.
  while (sigtimedwait(&pipeSignal, nullptr, &noWait) > 0) {
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  int code = 0;
  // A full errno on the status pipe means exec failed: ExitCode stays -1 and Errors names the
  // program and the reason.
  if (::read(status.fd[0], &code, sizeof code) == static_cast<ssize_t>(sizeof code)) {
    result.Errors = argv[0] + ": " + std::strerror(code);
    return result;
  }
  if (WIFEXITED(wstatus)) result.ExitCode = WEXITSTATUS(wstatus);
  // A child ended by a signal keeps ExitCode -1 and reports its signal number.
  if (WIFSIGNALED(wstatus)) result.Signal = WTERMSIG(wstatus);
  return result;
}

std::vector<std::string> SplitParameters(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else if (c == '\'') {
      const std::size_t end = text.find('\'', i + 1);
      if (end == std::string::npos) throw ETaskError("The parameters have an unterminated quote.");
      word += text.substr(i + 1, end - i - 1);
      i = end;
      inWord = true;
    } else if (c == '"') {
      std::size_t j = i + 1;
      for (; j < text.size() && text[j] != '"'; ++j) {
        // Inside double quotes only \, ", $ and ` are escaped; a backslash before any other
        // character stays in the word.
        if (text[j] == '\\' && j + 1 < text.size() && std::strchr("\\\"$`", text[j + 1])) ++j;
        word += text[j];
      }
      if (j >= text.size()) throw ETaskError("The parameters have an unterminated quote.");
      i = j;
      inWord = true;
    } else if (c == '\\' && i + 1 < text.size()) {
      // Outside quotes, a backslash takes the next character literally. A backslash as the last
      // character falls to the last branch and is kept.
      word += text[++i];
      inWord = true;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

std::string ShellWord(const std::string& text) {
  std::string out = "'";
  // Example: it's becomes 'it'"'"'s'.
  for (char c : text) out += c == '\'' ? std::string("'\"'\"'") : std::string(1, c);
  return out + "'";
}

}  // namespace vod
