#pragma once
// A program of the build run as a child process for end-to-end tests: its standard output is
// read whenever the event loop runs and kept line by line, and every wait for a line has a
// deadline, so several programs and the test's own servers can be watched at once.

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "posix/child_process.h"
#include "qt/event_loop_wait.h"
#include "support/output_lines.h"

namespace mvs::test {

/// Variables set (a value) or removed (nullopt) for a child.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

inline std::vector<std::string> toStrings(const QStringList& list) {
    std::vector<std::string> strings;
    for (const QString& item : list) {
        strings.push_back(item.toStdString());
    }
    return strings;
}

class LineProcess {
public:
    /// Errors go to the test's own standard error as they come, unless `errors` asks for a pipe.
    LineProcess(const QString& program, const QStringList& arguments,
                EnvironmentChanges environment = {},
                ChildProcess::Stream errors = ChildProcess::Stream::Inherit)
        : process_(program.toStdString(), toStrings(arguments),
                   setup(std::move(environment), errors)),
          output_(process_.outputFd()),
          outputReady_(process_.outputFd(), QSocketNotifier::Read) {
        // Read whenever the event loop runs, whoever waits: a program whose output nobody
        // read would stall once the pipe is full.
        QObject::connect(&outputReady_, &QSocketNotifier::activated, [this] {
            output_.readAvailable();
            outputReady_.setEnabled(!output_.ended());
        });
    }

    /// Waits for a line from index `from` on that `match` accepts; the line, or nullopt when
    /// none came before the deadline.
    std::optional<std::string> waitForLine(const LineMatch& match,
                                           std::chrono::milliseconds limit = kIoDeadline,
                                           std::size_t from = 0) {
        std::optional<std::size_t> found;
        waitUntil(
            [&] {
                output_.readAvailable();
                found = output_.find(match, from);
                return found.has_value() || output_.ended();
            },
            limit);
        return found ? std::optional<std::string>(output_.lines()[*found]) : std::nullopt;
    }

    /// The first line, once it has come.
    std::optional<std::string> firstLine() {
        return waitForLine([](const std::string&) { return true; });
    }

    /// Every line read so far.
    const std::vector<std::string>& lines() {
        output_.readAvailable();
        return output_.lines();
    }
    /// The lines that `match` accepts.
    std::vector<std::string> linesWhere(const LineMatch& match) {
        std::vector<std::string> found;
        for (const std::string& line : lines()) {
            if (match(line)) {
                found.push_back(line);
            }
        }
        return found;
    }
    std::string allText() {
        output_.readAvailable();
        return output_.text();
    }
    /// What the program wrote to standard error (with a pipe for it), once it has ended.
    std::string errorOutput() { return readToEnd(process_.errorFd(), std::chrono::seconds(1)); }

    bool write(const std::string& text) {
        return process_.writeInput(text, std::chrono::seconds(5));
    }
    void signal(int number) const { process_.signal(number); }
    [[nodiscard]] long long pid() const { return process_.pid(); }

    /// The exit status once the program has ended (128 + the signal that ended it); -1 while it
    /// still runs at the deadline.
    int waitForExit(std::chrono::milliseconds limit = kIoDeadline) {
        std::optional<int> status;
        waitUntil([&] { return (status = process_.ended()).has_value(); }, limit);
        output_.readAvailable();
        return status.value_or(-1);
    }

private:
    static ChildProcess::Setup setup(EnvironmentChanges environment, ChildProcess::Stream errors) {
        ChildProcess::Setup setup;
        setup.input = ChildProcess::Stream::Pipe;
        setup.output = ChildProcess::Stream::Pipe;
        setup.errors = errors;
        setup.environment = std::move(environment);
        return setup;
    }

    ChildProcess process_;
    OutputLines output_;
    QSocketNotifier outputReady_;
};

}  // namespace mvs::test
