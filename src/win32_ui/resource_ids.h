#pragma once
// The numbers of the window program's resources: its menu, shortcut keys and icon. Read by the
// resource compiler as well as by the code, so it holds only #defines.

#define MVS_MAIN_MENU 100
#define MVS_MAIN_SHORTCUTS 101

#define MVS_EXIT_CHOICE 40001
#define MVS_OPTIONS_CHOICE 40002
#define MVS_ABOUT_CHOICE 40003
