#pragma once

#include <QProxyStyle>

// The style of the window's four frames: the application's style, except that a frame is drawn as its
// outline only. Some styles fill a frame's inside with a tint of their own, which would show the
// white check box and option buttons as bars across a frame that should be white inside.
class FrameStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(
        PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const override;
};
