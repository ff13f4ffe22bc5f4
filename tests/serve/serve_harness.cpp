#include "serve_harness.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <iconv.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#ifndef JETSTRUCT_SERVE_PREFIX
#error "JETSTRUCT_SERVE_PREFIX must name the folder that cmake --install filled"
#endif

namespace jetstruct::serve {
namespace {

using std::chrono::milliseconds;

void Sleep(int ms) { std::this_thread::sleep_for(milliseconds(ms)); }

bool Executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

bool RunningAsRoot() { return geteuid() == 0; }

// In a child before exec: become `user`, when there is one to become.
bool BecomeUser(const std::string& user) {
  if (user.empty()) return true;
  const passwd* entry = getpwnam(user.c_str());
  if (entry == nullptr) return false;
  return initgroups(user.c_str(), entry->pw_gid) == 0 && setgid(entry->pw_gid) == 0 &&
         setuid(entry->pw_uid) == 0;
}

// Gives `path` to the user the servers run CGI programs as, when that is
// not the test's own user: what the servers write after they have switched.
bool HandToCgiUser(const std::string& path) {
  const passwd* user = CgiUser().empty() ? nullptr : getpwnam(CgiUser().c_str());
  return user == nullptr || chown(path.c_str(), user->pw_uid, user->pw_gid) == 0;
}

std::string ReadAllFrom(int fd) {
  std::string out;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return out;
    }
  }
}

bool WriteAllTo(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

std::vector<std::string> EnvStrings(const EnvList& env) {
  std::vector<std::string> out;
  for (const auto& [name, value] : env) out.push_back(name + "=" + value);
  return out;
}

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The environment a server process needs: a PATH, nothing of ours.
EnvList ServerEnvironment() { return {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}, {"LANG", "C"}}; }

}  // namespace

// In the install prefix, which the servers' user reaches and which the
// tests' cleanup removes: even a test killed before its destructors ran
// leaves nothing behind.
ScratchDir::ScratchDir()
    : folder_("work", testing_support::ScratchFolder::Reach::kEveryone, JETSTRUCT_SERVE_PREFIX),
      path_(folder_.path().string()) {}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

ChildProcess::ChildProcess(const Options& options) {
  std::vector<std::string> argv = options.argv;
  std::vector<std::string> env = EnvStrings(options.env);
  std::vector<char*> c_argv = CStrings(argv);
  std::vector<char*> c_env = CStrings(env);
  std::string output = options.output_path.empty() ? "/dev/null" : options.output_path;
  std::string errors = options.error_path.empty() ? output : options.error_path;
  pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // A process group of its own, so that Stop reaches whatever it forks.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    int in = open("/dev/null", O_RDONLY);
    int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (const auto& [number, source] : options.descriptors) dup2(source, number);
    if (!BecomeUser(options.user)) _exit(126);
    execve(c_argv[0], c_argv.data(), c_env.data());
    _exit(127);
  }
  setpgid(pid_, pid_);
}

ChildProcess::~ChildProcess() { Stop(); }

bool ChildProcess::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    status_ = status;
    pid_ = -1;
    return false;
  }
  return true;
}

int ChildProcess::WaitOrKill(double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (Running()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(-pid_, SIGKILL);
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return -1;
    }
    Sleep(20);
  }
  return status_;
}

void ChildProcess::Stop() {
  if (pid_ <= 0) return;
  pid_t group = pid_;
  if (Running()) {
    kill(pid_, SIGTERM);
    WaitOrKill(10.0);
  }
  // Whatever it left behind in its group goes too. The group's number cannot
  // have been given to anyone else while any member of it lives.
  kill(-group, SIGKILL);
}

int FreeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

namespace {

int ConnectLoopback(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::string HttpResponse::Header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return value;
  }
  return "";
}

bool HttpResponse::HasHeader(const std::string& name) const {
  for (const auto& header : headers) {
    if (header.first == name) return true;
  }
  return false;
}

namespace {

// A chunked body: hexadecimal size, CR LF, that many bytes, CR LF, and so on
// to the chunk of size 0.
std::string JoinChunks(const std::string& chunked, std::string* error) {
  std::string body;
  size_t at = 0;
  for (;;) {
    size_t line_end = chunked.find("\r\n", at);
    if (line_end == std::string::npos) break;
    size_t size = std::strtoul(chunked.substr(at, line_end - at).c_str(), nullptr, 16);
    at = line_end + 2;
    if (size == 0) return body;
    if (at + size + 2 > chunked.size()) break;
    body.append(chunked, at, size);
    at += size + 2;
  }
  *error = "a chunked body that does not end with its last chunk";
  return body;
}

}  // namespace

HttpResponse Exchange(int port, const std::vector<std::string>& pieces) {
  HttpResponse response;
  int fd = ConnectLoopback(port);
  if (fd < 0) {
    response.error = "cannot connect to 127.0.0.1:" + std::to_string(port);
    return response;
  }
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // A server that never answers must not hang the test.
  timeval limit{30, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) Sleep(30);
    if (send(fd, pieces[i].data(), pieces[i].size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(pieces[i].size())) {
      response.error = "short send";
      close(fd);
      return response;
    }
  }
  std::string raw;
  char buffer[65536];
  for (;;) {
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      raw.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (n < 0) response.error = std::string("receive failed: ") + std::strerror(errno);
      break;
    }
  }
  close(fd);
  size_t head_end = raw.find("\r\n\r\n");
  if (head_end == std::string::npos) {
    if (response.error.empty()) response.error = "no complete header in " + std::to_string(raw.size()) + " bytes";
    return response;
  }
  std::istringstream head(raw.substr(0, head_end));
  std::string line;
  std::getline(head, line);
  if (line.rfind("HTTP/1.", 0) != 0 || line.size() < 12) {
    response.error = "bad status line: " + line;
    return response;
  }
  response.status = std::atoi(line.c_str() + 9);
  while (std::getline(head, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    response.headers.emplace_back(Lower(line.substr(0, colon)), value);
  }
  response.body = raw.substr(head_end + 4);
  if (Lower(response.Header("transfer-encoding")).find("chunked") != std::string::npos) {
    response.body = JoinChunks(response.body, &response.error);
  }
  return response;
}

CgiResponse ParseCgiOutput(const std::string& output) {
  CgiResponse response;
  size_t head_end = output.find("\r\n\r\n");
  if (head_end == std::string::npos) {
    response.error = "no empty line after the CGI header in " + std::to_string(output.size()) + " bytes";
    return response;
  }
  response.headers = output.substr(0, head_end + 2);
  response.body = output.substr(head_end + 4);
  // CGI header names are case-insensitive; "Status" carries the HTTP status.
  std::istringstream head(response.headers);
  std::string line;
  while (std::getline(head, line)) {
    if (Lower(line.substr(0, 7)) == "status:") response.status = std::atoi(line.c_str() + 7);
  }
  if (response.status == 0) response.error = "no Status line in the CGI header";
  return response;
}

std::string CgiUser() {
  return RunningAsRoot() && getpwnam("www-data") != nullptr ? "www-data" : "";
}

std::string UnreachableByCgiUser(const std::string& path) {
  if (CgiUser().empty()) return "";
  // Each folder from the root down, then the file: the first that the user
  // cannot pass is told through the pipe by its length of the path.
  std::vector<size_t> ends;
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    ends.push_back(slash);
  }
  ends.push_back(path.size());
  int answer[2];
  if (pipe2(answer, O_CLOEXEC) != 0) return "pipe failed";
  pid_t pid = fork();
  if (pid == 0) {
    size_t blocked = 0;
    if (!BecomeUser(CgiUser())) {
      blocked = static_cast<size_t>(-1);
    } else {
      for (size_t end : ends) {
        const std::string step = path.substr(0, end);
        if (access(step.c_str(), end == path.size() ? R_OK : X_OK) != 0) {
          blocked = end;
          break;
        }
      }
    }
    ssize_t written = write(answer[1], &blocked, sizeof blocked);
    _exit(written == sizeof blocked ? 0 : 1);
  }
  close(answer[1]);
  size_t blocked = static_cast<size_t>(-1);
  ssize_t got = read(answer[0], &blocked, sizeof blocked);
  close(answer[0]);
  waitpid(pid, nullptr, 0);
  if (got != sizeof blocked || blocked == static_cast<size_t>(-1)) return "cannot become " + CgiUser();
  if (blocked == 0) return "";
  const std::string step = path.substr(0, blocked);
  struct stat info {};
  char mode[8] = "?";
  if (stat(step.c_str(), &info) == 0) std::snprintf(mode, sizeof mode, "%o", info.st_mode & 07777);
  return CgiUser() + ", the user the servers run the program as, cannot " +
         (blocked == path.size() ? "read " : "enter ") + step + " (mode " + mode + ") on the way to " + path;
}

CgiResponse RunCgi(const std::string& program, const EnvList& env, const std::string& input) {
  if (std::string blocked = UnreachableByCgiUser(program); !blocked.empty()) {
    CgiResponse failed;
    failed.error = blocked;
    return failed;
  }
  int in_pipe[2], out_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) {
    CgiResponse failed;
    failed.error = "pipe failed";
    return failed;
  }
  std::vector<std::string> argv{program};
  std::vector<std::string> env_strings = EnvStrings(env);
  std::vector<char*> c_argv = CStrings(argv);
  std::vector<char*> c_env = CStrings(env_strings);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    if (!BecomeUser(CgiUser())) _exit(126);
    execve(c_argv[0], c_argv.data(), c_env.data());
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  // The input goes in while the output comes out, as a server does it: a
  // program that writes before it has read all its input must not stall.
  signal(SIGPIPE, SIG_IGN);
  std::thread feeder([&] {
    WriteAllTo(in_pipe[1], input);
    close(in_pipe[1]);
  });
  std::string output = ReadAllFrom(out_pipe[0]);
  close(out_pipe[0]);
  feeder.join();
  waitpid(pid, nullptr, 0);
  return ParseCgiOutput(output);
}

std::string Request::Body() const {
  std::string body;
  for (const auto& piece : body_pieces) body += piece;
  return body;
}

std::vector<std::string> Request::Wire(const std::string& url_path) const {
  std::string head = method + " " + url_path + (query.empty() ? "" : "?" + query) +
                     (http11 ? " HTTP/1.1\r\n" : " HTTP/1.0\r\n");
  // As browsers ask: a server that compressed the page would show here.
  head += "Host: 127.0.0.1\r\nConnection: close\r\nAccept-Encoding: gzip, deflate\r\n";
  if (!content_type.empty()) head += "Content-Type: " + content_type + "\r\n";
  if (method == "POST") head += "Content-Length: " + std::to_string(Body().size()) + "\r\n";
  head += "\r\n";
  std::vector<std::string> pieces{head};
  for (const auto& piece : body_pieces) pieces.push_back(piece);
  return pieces;
}

EnvList Request::CgiEnvironment(const std::string& url_path, int port) const {
  EnvList env{{"GATEWAY_INTERFACE", "CGI/1.1"},
              {"REQUEST_METHOD", method},
              {"QUERY_STRING", query},
              {"SCRIPT_NAME", url_path},
              {"SERVER_NAME", "127.0.0.1"},
              {"SERVER_PORT", std::to_string(port)},
              {"SERVER_PROTOCOL", http11 ? "HTTP/1.1" : "HTTP/1.0"},
              {"REMOTE_ADDR", "127.0.0.1"}};
  if (!content_type.empty()) env.emplace_back("CONTENT_TYPE", content_type);
  if (method == "POST") env.emplace_back("CONTENT_LENGTH", std::to_string(Body().size()));
  return env;
}

const char* ServerName(ServerKind kind) {
  switch (kind) {
    case ServerKind::kLighttpd: return "lighttpd";
    case ServerKind::kApacheCgid: return "apache2_cgid";
    case ServerKind::kApacheCgi: return "apache2_cgi";
    case ServerKind::kNginxFcgiwrap: return "nginx_fcgiwrap";
  }
  return "unknown";
}

Installed InstalledTree() {
  return Installed{JETSTRUCT_SERVE_PREFIX, JETSTRUCT_SERVE_CGI_PROGRAM, JETSTRUCT_SERVE_DEPLOY_DIR};
}

std::string CgiUrl() { return JETSTRUCT_SERVE_CGI_URL; }

std::string FormUrl() { return JETSTRUCT_SERVE_FORM_URL; }

std::string FormPage(const Installed& installed) { return ReadFile(installed.deploy_dir + "/jetstruct.html"); }

std::string SharedFixture(const std::string& relative) {
  std::string folder = JETSTRUCT_SHARED_FIXTURES;
  if (!std::filesystem::is_directory(folder)) return "";
  std::string path = folder + "/" + relative;
  return FileExists(path) ? path : "";
}

std::string SampleDatabase() {
  std::string path = JETSTRUCT_SERVE_SAMPLE_DB;
  return FileExists(path) ? path : "";
}

namespace {

constexpr const char kLighttpd[] = "/usr/sbin/lighttpd";
constexpr const char kLighttpdDebianCgi[] = "/etc/lighttpd/conf-available/10-cgi.conf";
constexpr const char kApache[] = "/usr/sbin/apache2";
constexpr const char kApacheModules[] = "/usr/lib/apache2/modules";
constexpr const char kNginx[] = "/usr/sbin/nginx";
constexpr const char kFcgiwrap[] = "/usr/sbin/fcgiwrap";

// The main configuration of each server is the least that runs it alone in
// `work` on `port`; everything about the program comes from the installed
// configuration that it includes.
std::string LighttpdMain(const std::string& work, int port, const std::string& include) {
  std::string conf;
  conf += "server.document-root = \"" + work + "/www\"\n";
  conf += "server.bind = \"127.0.0.1\"\n";
  conf += "server.port = " + std::to_string(port) + "\n";
  conf += "server.errorlog = \"" + work + "/error.log\"\n";
  conf += "server.upload-dirs = ( \"" + work + "/uploads\" )\n";
  if (!CgiUser().empty()) {
    conf += "server.username = \"" + CgiUser() + "\"\nserver.groupname = \"" + CgiUser() + "\"\n";
  }
  // Debian's CGI setting for all of /cgi-bin/, which the configuration's
  // own blocks must prevail over.
  if (FileExists(kLighttpdDebianCgi)) conf += "include \"" + std::string(kLighttpdDebianCgi) + "\"\n";
  conf += "include \"" + include + "\"\n";
  return conf;
}

std::string ApacheMain(const std::string& work, int port, const std::string& include, bool cgid) {
  auto module = [](const std::string& name, const std::string& file) {
    return "LoadModule " + name + " " + std::string(kApacheModules) + "/" + file + "\n";
  };
  std::string conf;
  conf += "ServerRoot \"" + work + "\"\n";
  conf += "ServerName 127.0.0.1\n";
  conf += "Listen 127.0.0.1:" + std::to_string(port) + "\n";
  conf += "PidFile \"" + work + "/apache2.pid\"\n";
  conf += "DefaultRuntimeDir \"" + work + "\"\n";
  conf += "Mutex file:" + work + " default\n";
  conf += "ErrorLog \"" + work + "/error.log\"\n";
  conf += "LogLevel warn\n";
  if (cgid) {
    conf += module("mpm_event_module", "mod_mpm_event.so");
    conf += module("cgid_module", "mod_cgid.so");
    conf += "ScriptSock \"" + work + "/cgid.sock\"\n";
  } else {
    conf += module("mpm_prefork_module", "mod_mpm_prefork.so");
    conf += module("cgi_module", "mod_cgi.so");
  }
  conf += module("authz_core_module", "mod_authz_core.so");
  conf += module("alias_module", "mod_alias.so");
  // Compression of HTML on, as Debian has it, for the configuration to turn
  // off.
  conf += module("env_module", "mod_env.so");
  conf += module("filter_module", "mod_filter.so");
  conf += module("deflate_module", "mod_deflate.so");
  conf += "AddOutputFilterByType DEFLATE text/html\n";
  if (!CgiUser().empty()) conf += "User " + CgiUser() + "\nGroup " + CgiUser() + "\n";
  conf += "DocumentRoot \"" + work + "/www\"\n";
  conf += "<Directory />\n  Require all denied\n</Directory>\n";
  conf += "<Directory \"" + work + "/www\">\n  Require all granted\n</Directory>\n";
  conf += "Include \"" + include + "\"\n";
  return conf;
}

std::string NginxMain(const std::string& work, int port, const std::string& include) {
  std::string conf;
  conf += "daemon off;\nmaster_process on;\nworker_processes 2;\n";
  if (!CgiUser().empty()) conf += "user " + CgiUser() + ";\n";
  conf += "pid " + work + "/nginx.pid;\n";
  conf += "error_log " + work + "/error.log warn;\n";
  conf += "events { worker_connections 512; }\n";
  // Compression on, as Debian has it, for the configuration to turn off.
  conf += "http {\n  access_log off;\n  gzip on;\n  gzip_min_length 1;\n";
  for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
    conf += std::string("  ") + kind + "_temp_path " + work + "/" + kind + "-temp;\n";
  }
  conf += "  server {\n    listen 127.0.0.1:" + std::to_string(port) + ";\n";
  conf += "    root " + work + "/www;\n";
  conf += "    include " + include + ";\n  }\n}\n";
  return conf;
}

// True once the server in `child` answers on 127.0.0.1:port with `token`
// for /identity.txt: a port found free may meanwhile have gone to another
// test's server, which must not be taken for this one. Gives up after a
// bounded number of tries or when `child` has ended.
bool WaitForServer(int port, ChildProcess& child, const std::string& token) {
  for (int attempt = 0; attempt < 250; ++attempt) {
    if (!child.Running()) return false;
    int fd = ConnectLoopback(port);
    if (fd >= 0) {
      close(fd);
      HttpResponse answer = Exchange(port, {"GET /identity.txt HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"});
      return answer.status == 200 && answer.body == token;
    }
    Sleep(20);
  }
  return false;
}

std::string ReplaceOnce(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at == std::string::npos || text.find(from, at + 1) != std::string::npos) return "";
  return text.replace(at, from.size(), to);
}

}  // namespace

std::string WebServer::Missing(ServerKind kind) {
  switch (kind) {
    case ServerKind::kLighttpd:
      return Executable(kLighttpd) ? "" : "lighttpd is not installed (apt-get install lighttpd)";
    case ServerKind::kApacheCgid:
    case ServerKind::kApacheCgi:
      return Executable(kApache) ? "" : "apache2 is not installed (apt-get install apache2)";
    case ServerKind::kNginxFcgiwrap:
      if (!Executable(kNginx)) return "nginx is not installed (apt-get install nginx)";
      return Executable(kFcgiwrap) ? "" : "fcgiwrap is not installed (apt-get install fcgiwrap)";
  }
  return "unknown server";
}

std::unique_ptr<WebServer> WebServer::Start(ServerKind kind, const Installed& installed,
                                            const std::string& work, std::string* why) {
  for (const std::string& needed : {installed.program, work}) {
    if (std::string blocked = UnreachableByCgiUser(needed); !blocked.empty()) {
      *why = blocked;
      return nullptr;
    }
  }
  std::unique_ptr<WebServer> server(new WebServer);
  for (const char* sub : {"/www", "/uploads"}) mkdir((work + sub).c_str(), 0755);
  server->log_path_ = work + "/error.log";
  WriteFile(server->log_path_, "");
  // lighttpd opens its log, and keeps large request bodies in its upload
  // folder, after it has become the CGI user.
  if (!HandToCgiUser(server->log_path_) || !HandToCgiUser(work + "/uploads")) {
    *why = "cannot hand the server's files to " + CgiUser();
    return nullptr;
  }
  const std::string output = work + "/server-output.log";
  const std::string token = work + " " + std::to_string(getpid());
  WriteFile(work + "/www/identity.txt", token);
  // A port found free may be taken before the server binds it: try again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    server->port_ = FreeLoopbackPort();
    ChildProcess::Options options;
    options.env = ServerEnvironment();
    options.output_path = output;
    switch (kind) {
      case ServerKind::kLighttpd: {
        std::string conf = work + "/lighttpd.conf";
        WriteFile(conf, LighttpdMain(work, server->port_, installed.deploy_dir + "/lighttpd/jetstruct.conf"));
        options.argv = {kLighttpd, "-D", "-f", conf};
        break;
      }
      case ServerKind::kApacheCgid:
      case ServerKind::kApacheCgi: {
        std::string conf = work + "/apache2.conf";
        WriteFile(conf, ApacheMain(work, server->port_, installed.deploy_dir + "/apache2/jetstruct.conf",
                                   kind == ServerKind::kApacheCgid));
        options.argv = {kApache, "-DFOREGROUND", "-f", conf};
        break;
      }
      case ServerKind::kNginxFcgiwrap: {
        // The installed snippet names the system's fcgiwrap socket; this
        // server gets an fcgiwrap of its own, which runs the program as the
        // other servers do (Debian's fcgiwrap service runs as www-data).
        const std::string socket_dir = work + "/fcgiwrap";
        mkdir(socket_dir.c_str(), 0755);
        if (!HandToCgiUser(socket_dir)) {
          *why = "cannot hand " + socket_dir + " to " + CgiUser();
          return nullptr;
        }
        const std::string socket = socket_dir + "/fcgiwrap.sock";
        std::string snippet = ReplaceOnce(ReadFile(installed.deploy_dir + "/nginx/jetstruct.conf"),
                                          std::string("unix:") + JETSTRUCT_SERVE_FCGIWRAP_SOCKET,
                                          "unix:" + socket);
        if (snippet.empty()) {
          *why = "the nginx configuration does not name its fcgiwrap socket exactly once";
          return nullptr;
        }
        WriteFile(work + "/jetstruct.conf", snippet);
        // "include fastcgi_params" is relative to the main configuration.
        WriteFile(work + "/fastcgi_params", ReadFile("/etc/nginx/fastcgi_params"));
        std::string conf = work + "/nginx.conf";
        WriteFile(conf, NginxMain(work, server->port_, work + "/jetstruct.conf"));
        if (!server->helper_) {
          ChildProcess::Options wrap;
          wrap.env = ServerEnvironment();
          wrap.output_path = work + "/fcgiwrap.log";
          wrap.argv = {kFcgiwrap, "-c", "8", "-s", "unix:" + socket};
          wrap.user = CgiUser();
          server->helper_ = std::make_unique<ChildProcess>(wrap);
          // nginx answers 502 until fcgiwrap listens.
          for (int tries = 0; tries < 250 && !FileExists(socket) && server->helper_->Running(); ++tries) {
            Sleep(20);
          }
          if (!FileExists(socket)) {
            *why = "fcgiwrap did not start; its output:\n" + ReadFile(wrap.output_path);
            return nullptr;
          }
        }
        options.argv = {kNginx, "-p", work + "/", "-c", conf};
        break;
      }
    }
    server->server_ = std::make_unique<ChildProcess>(options);
    if (WaitForServer(server->port_, *server->server_, token)) return server;
    server->server_.reset();
  }
  *why = std::string(ServerName(kind)) + " did not start; its output:\n" + ReadFile(output) +
         "\nits error log:\n" + server->Log();
  return nullptr;
}

WebServer::~WebServer() {
  server_.reset();
  helper_.reset();
}

std::string WebServer::Log() const { return ReadFile(log_path_); }

namespace {

// Fields of /proc/PID/stat after the command name: state, then the parent.
bool ParentOf(pid_t pid, pid_t* parent) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  size_t close_paren = stat.rfind(')');
  if (close_paren == std::string::npos) return false;
  char state = 0;
  int ppid = 0;
  if (std::sscanf(stat.c_str() + close_paren + 1, " %c %d", &state, &ppid) != 2) return false;
  *parent = ppid;
  return true;
}

template <typename Visit>
void ForEachProcess(Visit visit) {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return;
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    if (pid > 0 && *end == '\0') visit(static_cast<pid_t>(pid));
  }
  closedir(proc);
}

}  // namespace

std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  ForEachProcess([&](pid_t candidate) {
    pid_t parent = 0;
    if (ParentOf(candidate, &parent) && parent == pid) children.push_back(candidate);
  });
  return children;
}

std::vector<pid_t> ProcessesRunning(const std::string& path) {
  std::vector<pid_t> found;
  std::error_code ec;
  std::filesystem::path wanted = std::filesystem::weakly_canonical(path, ec);
  ForEachProcess([&](pid_t candidate) {
    std::error_code read_ec;
    auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(candidate) + "/exe", read_ec);
    if (!read_ec && exe == wanted) found.push_back(candidate);
  });
  return found;
}

std::string DescribeDifference(const std::string& expected, const std::string& actual) {
  size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  auto around = [at](const std::string& s) {
    size_t from = at < 40 ? 0 : at - 40;
    std::string out;
    for (size_t i = from; i < s.size() && i < at + 40; ++i) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      char hex[8];
      if (c >= 0x20 && c < 0x7f) {
        out += static_cast<char>(c);
      } else {
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
      }
    }
    return out;
  };
  std::ostringstream out;
  out << "expected " << expected.size() << " bytes, got " << actual.size() << "; first difference at byte "
      << at << "\n  expected: ..." << around(expected) << "...\n  actual:   ..." << around(actual) << "...";
  return out.str();
}

std::string Cp932ToUtf8(const std::string& bytes, bool* ok) {
  *ok = false;
  iconv_t converter = iconv_open("UTF-8", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) return "";
  std::string out(bytes.size() * 3 + 16, '\0');
  char* in_at = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  char* out_at = out.data();
  size_t out_left = out.size();
  size_t r = iconv(converter, &in_at, &in_left, &out_at, &out_left);
  iconv_close(converter);
  if (r == static_cast<size_t>(-1)) return "";
  out.resize(out.size() - out_left);
  *ok = true;
  return out;
}

std::string PageTitle(const std::string& page) {
  bool ok = false;
  std::string text = Cp932ToUtf8(page, &ok);
  size_t open = text.find("<TITLE>");
  size_t close = text.find("</TITLE>");
  if (!ok || open == std::string::npos || close == std::string::npos || close < open) return "";
  return text.substr(open + 7, close - open - 7);
}

std::string UrlEscape(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace jetstruct::serve
