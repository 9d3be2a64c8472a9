#include "radio/radio_script.h"

#include "radio/fleet.h"

namespace mvs::tools {
namespace {

RadioAction sendAction(Bytes bytes) {
    RadioAction action;
    action.kind = RadioAction::Kind::Send;
    action.bytes = std::move(bytes);
    return action;
}

}  // namespace

Bytes framedUnlessFramed(std::string_view text) {
    Bytes bytes = decodeEscapes(text);
    if (bytes.find(kStx) != Bytes::npos || bytes.find(kEtx) != Bytes::npos) {
        return bytes;
    }
    return radioFrame(bytes);
}

RadioAction radioAction(const ScriptLine& line) {
    if (line.keyword.empty()) {
        return sendAction(framedUnlessFramed(line.argument));
    }
    if (line.keyword == "raw") {
        Bytes bytes = decodeEscapes(line.argument);
        if (bytes.empty()) {
            throw ScriptError("raw needs bytes to send");
        }
        return sendAction(std::move(bytes));
    }
    if (line.keyword == "answer") {
        RadioAction action;
        action.kind = RadioAction::Kind::SetAnswers;
        action.answers = parseAnswers(line.argument);
        return action;
    }
    if (!line.argument.empty()) {
        throw ScriptError("unplug takes no argument");
    }
    RadioAction action;
    action.kind = RadioAction::Kind::Unplug;
    return action;
}

RadioScript loadRadioScript(const std::string& path) {
    RadioScript loaded{.script = loadScript(path, kRadioKeywords), .actions = {}};
    for (const ScriptLine& line : loaded.script.lines) {
        try {
            loaded.actions.push_back(radioAction(line));
        } catch (const ScriptError& error) {
            throw ScriptError(path + ": line " + std::to_string(line.number) + ": " + error.what());
        }
    }
    return loaded;
}

}  // namespace mvs::tools
