/*
 * A loopback HTTP listener for tests: the constructor binds and listens, then starts a thread
 * running serve until the destructor sets stop_ and joins it. serve waits on the socket, reads
 * each connection's request up to the end of its header plus any Content-Length body, records it
 * and sends the current response before closing. mode_, the scripted responses and the recorded
 * requests are shared with the test thread under mutex_. In SILENT the loop only sleeps and
 * accepts nothing.
 */
#include "tests/dump/test_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

test_http_server::test_http_server(mode m, std::string response, int port_wanted) : mode_(m), response_(std::move(response))
{
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port_wanted));
    socklen_t length = sizeof address;
    // If any step fails, port stays 0 but the thread still starts. getsockname reads back the port
    // the kernel chose when port_wanted is 0.
    if (bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 && listen(fd_, 16) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

test_http_server::~test_http_server()
{
    // The loop checks stop_ each pass, so the 50 ms poll timeout bounds how long join waits,
    // unless a recv is blocked up to its 5 s limit.
    stop_ = true;
    thread_.join();
    close(fd_);
}

void test_http_server::set_answer(mode m, std::string response)
{
    std::lock_guard<std::mutex> lock(mutex_);
    mode_ = m;
    response_ = std::move(response);
    responses_.clear();
}

void test_http_server::set_answers(std::vector<std::string> responses)
{
    std::lock_guard<std::mutex> lock(mutex_);
    mode_ = ANSWER;
    responses_ = std::move(responses);
    // The script restarts at its first entry.
    answered_ = 0;
}

std::vector<std::string> test_http_server::requests()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void test_http_server::serve()
{
    while (!stop_) {
        bool silent;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            silent = mode_ == SILENT;
        }
        if (silent) {
            // Leaves the connections in the kernel's queue, unanswered.
            usleep(20000);
            continue;
        }
        pollfd p = {fd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        const int client = accept(fd_, nullptr, nullptr);
        if (client < 0)
            continue;
        timeval limit = {5, 0};
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        std::string request;
        char block[4096];
        size_t want = std::string::npos;
        // Stops at want bytes or at end, error or timeout; want stays npos until the blank line
        // ends the header.
        for (ssize_t n; request.size() < want && (n = recv(client, block, sizeof block, 0)) > 0;) {
            request.append(block, static_cast<size_t>(n));
            const size_t head = request.find("\r\n\r\n");
            if (want == std::string::npos && head != std::string::npos) {
                const size_t length = request.find("Content-Length: ");
                // Only a Content-Length before the header's end counts. Example: header ends at
                // 100 with "Content-Length: 12", so want = 100 + 4 + 12 = 116.
                want = head + 4 + (length < head ? std::stoul(request.substr(length + 16)) : 0);
            }
        }
        std::string response;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
            // Once the script is spent, the index stays at its last entry, so that response
            // repeats.
            response = responses_.empty() ? response_ : responses_[std::min(answered_++, responses_.size() - 1)];
        }
        send(client, response.data(), response.size(), MSG_NOSIGNAL);
        close(client);
    }
}
