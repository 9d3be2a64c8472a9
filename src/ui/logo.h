#pragma once
// The program's logo, drawn rather than shipped as a file: a mast sending to a server.

#include <QPixmap>

namespace mvs {

/// The logo at `size` x `size` pixels.
QPixmap programLogo(int size);

}  // namespace mvs
