// The monitoring's reading of request heads: where each ends, what it asks, and what is refused.

#include "core/monitor/http_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mvs {
namespace {

TEST(HttpRequestTest, ReadsWhatAnAnswerDependsOn) {
    const std::string text =
        "GET /status.json?x=1 HTTP/1.1\r\nHost: 127.0.0.1:9935\r\nConnection: keep-alive, Close"
        "\r\nUpgrade: websocket\r\n\r\nGET /next HTTP/1.1\r\n";
    const ParsedHead head = parseRequestHead(text);
    ASSERT_EQ(head.state, HeadState::Complete);
    EXPECT_EQ(text.substr(head.size), "GET /next HTTP/1.1\r\n");
    EXPECT_EQ(head.request.method, "GET");
    EXPECT_EQ(head.request.path, "/status.json");
    EXPECT_EQ(head.request.host, "127.0.0.1:9935");
    EXPECT_TRUE(head.request.wantsClose);
    EXPECT_FALSE(head.request.http10);
    EXPECT_FALSE(head.request.hasBody);
}

TEST(HttpRequestTest, TellsEachHeadsStateAndWhatItCarries) {
    struct Case {
        std::string text;
        HeadState state;
        bool http10 = false;
        bool hasBody = false;
        bool hasHost = true;
    };
    const std::vector<Case> table{
        {"GET / HTTP/1.1\r\nHost: a\r\n", HeadState::Incomplete},
        {"GET / HTTP/1.1\r\nHo", HeadState::Incomplete},
        {"\r\n\r\n", HeadState::Incomplete},
        {"\r\nGET / HTTP/1.1\nHost: a\n\n", HeadState::Complete},
        {"GET / HTTP/1.0\r\n\r\n", HeadState::Complete, true, false, false},
        {"POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\n\r\n", HeadState::Complete, false,
         true},
        {"POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 00\r\n\r\n", HeadState::Complete},
        {"POST / HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n", HeadState::Complete,
         false, true},
        {"POST / HTTP/1.1\r\nHost: a\r\nContent-Length: -1\r\n\r\n", HeadState::Malformed},
        {"GET / HTTP/2.0\r\n\r\n", HeadState::Malformed},
        {"GET /\r\n\r\n", HeadState::Malformed},
        {"GET  / HTTP/1.1\r\n\r\n", HeadState::Malformed},
        {"G(T / HTTP/1.1\r\n\r\n", HeadState::Malformed},
        {"GET /a\x01 HTTP/1.1\r\n\r\n", HeadState::Malformed},
        {"GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", HeadState::Malformed},
        {"GET / HTTP/1.1\r\nHost : a\r\n\r\n", HeadState::Malformed},
        {"GET / HTTP/1.1\r\nHost: a\r\n folded\r\n\r\n", HeadState::Malformed},
        {"GET / HTTP/1.1\r\nNoColon\r\n\r\n", HeadState::Malformed},
        {"GET / HTTP/1.1\r\nHost: a\rb\r\n\r\n", HeadState::Malformed},
        {"GET / HTTP/1.1\r\nX: a\x7f\r\n\r\n", HeadState::Malformed},
        {"GET / HTTP/1.1\r\nHost: a\r\nX: a\tb \xe9\r\n\r\n", HeadState::Complete},
    };
    for (const Case& item : table) {
        const ParsedHead head = parseRequestHead(item.text);
        EXPECT_EQ(head.state, item.state) << item.text;
        if (head.state == HeadState::Complete) {
            EXPECT_EQ(head.size, item.text.size()) << item.text;
            EXPECT_EQ(head.request.http10, item.http10) << item.text;
            EXPECT_EQ(head.request.hasBody, item.hasBody) << item.text;
            EXPECT_EQ(head.request.hasHost, item.hasHost) << item.text;
        }
    }
}

}  // namespace
}  // namespace mvs
