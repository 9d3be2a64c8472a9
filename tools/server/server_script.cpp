#include "server/server_script.h"

#include "radio/radio_script.h"

namespace mvs::tools {
namespace {

constexpr char kSoh = 0x01;
constexpr std::size_t kDefaultGarbage = 64;
/// A bound on one garbage burst, so that a typing slip cannot fill the memory.
constexpr std::size_t kMaxGarbage = 1 << 20;

/// Takes a leading "NAME=VALUE" word off `text` when it is there.
std::optional<std::string> takePrefix(std::string_view& text, std::string_view name) {
    const auto [word, rest] = splitWord(text);
    if (!word.starts_with(name) || word.size() <= name.size() || word[name.size()] != '=') {
        return std::nullopt;
    }
    std::string value(word.substr(name.size() + 1));
    text = rest;
    return value;
}

std::optional<int> takeTarget(std::string_view& text) {
    const auto value = takePrefix(text, "to");
    if (!value) {
        return std::nullopt;
    }
    const auto number = parseCount(*value);
    if (!number || *number == 0 || *number > 1'000'000) {
        throw ScriptError("to= needs a connection number (1, 2, ...)");
    }
    return static_cast<int>(*number);
}

}  // namespace

ServerAction serverAction(const ScriptLine& line) {
    std::string_view text = line.argument;
    ServerAction action;
    action.target = takeTarget(text);
    if (line.keyword.empty() || line.keyword == "raw") {
        if (const auto ack = takePrefix(text, "ack")) {
            action.ackNumber = decodeEscapes(*ack);
        }
        action.kind = ServerAction::Kind::Command;
        action.payload = line.keyword.empty() ? framedUnlessFramed(text) : decodeEscapes(text);
        if (action.payload.empty()) {
            throw ScriptError("raw needs bytes to send");
        }
    } else if (line.keyword == "badcrc") {
        action.kind = ServerAction::Kind::BadCrc;
        action.payload = text.empty() ? Bytes("A") : decodeEscapes(text);
    } else if (line.keyword == "garbage") {
        action.kind = ServerAction::Kind::Garbage;
        action.count = kDefaultGarbage;
        if (!text.empty()) {
            const auto count = parseCount(text);
            if (!count || *count == 0 || *count > kMaxGarbage) {
                throw ScriptError("garbage needs a count of bytes (1 to 1048576)");
            }
            action.count = *count;
        }
    } else {
        if (line.keyword == "reset") {
            action.kind = ServerAction::Kind::Reset;
        } else if (line.keyword == "close") {
            action.kind = ServerAction::Kind::Close;
        } else if (line.keyword == "stop-reading") {
            action.kind = ServerAction::Kind::StopReading;
        } else {
            action.kind = ServerAction::Kind::ResumeReading;
        }
        if (!text.empty()) {
            throw ScriptError(line.keyword + " takes no argument but to=N");
        }
    }
    return action;
}

ServerScript loadServerScript(const std::string& path) {
    ServerScript loaded{.script = loadScript(path, kServerKeywords), .actions = {}};
    for (const ScriptLine& line : loaded.script.lines) {
        try {
            loaded.actions.push_back(serverAction(line));
        } catch (const ScriptError& error) {
            throw ScriptError(path + ": line " + std::to_string(line.number) + ": " + error.what());
        }
    }
    return loaded;
}

std::optional<ServerAction> typedAction(std::string_view line) {
    const Script script = parseScript(line, kServerKeywords);
    if (script.steps.empty()) {
        return std::nullopt;
    }
    if (script.steps.front().kind != ScriptStep::Kind::Act) {
        throw ScriptError("sleep and repeat belong in a --commands file");
    }
    return serverAction(script.lines.front());
}

Bytes commandPayload(const ServerAction& action, unsigned sequence) {
    if (!action.ackNumber) {
        return action.payload;
    }
    Bytes payload(1, kSoh);
    payload += std::to_string(sequence);
    payload += ',';
    payload += *action.ackNumber;
    payload += ',';
    payload += action.payload;
    return payload;
}

}  // namespace mvs::tools
