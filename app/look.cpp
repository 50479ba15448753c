#include "app/look.h"

#include <QApplication>
#include <QFont>
#include <QProxyStyle>
#include <QStyleFactory>

namespace lumbrix {

namespace {

/// Fusion with the compact check and option marks the layouts were drawn for: a 13 pixel
/// box and a 4 pixel gap before the caption.
class CompactStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            return 13;
        case PM_CheckBoxLabelSpacing:
        case PM_RadioButtonLabelSpacing:
            return 4;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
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
