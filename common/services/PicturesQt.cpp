#include "PicturesQt.h"

#include <QPixmap>
#include <QString>

QPixmap BitmapResource(const QString& path, qreal devicePixelRatio)
{
    if (devicePixelRatio >= 2.0) {
        QString twice = path;
        twice.insert(twice.lastIndexOf(u'.'), QLatin1String("@2x"));
        QPixmap pixmap(twice);
        if (!pixmap.isNull()) {
            pixmap.setDevicePixelRatio(2.0);
            return pixmap;
        }
    }
    return QPixmap(path);
}
