#include "radio/radio_answer.h"

#include <array>
#include <string>

#include "common/escape.h"
#include "common/script.h"
#include "radio/fleet.h"

namespace mvs::tools {
namespace {

struct AnswerName {
    std::string_view name;
    Answer answer;
};

constexpr auto kAnswerNames = std::to_array<AnswerName>({
    {"ack", Answer::Ack},
    {"nak", Answer::Nak},
    {"busy", Answer::Busy},
    {"bad", Answer::BadCommand},
    {"cancelled", Answer::Cancelled},
    {"stunned", Answer::Stunned},
    {"silent", Answer::Silent},
});

}  // namespace

std::vector<Answer> parseAnswers(std::string_view list) {
    std::vector<Answer> answers;
    while (true) {
        const std::size_t comma = list.find(',');
        const std::string_view name = trimLine(list.substr(0, comma));
        bool known = false;
        for (const AnswerName& entry : kAnswerNames) {
            if (entry.name == name) {
                answers.push_back(entry.answer);
                known = true;
            }
        }
        if (!known) {
            throw ScriptError("unknown answer \"" + std::string(name) +
                              "\" (ack, nak, busy, bad, cancelled, stunned, silent)");
        }
        if (comma == std::string_view::npos) {
            return answers;
        }
        list.remove_prefix(comma + 1);
    }
}

std::optional<Bytes> responseTo(std::string_view commandText, Answer answer, int protocol) {
    if (answer == Answer::Silent) {
        return std::nullopt;
    }
    std::string text(1, static_cast<char>('0' + static_cast<int>(answer)));
    if (protocol == 2 && commandText.size() >= 2) {
        text += commandText.substr(commandText.size() - 2);
        text += "00";
    }
    return radioFrame(text);
}

std::vector<CommandAssembler::Piece> CommandAssembler::feed(std::string_view bytes) {
    std::vector<Piece> pieces;
    Bytes noise;
    const auto flushNoise = [&] {
        if (!noise.empty()) {
            pieces.push_back(Piece{Piece::Kind::Noise, std::move(noise)});
            noise.clear();
        }
    };
    for (const char c : bytes) {
        const bool wasInFrame = framer_.inFrame();
        // What the framer is about to drop, so that it is told as noise: a frame cut short by
        // the next STX, or one at its longest length that does not end here.
        if (wasInFrame && (c == kStx || (c != kEtx && framer_.frame().size() >= kMaxFrameBytes))) {
            noise += kStx;
            noise += framer_.frame();
        }
        switch (framer_.step(c)) {
            case RadioFramer::Step::Frame:
                pieces.push_back(Piece{Piece::Kind::Command, radioFrame(framer_.frame())});
                break;
            case RadioFramer::Step::Overflow:
                noise += c;
                break;
            case RadioFramer::Step::None:
                if (c == kStx) {
                    flushNoise();
                } else if (!wasInFrame) {
                    noise += c;
                }
                break;
        }
    }
    flushNoise();
    return pieces;
}

}  // namespace mvs::tools
