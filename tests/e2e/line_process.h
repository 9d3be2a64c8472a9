#pragma once
// A program of the build run with QProcess for end-to-end tests: its standard output is kept
// line by line while the event loop runs, and every wait for a line has a deadline, so several
// programs can be watched at once.

#include <signal.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qt/event_loop_wait.h"

namespace mvs::test {

using LineMatch = std::function<bool(const std::string&)>;

inline LineMatch lineIs(std::string text) {
    return [text = std::move(text)](const std::string& line) { return line == text; };
}
inline LineMatch lineStartsWith(std::string text) {
    return [text = std::move(text)](const std::string& line) { return line.starts_with(text); };
}
inline LineMatch lineContains(std::string text) {
    return [text = std::move(text)](const std::string& line) {
        return line.find(text) != std::string::npos;
    };
}

class LineProcess {
public:
    LineProcess(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        process_.setProgram(program);
        process_.setArguments(arguments);
        process_.setProcessEnvironment(environment);
        // Errors are the test log's, as they come.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        process_.waitForStarted();
    }
    ~LineProcess() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    LineProcess(const LineProcess&) = delete;
    LineProcess& operator=(const LineProcess&) = delete;
    LineProcess(LineProcess&&) = delete;
    LineProcess& operator=(LineProcess&&) = delete;

    /// Waits for a line from index `from` on that `match` accepts; the line, or nullopt when
    /// none came before the deadline.
    std::optional<std::string> waitForLine(const LineMatch& match,
                                           std::chrono::milliseconds limit = kIoDeadline,
                                           std::size_t from = 0) {
        std::optional<std::string> found;
        std::size_t looked = from;
        waitUntil(
            [&] {
                collect();
                for (; looked < lines_.size(); ++looked) {
                    if (match(lines_[looked])) {
                        found = lines_[looked];
                        return true;
                    }
                }
                return false;
            },
            limit);
        return found;
    }

    /// The first line, once it has come.
    std::optional<std::string> firstLine() {
        return waitForLine([](const std::string&) { return true; });
    }

    /// Every line read so far (call waitForLine or collect first).
    const std::vector<std::string>& lines() {
        collect();
        return lines_;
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
        std::string text;
        for (const std::string& line : lines()) {
            text += line + "\n";
        }
        return text;
    }

    void write(const std::string& text) {
        process_.write(text.data(), static_cast<qint64>(text.size()));
        process_.waitForBytesWritten();
    }
    void signal(int number) const { ::kill(static_cast<pid_t>(process_.processId()), number); }
    [[nodiscard]] qint64 pid() const { return process_.processId(); }

    /// The exit status once the program has ended by itself; -1 when it was killed by a signal
    /// or still runs at the deadline.
    int waitForExit(std::chrono::milliseconds limit = kIoDeadline) {
        if (!waitUntil([&] { return process_.state() == QProcess::NotRunning; }, limit)) {
            return -1;
        }
        collect();
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }

private:
    void collect() {
        pending_ += process_.readAllStandardOutput();
        qsizetype end = 0;
        while ((end = pending_.indexOf('\n')) >= 0) {
            lines_.emplace_back(pending_.constData(), static_cast<std::size_t>(end));
            pending_.remove(0, end + 1);
        }
    }

    QProcess process_;
    QByteArray pending_;
    std::vector<std::string> lines_;
};

}  // namespace mvs::test
