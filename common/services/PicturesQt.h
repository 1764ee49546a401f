#pragma once
// The windows' pictures, from the programs' compiled-in resources.

#include <QtGlobal>

class QPixmap;
class QString;

// A bitmap resource such as ":/reader-banner.bmp"; at a device pixel ratio of 2 or more its
// drawing at twice the size (":/reader-banner@2x.bmp"), at the same logical size.
QPixmap BitmapResource(const QString& path, qreal devicePixelRatio = 1.0);
