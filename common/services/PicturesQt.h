#pragma once
// The windows' pictures, decoded straight from the programs' compiled-in resources. Qt's image
// reader would first look through every image format plugin installed for one that claims the
// file, the slowest step of putting a picture on a window; our pictures are in two fixed, simple
// formats, read here directly. A resource that is not in the expected format is still read, by
// Qt's reader.

#include <QtGlobal>

class QIcon;
class QPixmap;
class QString;

// An uncompressed 24-bit BMP resource such as ":/reader-banner.bmp"; at a device pixel ratio of 2
// or more its drawing at twice the size (":/reader-banner@2x.bmp"), at the same logical size.
QPixmap BitmapResource(const QString& path, qreal devicePixelRatio = 1.0);

// A 4-bit ICO resource such as ":/icon.ico", every image it holds, their masks as transparency.
QIcon IconResource(const QString& path);
