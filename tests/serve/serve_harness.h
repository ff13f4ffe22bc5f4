// What the server tests share: child processes that are always stopped, the
// web servers started from their Debian packages with the project's
// configurations on a free loopback port, a plain HTTP/1.0 client, and the
// program run directly as a CGI, to compare with what a server delivers.
#ifndef JETSTRUCT_TESTS_SERVE_SERVE_HARNESS_H_
#define JETSTRUCT_TESTS_SERVE_SERVE_HARNESS_H_

#include <sys/types.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "scratch_folder.h"

namespace jetstruct::serve {

using EnvList = std::vector<std::pair<std::string, std::string>>;

// A folder of its own for one test, readable by the servers' unprivileged
// users, removed with everything in it at the end. It needs the install
// (serve.install).
class ScratchDir {
 public:
  ScratchDir();
  const std::string& path() const { return path_; }

 private:
  testing_support::ScratchFolder folder_;
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// A started process, stopped and reaped when this object goes: SIGTERM to its
// process group, then SIGKILL if it has not ended within a few seconds. The
// child also gets SIGTERM should the test process die first.
class ChildProcess {
 public:
  struct Options {
    std::vector<std::string> argv;
    EnvList env;                 // the whole environment of the child
    std::string output_path;     // stdout goes here ("" = /dev/null)
    std::string error_path;      // stderr goes here ("" = with stdout)
    std::string user;            // run as this user ("" = as the test)
    // Further descriptors of the child: (its number there, the test's
    // descriptor it is a copy of).
    std::vector<std::pair<int, int>> descriptors;
  };
  explicit ChildProcess(const Options& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool Running();
  // Waits at most `seconds` for the process to end by itself; its exit
  // status, or -1 when it had to be killed.
  int WaitOrKill(double seconds);
  void Stop();

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

int FreeLoopbackPort();

struct HttpResponse {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;
  std::string error;  // set when no complete response came back
  // The value of the first header of that (lower-case) name, or "".
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
};

// Sends `pieces` one write each (TCP_NODELAY, a short pause between them, so
// they leave as separate segments), then reads until the server closes. A
// chunked body comes back joined.
HttpResponse Exchange(int port, const std::vector<std::string>& pieces);

struct CgiResponse {
  int status = 0;        // from the "Status:" header line
  std::string headers;   // the header block, up to the empty line
  std::string body;
  std::string error;
};

// Splits what a CGI program wrote into its header block and body.
CgiResponse ParseCgiOutput(const std::string& output);
// The user the servers run CGI programs as: www-data when the tests run as
// root, else "" (the test's own user).
std::string CgiUser();

// Why CgiUser() cannot read `path`, in one line naming the folder on the way
// that it may not enter; "" when it can.
std::string UnreachableByCgiUser(const std::string& path);

// Runs `program` as a web server would: as CgiUser(), `env` as its whole
// environment, `input` on standard input, standard output a pipe.
CgiResponse RunCgi(const std::string& program, const EnvList& env, const std::string& input);

// The request line's target and the CGI variables a server derives from it.
struct Request {
  std::string method;
  std::string query;          // without "?"; "" for none
  std::string content_type;   // "" for none
  std::vector<std::string> body_pieces;
  // HTTP/1.1, as browsers ask: the server may then send the body in chunks.
  bool http11 = false;
  std::string Body() const;
  // The whole request, the body split into its pieces.
  std::vector<std::string> Wire(const std::string& url_path) const;
  EnvList CgiEnvironment(const std::string& url_path, int port) const;
};

enum class ServerKind { kLighttpd, kApacheCgid, kApacheCgi, kNginxFcgiwrap };
const char* ServerName(ServerKind kind);
inline void PrintTo(ServerKind kind, std::ostream* out) { *out << ServerName(kind); }

// Where `cmake --install` put the program and its configurations.
struct Installed {
  std::string prefix;
  std::string program;      // <prefix>/lib/cgi-bin/jetstruct.cgi
  std::string deploy_dir;   // <prefix>/share/jetstruct
};
Installed InstalledTree();
// The URL paths the configurations publish the program and its form under.
std::string CgiUrl();
std::string FormUrl();
// The installed form page.
std::string FormPage(const Installed& installed);

// A file of the shared real-database folder, or "" when the folder (or the
// file) is absent.
std::string SharedFixture(const std::string& relative);
// The project's own Japanese sample database, or "" when it was not written.
std::string SampleDatabase();

// One web server with the project's configuration, listening on 127.0.0.1.
class WebServer {
 public:
  // Empty when the server's programs are installed; else what is missing.
  static std::string Missing(ServerKind kind);
  // Starts the server in `work_dir`; on failure returns null and says why.
  static std::unique_ptr<WebServer> Start(ServerKind kind, const Installed& installed,
                                          const std::string& work_dir, std::string* why);
  ~WebServer();

  int port() const { return port_; }
  pid_t pid() const { return server_->pid(); }
  std::string Log() const;  // the server's error log, for failure messages

 private:
  WebServer() = default;
  int port_ = 0;
  std::string log_path_;
  std::unique_ptr<ChildProcess> helper_;  // fcgiwrap for nginx
  std::unique_ptr<ChildProcess> server_;
};

// Processes whose parent is `pid` (zombies included).
std::vector<pid_t> ChildrenOf(pid_t pid);
// Processes anywhere on the machine running the executable `path`.
std::vector<pid_t> ProcessesRunning(const std::string& path);

// Where the bodies first differ, for a readable failure message.
std::string DescribeDifference(const std::string& expected, const std::string& actual);

// Shift-JIS (code page 932) bytes as UTF-8, by the C library's converter;
// "" with *ok false when the bytes are not valid code page 932.
std::string Cp932ToUtf8(const std::string& bytes, bool* ok);
// The text between <TITLE> and </TITLE> of a page, as UTF-8.
std::string PageTitle(const std::string& page);

// "%XX" for every byte outside the unreserved set of a URL.
std::string UrlEscape(const std::string& bytes);

}  // namespace jetstruct::serve

#endif  // JETSTRUCT_TESTS_SERVE_SERVE_HARNESS_H_
