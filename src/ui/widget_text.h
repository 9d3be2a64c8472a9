#pragma once
// The log's and the settings' single-byte text as widgets show it.

#include <QString>
#include <string_view>

#include "core/text/console_text.h"

namespace mvs {

/// Windows-1252 bytes as a QString, with control bytes shown as \xNN as on the console, so a
/// line of the log stays one line and shows what it holds.
inline QString widgetText(std::string_view bytes) {
    return QString::fromStdString(toConsoleText(bytes));
}

}  // namespace mvs
