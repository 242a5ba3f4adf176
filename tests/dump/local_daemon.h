// For tests that run a real engine or collector from Debian's packages: the
// program's path, a free port of 127.0.0.1, one plain HTTP request, and the
// daemon killed and waited for on every way out of a test.
#ifndef VLM_TESTS_LOCAL_DAEMON_H
#define VLM_TESTS_LOCAL_DAEMON_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

// The path of program in PATH (and the system directories), or empty.
inline std::string local_program(const std::string &program)
{
    std::string dirs = getenv("PATH") != nullptr ? getenv("PATH") : "";
    dirs += ":/usr/bin:/usr/sbin:/bin:/sbin";
    std::stringstream split(dirs);
    for (std::string dir; std::getline(split, dir, ':');) {
        const std::string path = dir + "/" + program;
        if (!dir.empty() && access(path.c_str(), X_OK) == 0)
            return path;
    }
    return "";
}

// A TCP port of 127.0.0.1 that was free a moment ago; 0 when none was had.
inline int local_free_port()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// One HTTP/1.0 GET of target from 127.0.0.1:port: the whole response
// (status line, headers, body), or empty when the connection fails. Each
// read waits 10 s at most.
inline std::string local_http_get(int port, const std::string &target)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    timeval limit = {10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    std::string response;
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        const std::string request = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char block[4096];
            for (ssize_t n; (n = recv(fd, block, sizeof block, 0)) > 0;)
                response.append(block, static_cast<size_t>(n));
        }
    }
    close(fd);
    return response;
}

// A daemon started in the background, killed and waited for when the
// test ends, whichever way.
struct local_daemon {
    pid_t pid = -1;
    ~local_daemon()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

#endif
