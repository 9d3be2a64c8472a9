#include "ui/logo.h"

#include <QPainter>
#include <QPen>

namespace mvs {

QPixmap programLogo(int size) {
    QPixmap logo(size, size);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    const double unit = size / 36.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 70, 140));
    painter.drawRoundedRect(QRectF(0, 0, size, size), 6 * unit, 6 * unit);

    QPen pen(QColor(255, 220, 0), 2.2 * unit, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The mast and its foot.
    painter.drawLine(QPointF(13 * unit, 12 * unit), QPointF(13 * unit, 29 * unit));
    painter.drawLine(QPointF(8 * unit, 29 * unit), QPointF(18 * unit, 29 * unit));
    // Waves leaving the top of the mast.
    for (int wave = 1; wave <= 3; ++wave) {
        const double radius = (3.0 + 4.5 * wave) * unit;
        const QRectF bounds(13 * unit - radius, 12 * unit - radius, 2 * radius, 2 * radius);
        painter.drawArc(bounds, -45 * 16, 90 * 16);
    }
    return logo;
}

}  // namespace mvs
