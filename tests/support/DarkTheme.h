#pragma once
// The windows under a dark theme: Fusion with a dark palette for as long as a DarkTheme lives, and
// how what a window shows stands out from its background, reckoned as the Web Content
// Accessibility Guidelines do: relative luminance, and (L1 + 0.05) / (L2 + 0.05) between two colours.

#include <QApplication>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QRegion>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cmath>

// Light text on dark boxes, dark buttons and a dark window, as a dark colour scheme gives.
inline QPalette DarkPalette()
{
    QPalette dark;
    const QColor window(53, 53, 53), base(35, 35, 35), light(230, 230, 230);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        dark.setColor(group, QPalette::Window, window);
        dark.setColor(group, QPalette::WindowText, light);
        dark.setColor(group, QPalette::Base, base);
        dark.setColor(group, QPalette::AlternateBase, window);
        dark.setColor(group, QPalette::Text, light);
        dark.setColor(group, QPalette::Button, window);
        dark.setColor(group, QPalette::ButtonText, light);
        dark.setColor(group, QPalette::Highlight, QColor(42, 130, 218));
        dark.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(127, 127, 127));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(127, 127, 127));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(127, 127, 127));
    return dark;
}

class DarkTheme {
public:
    DarkTheme()
        : styleName_(QApplication::style()->name())
        , palette_(QApplication::palette())
    {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(DarkPalette());
    }
    ~DarkTheme()
    {
        QApplication::setStyle(styleName_);
        QApplication::setPalette(palette_);
    }
    DarkTheme(const DarkTheme&) = delete;
    DarkTheme& operator=(const DarkTheme&) = delete;

private:
    QString styleName_;
    QPalette palette_;
};

inline double RelativeLuminance(const QColor& colour)
{
    auto linear = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) + 0.0722 * linear(colour.blue());
}

inline double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What an area of a picture shows: its background (the colour most of its pixels have) and how
// far the pixel that stands out most, such as a stroke of a letter, stands out from it.
struct AreaContrast {
    QColor background;
    double strongest = 1.0;
};

inline AreaContrast MeasureContrast(const QImage& picture, const QRegion& area)
{
    QHash<QRgb, int> counts;
    for (const QRect& rect : area) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x)
                ++counts[picture.pixel(x, y) | 0xff000000u];
        }
    }
    AreaContrast seen;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            seen.background = QColor(it.key());
        }
    }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        seen.strongest = std::max(seen.strongest, ContrastRatio(QColor(it.key()), seen.background));
    return seen;
}

// The part of `control` that shows on its window (not covered by a later sibling), in the
// window's coordinates.
inline QRegion ShownArea(const QWidget& control)
{
    return control.visibleRegion().translated(control.mapTo(control.window(), QPoint(0, 0)));
}

// What keeps a window from reading well under the dark theme now applied, empty when nothing does:
// each label's text must stand out from the forced white (a contrast of at least 4.5, the
// guidelines' level for body text), the banner box must show nothing but white beyond its bitmap,
// and the text boxes and buttons must keep the theme's colours.
inline QString DarkThemeFaults(QWidget& window, std::initializer_list<const QLabel*> labels,
                               const QLabel& banner, std::initializer_list<const QWidget*> themed)
{
    const QImage shot = window.grab().toImage();
    if (shot.devicePixelRatio() != 1.0)
        return QStringLiteral("the picture is not at one pixel to the pixel");
    QStringList faults;
    for (const QLabel* label : labels) {
        const AreaContrast seen = MeasureContrast(shot, ShownArea(*label));
        if (seen.background != QColor(Qt::white) || seen.strongest < 4.5)
            faults << QStringLiteral("%1: text at contrast %2 on %3")
                          .arg(label->objectName()).arg(seen.strongest).arg(seen.background.name());
    }
    const QRegion beyondBitmap = ShownArea(banner) - QRect(banner.mapTo(&window, QPoint(0, 0)), banner.pixmap().size());
    const AreaContrast box = MeasureContrast(shot, beyondBitmap);
    if (beyondBitmap.isEmpty() || box.background != QColor(Qt::white) || box.strongest != 1.0)
        faults << QStringLiteral("%1: a box of %2 around the bitmap").arg(banner.objectName(), box.background.name());
    const QPalette theme = QApplication::palette();
    for (const QWidget* control : themed) {
        for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Text, QPalette::Button, QPalette::ButtonText}) {
            if (control->palette().color(role) != theme.color(role))
                faults << QStringLiteral("%1: not the theme's colour %2").arg(control->objectName()).arg(int(role));
        }
    }
    return faults.join(QStringLiteral("; "));
}
