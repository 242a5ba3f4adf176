// A listener of the test's own on 127.0.0.1 that answers as an engine
// never should (or, switched, as one should, or request by request as a
// script says), for the senders' and the shipper's tests.
#ifndef VLM_TESTS_DUMP_TEST_HTTP_SERVER_H
#define VLM_TESTS_DUMP_TEST_HTTP_SERVER_H

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Listens on a free port from construction to destruction. ANSWER reads
// each request whole, keeps it and sends the response; CUT_SHORT does the
// same with a response that promises more than it holds; SILENT accepts
// nothing, so that the kernel completes the connections and nobody ever
// answers. The mode and response may change while it listens.
class test_http_server {
public:
    enum mode { ANSWER, CUT_SHORT, SILENT };
    // port 0: a free port of the kernel's choice.
    test_http_server(mode m, std::string response, int port = 0);
    ~test_http_server();
    test_http_server(const test_http_server &) = delete;
    test_http_server &operator=(const test_http_server &) = delete;

    // From now on, answers as m with response.
    void set_answer(mode m, std::string response);
    // From now on, answers the requests in turn with responses (ANSWER),
    // the last one again once they are spent.
    void set_answers(std::vector<std::string> responses);
    // Every request read so far, whole, in arrival order.
    std::vector<std::string> requests();
    int port = 0;  // 0 when no port could be had

private:
    void serve();
    std::mutex mutex_;
    mode mode_;
    std::string response_;
    std::vector<std::string> responses_;  // set_answers: the next ones, in turn
    size_t answered_ = 0;                  // of responses_
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<std::string> requests_;
};

#endif
