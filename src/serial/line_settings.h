#pragma once
// How the serial port's line settings become a termios configuration.

#include <termios.h>

#include <cstdint>
#include <optional>

#include "core/radio/line_settings.h"

namespace mvs {

/// The termios speed constant of a baud rate; nullopt when termios has none.
std::optional<speed_t> baudConstant(std::int32_t baudRate);

/// Makes `tio` an 8-bit clean raw line with the given settings: no echo, no line editing, no
/// character translation, no flow control (neither RTS/CTS nor XON/XOFF), receiver on, modem
/// control lines ignored, parity generated but not checked. A read asks for at least one byte,
/// so that on a non-blocking descriptor an empty queue reads as EAGAIN and only a line that has
/// hung up reads as end of file.
/// Throws SerialError with a readable text when the line cannot take the settings (an unknown
/// baud rate, data bits other than 5..8, 1.5 stop bits without 5 data bits, 2 stop bits with 5
/// data bits), leaving `tio` untouched.
void applyLineSettings(termios& tio, const LineSettings& settings);

}  // namespace mvs
