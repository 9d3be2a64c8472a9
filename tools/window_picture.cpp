// Draws the main window, as it looks with both links up, into a PNG for the documentation:
//   mvsource-window-picture docs/window.png
// It runs on the offscreen platform, so no desktop is needed.

#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/ports.h"
#include "ui/attention.h"
#include "ui/main_window.h"

// Builds the main window without a display, fills its log and panels with fixed sample text, and
// saves a grab of it as a PNG at the path given. The text is set before the window is shown and
// grabbed, with no event loop running. The exit status is 0 once saved, 1 if saving fails and 64
// for a wrong argument count.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: mvsource-window-picture FILE.png\n", stderr);
        return 64;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt picks its platform while this object is constructed, so the variable must be set before
    // it. A value already in the environment is kept.
    const QApplication app(argc, argv);
    mvs::Form1 form(mvs::Attention{});
    form.resize(545, 446);
    for (const char* line : {
             "2010/01/07 17:43:02 <START> Waiting for data...",
             "2010/01/07 17:43:02 Attempting to connect to Zantor [127.0.0.1]...",
             "2010/01/07 17:43:03 Connected",
             "2010/01/07 17:43:10 <RX> Radio (100,1000) - GPS",
             "2010/01/07 17:43:12 <RX> Radio (100,1004) - Status (15) Message = At Scene",
             "2010/01/07 17:43:20 <BUFFER> Packet from Zantor",
             "2010/01/07 17:43:20 <TX> Radio (24 bytes)",
             "2010/01/07 17:43:21 <RX> Radio - ACK",
             "2010/01/07 17:43:40 <RX> Radio (100,1000) - GPS",
         }) {
        form.logLines().logLine(line);
    }
    form.flushLog();
    form.setPanelText(mvs::Panel::Net, "Connected to Zantor ");
    form.setPanelVisible(mvs::Panel::Net2, false);
    form.setPanelText(mvs::Panel::Com, "COM 1 (9600,n,8,2) ");
    form.setPanelText(mvs::Panel::Channel, "RF Idle ");
    form.setAlarm(false);
    form.show();
    QApplication::processEvents();
    // The format is named, so the file is a PNG whatever its extension.
    if (!form.grab().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
