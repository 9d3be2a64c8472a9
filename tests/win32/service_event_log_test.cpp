/*
 * Checks which log lines reach the Windows event log and in what form. eventTypeOfLine() picks the
 * event type from the tag after the time stamp, and the sink uses a function it is given to report
 * the lines that have a type. The second test passes in a function that collects the events, so
 * just the last one writes to the system's log.
 */
#include "win32/service_event_log.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mvs {
namespace {

TEST(EventLogSinkTest, OnlyTheStartErrorsAndWarningsGoToTheEventLog) {
    // No type means that the line stays out of the event log, as do untagged and empty lines.
    const std::vector<std::pair<std::string, std::optional<WORD>>> cases{
        {"2026/12/15 21:00:00 <START> Waiting for data...", EVENTLOG_INFORMATION_TYPE},
        {"2026/12/15 21:00:00 <ERROR> COM port may have been removed", EVENTLOG_ERROR_TYPE},
        {"2026/12/15 21:00:00 <WARNING> No connection to server", EVENTLOG_WARNING_TYPE},
        {"2026/12/15 21:00:00 <RX> Radio - ACK", std::nullopt},
        {"2026/12/15 21:00:00 <TX> Radio (100,1000)", std::nullopt},
        {"2026/12/15 21:00:00 <DISCONNECT> Zantor", std::nullopt},
        {"2026/12/15 21:00:00 <DEBUG> TX=...", std::nullopt},
        {"2026/12/15 21:00:00 Attempting to connect", std::nullopt},
        // The tag counts only where the text begins.
        {"2026/12/15 21:00:00 <RX> text with <ERROR> inside", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [line, type] : cases) {
        EXPECT_EQ(eventTypeOfLine(line), type) << line;
    }
}

TEST(EventLogSinkTest, AnEventCarriesTheLineWithoutTheLogsStampInUtf16) {
    std::vector<std::pair<WORD, std::wstring>> events;
    EventLogSink sink(
        [&events](WORD type, const std::wstring& text) { events.emplace_back(type, text); });
    // Goes in first and must leave no trace: three lines make two events.
    sink.logLine("2026/12/15 21:00:00 <RX> Radio - ACK");
    sink.logLine("2026/12/15 21:00:01 <ERROR> Could not open C:\\Réglages");
    sink.logLine("2026/12/15 21:00:02 <WARNING> No connection");
    // The é arrives as two bytes of UTF-8 and must leave as the single UTF-16 unit 0x00E9.
    const std::vector<std::pair<WORD, std::wstring>> expected{
        {EVENTLOG_ERROR_TYPE, L"<ERROR> Could not open C:\\R\u00e9glages"},
        {EVENTLOG_WARNING_TYPE, L"<WARNING> No connection"},
    };
    EXPECT_EQ(events, expected);
}

TEST(EventLogSinkTest, TheSystemTakesTheSourcesEvents) {
    const EventSource source(kServiceName);
    // Without a registered source there is nothing to report through, so the test ends here.
    ASSERT_TRUE(source.registered());
    EXPECT_TRUE(source.report(EVENTLOG_INFORMATION_TYPE, L"<START> win32_tests"));
}

}  // namespace
}  // namespace mvs
