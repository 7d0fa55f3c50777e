#include "app/FrameStyle.h"

#include <QGroupBox>
#include <QPainter>
#include <QStyleOption>

void FrameStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    if (element != PE_FrameGroupBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // The outline starts below the caption, where the application's style puts it; a frame without a
    // caption starts at its top.
    const auto *box = qobject_cast<const QGroupBox *>(widget);
    const bool captioned = !box || box->isCheckable() || !box->title().isEmpty();
    const int captionHeight
        = captioned ? qMax(pixelMetric(PM_ExclusiveIndicatorHeight, option, widget), option->fontMetrics.height()) : 0;
    const QRectF frame = QRectF(option->rect).adjusted(0.5, captionHeight + 2.5, -0.5, -0.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(option->palette.color(QPalette::Window).darker(140), 1));
    painter->drawRoundedRect(frame, 2, 2);
    painter->restore();
}
