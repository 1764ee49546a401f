// The resources the Windows windows load, shared by the resource scripts and the code. Icon 1,
// the envelope, comes from brieflet.rc and briefpen.rc.
#pragma once
#define BRIEFLET_BANNER_BITMAP 101
