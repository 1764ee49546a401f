// The resources the Windows windows load, shared by the resource scripts and the code.
#pragma once
// The envelope, the first icon of each program (brieflet.rc, briefpen.rc): the one Explorer and
// the task bar show, and the windows' own.
#define BRIEFLET_ICON 1
#define BRIEFLET_BANNER_BITMAP 101
