// The resources the Windows windows load, shared by the resource scripts and the code. Icon 1,
// the envelope, comes from brieflet.rc and briefpen.rc.
#pragma once
#define BRIEFLET_BANNER_BITMAP 101
// The same banner drawn at twice the size, which the window shows at 192 DPI and more: always the
// banner's number plus one.
#define BRIEFLET_BANNER_BITMAP_2X 102
