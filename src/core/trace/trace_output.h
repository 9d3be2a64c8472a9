#pragma once
// Where a trace's bytes go: a file written beside the event loop by a QueuedFileWriter
// (core/files) over the platform's file calls. Nothing here waits for the disk.

#include "core/files/file_output.h"

namespace mvs {

using TraceOutput = FileOutput;

}  // namespace mvs
