/*
 * Checks the compiled-in pictures against a table of expected sizes, then the icon's alpha
 * channel, and adds up the failures.
 */
#include "ProbeResources.h"

#include <QPixmap>
#include <QSize>
#include <QString>

#include <cstdio>

int CheckPictures()
{
    struct Picture {
        const char* path;
        QSize size;
    };
    const Picture pictures[] = {
        {":/reader-banner.bmp", {220, 45}},
        {":/composer-banner.bmp", {198, 43}},
        {":/icon.png", {32, 32}},
    };
    int failures = 0;
    for (const Picture& picture : pictures) {
        const QPixmap pixmap(QString::fromLatin1(picture.path));
        // A picture that fails to load gives a null pixmap of size 0x0, so this one comparison
        // catches both missing and mis-sized pictures.
        if (pixmap.size() != picture.size) {
            std::fprintf(stderr, "%s: got %dx%d, want %dx%d\n", picture.path, pixmap.width(),
                         pixmap.height(), picture.size.width(), picture.size.height());
            ++failures;
        }
    }
    // A null pixmap has no alpha channel either, so a missing icon counts twice.
    if (!QPixmap(QStringLiteral(":/icon.png")).hasAlphaChannel()) {
        std::fprintf(stderr, ":/icon.png has no transparency\n");
        ++failures;
    }
    return failures;
}
