#pragma once
// The radio's side of a trace as a radio script: every read of the gateway's port, at its pace,
// exactly as it came. The radio's answers to commands are part of what it sent, so the
// simulator answers nothing of its own.

#include <string>

#include "common/trace_replay.h"
#include "radio/radio_script.h"

namespace mvs::tools {

/// Throws ScriptError when the file cannot be read or holds nothing the radio sent.
RadioScript loadRadioReplay(const std::string& path, const ReplayPace& pace);

}  // namespace mvs::tools
