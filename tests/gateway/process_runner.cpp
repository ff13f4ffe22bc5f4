#include "process_runner.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

namespace jetstruct::testing_support {
namespace {

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(got));
  }
}

}  // namespace

ProcessRun RunCgi(const std::string& program, const std::vector<std::string>& environment,
           const std::vector<std::string>& body_pieces, Output output, Input input,
           std::chrono::milliseconds pause) {
  // A program that ends without reading its body must not end the test.
  std::signal(SIGPIPE, SIG_IGN);
  int in[2];
  if (input == Input::kRegularFile) {
    in[0] = memfd_create("stdin", 0);
    for (const std::string& piece : body_pieces) {
      if (write(in[0], piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) {
        throw std::runtime_error("write");
      }
    }
    lseek(in[0], 0, SEEK_SET);
    in[1] = -1;
  } else if (pipe(in) != 0) {
    throw std::runtime_error("pipe");
  }
  int out[2] = {-1, -1};
  if (output == Output::kRegularFile) {
    out[0] = memfd_create("stdout", 0);
    out[1] = dup(out[0]);
  } else if (pipe(out) != 0) {
    throw std::runtime_error("pipe");
  }
  if (output == Output::kClosedPipe) {
    close(out[0]);
    out[0] = -1;
  }

  std::vector<char*> envp;
  for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    if (output == Output::kClosedHandle) {
      close(1);
    } else {
      dup2(out[1], 1);
    }
    closefrom(3);
    execve(program.c_str(), argv, envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);

  std::thread feeder([&] {
    if (in[1] < 0) return;
    for (size_t i = 0; i < body_pieces.size(); ++i) {
      if (i > 0) std::this_thread::sleep_for(pause);
      if (write(in[1], body_pieces[i].data(), body_pieces[i].size()) < 0) break;
    }
    if (input == Input::kPipe) close(in[1]);
  });
  ProcessRun run;
  if (output == Output::kPipe) run.output = ReadAll(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  feeder.join();
  if (input == Input::kPipeHeldOpen) close(in[1]);
  if (output == Output::kRegularFile) {
    lseek(out[0], 0, SEEK_SET);
    run.output = ReadAll(out[0]);
  }
  if (out[0] >= 0) close(out[0]);
  run.exited = WIFEXITED(status);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace jetstruct::testing_support
