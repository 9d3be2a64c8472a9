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
#include <string_view>
#include <vector>

#include "qt/event_loop_wait.h"
#include "support/build_paths.h"
#include "support/program_run.h"

namespace mvs::test {

/// A program of the build, as the Qt side names files.
inline QString programFile(std::string_view name) {
    return QString::fromStdString(programPath(name));
}

inline QString mvsourceProgram() {
    return programFile("mvsource");
}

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
        : run_(program.toStdString(), toStrings(arguments), std::move(environment), errors),
          outputReady_(run_.outputFd(), QSocketNotifier::Read) {
        // Read whenever the event loop runs, whoever waits: a program whose output nobody
        // read would stall once the pipe is full.
        QObject::connect(&outputReady_, &QSocketNotifier::activated, [this] {
            run_.readAvailable();
            outputReady_.setEnabled(!run_.outputEnded());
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
                run_.readAvailable();
                found = run_.find(match, from);
                return found.has_value() || run_.outputEnded();
            },
            limit);
        return found ? std::optional<std::string>(run_.lines()[*found]) : std::nullopt;
    }

    /// The first line, once it has come.
    std::optional<std::string> firstLine() {
        return waitForLine([](const std::string&) { return true; });
    }

    /// Every line read so far.
    const std::vector<std::string>& lines() {
        run_.readAvailable();
        return run_.lines();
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
        run_.readAvailable();
        return run_.linesText();
    }
    /// What the program wrote to standard error (with a pipe for it), once it has ended.
    std::string errorOutput() { return run_.errorOutput(std::chrono::seconds(1)); }

    bool write(const std::string& text) { return run_.write(text, std::chrono::seconds(5)); }
    void signal(int number) const { run_.signal(number); }
    [[nodiscard]] long long pid() const { return run_.pid(); }

    /// The exit status once the program has ended (128 + the signal that ended it); -1 while it
    /// still runs at the deadline.
    int waitForExit(std::chrono::milliseconds limit = kIoDeadline) {
        std::optional<int> status;
        waitUntil(
            [&] {
                run_.readAvailable();
                return (status = run_.ended()).has_value();
            },
            limit);
        run_.readAvailable();
        return status.value_or(-1);
    }

private:
    ProgramRun run_;
    QSocketNotifier outputReady_;
};

}  // namespace mvs::test
