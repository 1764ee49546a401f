// The resources the Windows windows load, shared by the resource scripts and the code.
#pragma once
// The envelope, the first icon of each program (brieflet.rc, briefpen.rc): the one Explorer and
// the task bar show, and the windows' own.
#define BRIEFLET_ICON 1
#define BRIEFLET_BANNER_BITMAP 101
// The same banner drawn at twice the size, which the window shows at 192 DPI and more: always the
// banner's number plus one.
#define BRIEFLET_BANNER_BITMAP_2X 102
