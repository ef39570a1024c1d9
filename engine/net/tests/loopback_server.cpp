/*
 * Runs an HTTP or HTTPS test server as a child Python process and drives it over two pipes.
 * Commands go to its standard input, one per line, and replies come back as lines on its standard
 * output, with free-form strings carried in hex so that any byte can pass. The constructor has to
 * read the port before other calls work, since command() refuses to write while the port is 0.
 * Replies carry no identifier and are matched to commands by order alone, so calls must not
 * overlap. RefusingPort is separate: it reserves a loopback port on which nothing listens.
 */
#include "engine/net/tests/loopback_server.h"

#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace nettest {

namespace {

// Limits the wait for the start-up line and also for the reply to a command.
constexpr int kStartMs = 20000;

std::string hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // The bytes must be unsigned: a negative char shifted right would index before the digit
    // table. Byte 0xc3 gives "c3".
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

std::string unhex(const std::string& token) {
    // Fields are separated by spaces, so an empty one would vanish and shift all that follow. The
    // server writes "-" in its place.
    if (token == "-") {
        return "";
    }
    std::string out;
    out.reserve(token.size() / 2);
    for (size_t i = 0; i + 1 < token.size(); i += 2) {
        out += static_cast<char>(std::stoi(token.substr(i, 2), nullptr, 16));
    }
    return out;
}

// Hex digits need no JSON escaping, whatever the original bytes were.
std::string quoted(const std::string& bytes) {
    return "\"" + hex(bytes) + "\"";
}

// Reads the fields strictly in order, with a count before each list. For example "req 474554 2f61
// 0 - 0" is GET, "/a", no headers, an empty body and no parts.
ServedRequest parseRequest(const std::string& line) {
    std::istringstream in(line);
    std::string token;
    auto next = [&] {
        in >> token;
        return token;
    };
    auto count = [&] { return static_cast<size_t>(std::stoul(next())); };
    ServedRequest request;
    next(); // "req"
    request.method = unhex(next());
    request.path = unhex(next());
    for (size_t headers = count(); headers > 0; --headers) {
        // Read into a variable first, because C++ does not fix the order in which two next() calls
        // in one argument list would run.
        std::string name = unhex(next());
        request.headers.emplace_back(name, unhex(next()));
    }
    request.body = unhex(next());
    for (size_t parts = count(); parts > 0; --parts) {
        ServedPart part;
        part.name = unhex(next());
        part.isFile = next() == "1";
        part.fileName = unhex(next());
        part.contentType = unhex(next());
        part.contents = unhex(next());
        request.parts.push_back(part);
    }
    return request;
}

} // namespace

LoopbackServer::LoopbackServer(const std::string& logPath, const Options& options)
    : m_logPath(logPath), m_tls(!options.certFile.empty()) {
    // A write to a server that died must fail the test, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    int toServer[2];
    int fromServer[2];
    // Close-on-exec keeps the child from inheriting the original descriptors. Had it kept the
    // write end of its own input, it would never see that input close.
    if (pipe2(toServer, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe failed";
        return;
    }
    if (pipe2(fromServer, O_CLOEXEC) != 0) {
        close(toServer[0]);
        close(toServer[1]);
        ADD_FAILURE() << "pipe failed";
        return;
    }
    std::string script = hltest::sourceDir() + "/engine/net/tests/http_test_server.py";
    std::vector<std::string> args{
        HUELINE_PYTHON, script, "--log",          logPath,
        "--lifetime",   "60",   "--max-requests", std::to_string(options.maxRequests)};
    if (m_tls) {
        args.insert(args.end(), {"--cert", options.certFile, "--key", options.keyFile});
    }
    // These pointers lead into the strings of args, so args must not change between here and the
    // spawn.
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toServer[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromServer[1], STDOUT_FILENO);
    int spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends, so that a read from the server reports end of file once
    // the child is gone.
    close(toServer[0]);
    close(fromServer[1]);
    m_toServer = toServer[1];
    m_fromServer = fromServer[0];
    if (spawned != 0) {
        // posix_spawn leaves the pid unspecified when it fails; -1 keeps the destructor from
        // waiting for or killing another process.
        m_pid = -1;
        ADD_FAILURE() << "cannot start " << script;
        return;
    }
    std::string line;
    if (!readLine(&line, kStartMs) || line.rfind("port ", 0) != 0) {
        ADD_FAILURE() << "the test server did not start: " << line;
        return;
    }
    // Skips the five characters of "port ", so "port 43123" gives 43123.
    m_port = std::stoi(line.substr(5));
}

LoopbackServer::~LoopbackServer() {
    if (m_toServer >= 0) {
        // The server exits when its input closes.
        close(m_toServer);
    }
    if (m_pid > 0) {
        int status = 0;
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // waitpid returns 0 while the child is still running. After five seconds it is killed, and
        // the blocking waitpid then collects it so that no zombie remains.
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > limit) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    if (m_fromServer >= 0) {
        close(m_fromServer);
    }
}

std::string LoopbackServer::url(const std::string& path) const {
    return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + path;
}

void LoopbackServer::respond(const std::string& path, const ServerAnswer& answer) {
    std::string headers;
    for (const auto& header : answer.headers) {
        headers += (headers.empty() ? "[" : ",") + quoted(header.first) + "," +
                   quoted(header.second) + "]";
    }
    std::string json =
        "{\"op\":\"respond\",\"path\":" + quoted(path) +
        ",\"status\":" + std::to_string(answer.status) + ",\"body\":" + quoted(answer.body) +
        ",\"delay_ms\":" + std::to_string(answer.delayMs) +
        ",\"chunk_ms\":" + std::to_string(answer.chunkDelayMs) +
        ",\"held\":" + (answer.held ? "true" : "false") +
        ",\"any_query\":" + (answer.anyQuery ? "true" : "false") +
        ",\"once\":" + (answer.once ? "true" : "false") + ",\"headers\":[" + headers + "]}";
    // Waits for the "ok", so the answer is in place before the test sends a request for that path.
    std::string line;
    EXPECT_TRUE(command(json) && readLine(&line, kStartMs) && line == "ok") << line;
}

void LoopbackServer::release(const std::string& path) {
    std::string line;
    EXPECT_TRUE(command("{\"op\":\"release\",\"path\":" + quoted(path) + "}") &&
                readLine(&line, kStartMs) && line == "ok")
        << line;
}

// The server applies timeoutMs itself. The read waits longer than that, so a reply saying that the
// time ran out is still consumed here and is not taken for the reply to the next command.
bool LoopbackServer::waitForRequests(size_t count, int timeoutMs) {
    std::string line;
    return command("{\"op\":\"wait\",\"count\":" + std::to_string(count) +
                   ",\"timeout_ms\":" + std::to_string(timeoutMs) + "}") &&
           readLine(&line, timeoutMs + kStartMs) && line.rfind("ok ", 0) == 0;
}

// One line arrives for each request, closed by "end". A failed command gives an empty list, and a
// failed read gives the requests parsed so far.
std::vector<ServedRequest> LoopbackServer::requests() {
    std::vector<ServedRequest> served;
    if (!command("{\"op\":\"requests\"}")) {
        return served;
    }
    std::string line;
    while (readLine(&line, kStartMs) && line != "end") {
        served.push_back(parseRequest(line));
    }
    return served;
}

std::string LoopbackServer::log() const {
    return hltest::readFile(m_logPath);
}

bool LoopbackServer::command(const std::string& json) {
    if (m_toServer < 0 || m_port == 0) {
        ADD_FAILURE() << "no test server";
        return false;
    }
    std::string line = json + "\n";
    size_t written = 0;
    while (written < line.size()) {
        // A pipe may take only part of the line, so the loop goes on from the last byte written.
        ssize_t n = write(m_toServer, line.data() + written, line.size() - written);
        if (n <= 0) {
            ADD_FAILURE() << "the test server is gone";
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

bool LoopbackServer::readLine(std::string* line, int timeoutMs) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        size_t end = m_pending.find('\n');
        if (end != std::string::npos) {
            *line = m_pending.substr(0, end);
            // One read can bring several lines, so the rest is kept for the next call: after
            // "ok\nreq" this call returns "ok" and leaves "req".
            m_pending.erase(0, end + 1);
            return true;
        }
        // Worked out again on each round, so data that arrives in small pieces does not extend the
        // limit. A complete line already buffered is returned before this check.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        limit - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            return false;
        }
        pollfd ready{m_fromServer, POLLIN, 0};
        // A time-out or an interrupted poll goes back to the top, where the time left decides.
        if (poll(&ready, 1, static_cast<int>(left)) <= 0) {
            continue;
        }
        char buffer[65536];
        ssize_t n = read(m_fromServer, buffer, sizeof buffer);
        if (n <= 0) {
            return false;
        }
        m_pending.append(buffer, static_cast<size_t>(n));
    }
}

// The zeroed address asks for port 0, so the system picks a free one and getsockname reads it
// back. The socket is bound but never listens, so connections to it are refused, and holding it
// keeps the port from being given to another program.
RefusingPort::RefusingPort() {
    m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ADD_FAILURE() << "cannot bind a loopback socket";
        return;
    }
    m_port = ntohs(address.sin_port);
}

// Closing gives the port back, so the object must outlive the requests aimed at it.
RefusingPort::~RefusingPort() {
    if (m_socket >= 0) {
        close(m_socket);
    }
}

} // namespace nettest
