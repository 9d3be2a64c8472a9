#pragma once
// The event loop both Linux programs run on: Qt's own poll() loop rather than GLib's, which Qt
// takes by default where GLib is installed. With a report read as it arrives, the loop turns
// once per report: GLib's loop wakes itself (a write and a read of its event descriptor, and a
// second poll) each time a watch is switched on or off, as the socket's write watch is for
// every packet, where Qt's own loop only changes its list for the next poll. Nothing in the
// programs needs GLib's loop: no toolkit dialog of the desktop is shown.

#include <QtGlobal>

namespace mvs {

/// Chooses Qt's own loop; called before the application object is made.
inline void choosePlainEventLoop() {
    qputenv("QT_NO_GLIB", "1");
}

}  // namespace mvs
