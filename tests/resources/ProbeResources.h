#pragma once

// Loads each compiled-in picture through QPixmap, reports on stderr each one that is missing or
// mis-sized, and returns how many were.
int CheckPictures();
