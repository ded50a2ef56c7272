/* Resource ids shared by the Win32 backend and the program's resource script. */
#ifndef TINKERLOOM_WIN32_RESOURCE_IDS_H
#define TINKERLOOM_WIN32_RESOURCE_IDS_H

/* The icon group of the main window's class. */
#define TINKERLOOM_ICON_RESOURCE 102

#endif
