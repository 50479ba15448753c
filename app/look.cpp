#include "app/look.h"

#include "core/twip_layout.h"
#include "widgets/focus_ring.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <cmath>

namespace lumbrix {

namespace {

/// Fusion with the compact check and option marks the layouts were drawn for (a 13 pixel box
/// and a 4 pixel gap before the caption), and a keyboard focus that shows: Fusion marks it with
/// a faint tint on check boxes and option buttons and hardly at all on sliders, so those get the
/// highlight ring the lists and the picture area draw. The marks, the scroll bars and the
/// slider's handle grow with the scale of the window's layout, as its fonts do.
class CompactStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        const auto scaled = [widget](int pixels) {
            return int(std::lround(pixels * layoutScale(widget)));
        };
        switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            return scaled(13);
        case PM_CheckBoxLabelSpacing:
        case PM_RadioButtonLabelSpacing:
            return scaled(4);
        case PM_ScrollBarExtent:
        case PM_ScrollBarSliderMin:
        case PM_SliderThickness:
        case PM_SliderControlThickness:
        case PM_SliderLength:
        case PM_SliderTickmarkOffset:
            return scaled(QProxyStyle::pixelMetric(metric, option, widget));
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    void drawPrimitive(
        PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const override
    {
        if (element == PE_FrameFocusRect) {
            // About a caption, one pixel wide: two would cover the letters of these tight rows.
            drawThinRing(painter, option->rect, option->palette);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(
        ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const override
    {
        QProxyStyle::drawControl(element, option, painter, widget);
        // Fusion only tints a focused button's edge; a ring inside it shows which one Enter presses.
        if (element == CE_PushButton && (option->state & State_HasFocus) && (option->state & State_Enabled))
            drawThinRing(painter, option->rect.adjusted(3, 3, -3, -3), option->palette);
    }

    void drawComplexControl(ComplexControl control,
        const QStyleOptionComplex *option,
        QPainter *painter,
        const QWidget *widget) const override
    {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        if (control == CC_Slider && (option->state & State_HasFocus))
            drawFocusRing(*painter, option->rect, option->palette);
    }

private:
    static void drawThinRing(QPainter *painter, const QRect &rect, const QPalette &palette)
    {
        painter->save();
        painter->setPen(palette.color(QPalette::Active, QPalette::Highlight));
        painter->setBrush(Qt::NoBrush);
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
};

} // namespace

void applyClassicLook(QApplication &app)
{
    app.setStyle(new CompactStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    // A narrow sans serif keeps every caption inside the box it was laid out for.
    QFont::insertSubstitutions(QStringLiteral("Liberation Sans Narrow"),
        {QStringLiteral("Nimbus Sans Narrow"), QStringLiteral("DejaVu Sans Condensed")});
    QFont font(QStringLiteral("Liberation Sans Narrow"));
    font.setPointSizeF(8.25);
    app.setFont(font);
}

} // namespace lumbrix
