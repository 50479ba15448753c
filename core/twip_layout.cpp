#include "core/twip_layout.h"

#include <QAbstractButton>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumbrix {

namespace {

// What a window remembers of its looks at the laid-out size, and the scale it shows now.
constexpr char ScaleProperty[] = "lumbrixLayoutScale";
constexpr char BaseFontProperty[] = "lumbrixBaseFont";
constexpr char BaseLinesProperty[] = "lumbrixBaseLines";

/// `base` at `scale`; a font given in pixels stays in pixels.
QFont scaledFont(QFont font, double scale)
{
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    else if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * scale))));
    return font;
}

/// Frames whose lines the frame draws itself, at its own line width (not the style's panels).
bool drawsOwnLines(const QFrame *frame)
{
    switch (frame->frameShape()) {
    case QFrame::Box:
    case QFrame::Panel:
    case QFrame::WinPanel:
    case QFrame::HLine:
    case QFrame::VLine:
        return true;
    default:
        return false;
    }
}

int scaledLine(int width, double scale)
{
    return width == 0 ? 0 : std::max(1, int(std::lround(width * scale)));
}

} // namespace

int toPixels(int twips, double scale)
{
    return static_cast<int>(std::lround(static_cast<double>(twips) * scale / TwipsPerPixel));
}

QRect toPixels(const TwipRect &r, double scale)
{
    const int left = toPixels(r.left, scale);
    const int top = toPixels(r.top, scale);
    return QRect(
        QPoint(left, top), QPoint(toPixels(r.left + r.width, scale) - 1, toPixels(r.top + r.height, scale) - 1));
}

LayoutFit fitLayout(QSize laidOut, QSize client, Qt::Alignment alignment)
{
    LayoutFit fit;
    // Multiplied before dividing, so that the laid-out size gives exactly 1.
    fit.scale = std::min(double(client.width()) * TwipsPerPixel / laidOut.width(),
        double(client.height()) * TwipsPerPixel / laidOut.height());
    const QSize shown(toPixels(laidOut.width(), fit.scale), toPixels(laidOut.height(), fit.scale));
    const int roomX = std::max(0, client.width() - shown.width());
    const int roomY = std::max(0, client.height() - shown.height());
    const int x = alignment & Qt::AlignLeft ? 0 : alignment & Qt::AlignRight ? roomX : roomX / 2;
    const int y = alignment & Qt::AlignTop ? 0 : alignment & Qt::AlignBottom ? roomY : roomY / 2;
    fit.origin = QPoint(x, y);
    return fit;
}

QRect openingGeometry(QSize client, QMargins frame, const QRect &available)
{
    const int roomWidth = available.width() - frame.left() - frame.right();
    const int roomHeight = available.height() - frame.top() - frame.bottom();
    QSize size = client;
    if (client.width() > roomWidth || client.height() > roomHeight) {
        const double shrink = std::min(double(roomWidth) / client.width(), double(roomHeight) / client.height());
        // Rounded down, so that the frame stays inside the area.
        size = QSize(std::max(1, int(client.width() * shrink)), std::max(1, int(client.height() * shrink)));
    }
    const QSize outer = size.grownBy(frame);
    const QPoint corner(available.left() + std::max(0, (available.width() - outer.width()) / 2),
        available.top() + std::max(0, (available.height() - outer.height()) / 2));
    return QRect(corner + QPoint(frame.left(), frame.top()), size);
}

bool windowFrameKnown(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    return handle && handle->isVisible() && !handle->frameMargins().isNull();
}

QMargins windowFrame(const QWidget *window)
{
    for (const QWidget *w = window; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
        if (windowFrameKnown(w))
            return w->windowHandle()->frameMargins();
    }
    return QMargins(4, 30, 4, 4);
}

static void setCaption(QWidget *widget, const QString &caption)
{
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        button->setText(caption);
    else if (auto *label = qobject_cast<QLabel *>(widget))
        label->setText(caption);
    else if (auto *group = qobject_cast<QGroupBox *>(widget))
        group->setTitle(caption);
    else if (auto *edit = qobject_cast<QLineEdit *>(widget))
        edit->setText(caption);
}

/// The control of `window` a layout row names: the window itself for none. A name the window
/// does not have stops the program.
static QWidget *namedControl(QWidget *window, const char *name)
{
    if (!name)
        return window;
    auto *w = window->findChild<QWidget *>(QString::fromLatin1(name));
    if (!w)
        qFatal("The layout of %s names \"%s\", which it does not have", qPrintable(window->objectName()), name);
    return w;
}

void applyLayout(QWidget *window, std::span<const ControlLayout> rows)
{
    std::vector<std::pair<int, QWidget *>> focusChain;
    for (const auto &row : rows) {
        QWidget *widget = namedControl(window, row.name);
        QWidget *parent = namedControl(window, row.parent);
        if (widget->parentWidget() != parent)
            widget->setParent(parent);
        widget->setGeometry(toPixels(row.rect));
        if (row.caption)
            setCaption(widget, QString::fromUtf8(row.caption));
        if (row.toolTip)
            widget->setToolTip(QString::fromUtf8(row.toolTip));
        if (row.tab >= 0 && widget->focusPolicy() != Qt::NoFocus)
            focusChain.emplace_back(row.tab, widget);
    }

    std::stable_sort(focusChain.begin(), focusChain.end(), [](const auto &a, const auto &b) {
        return a.first < b.first;
    });
    for (std::size_t i = 1; i < focusChain.size(); ++i)
        QWidget::setTabOrder(focusChain[i - 1].second, focusChain[i].second);
}

void placeLayout(QWidget *window, std::span<const ControlLayout> rows, const LayoutFit &fit)
{
    for (const auto &row : rows) {
        QWidget *widget = namedControl(window, row.name);
        const QRect rect = toPixels(row.rect, fit.scale);
        widget->setGeometry(row.parent ? rect : rect.translated(fit.origin));
    }
}

double layoutScale(const QWidget *widget)
{
    const QWidget *window = widget ? widget->window() : nullptr;
    const QVariant scale = window ? window->property(ScaleProperty) : QVariant();
    return scale.isValid() ? scale.toDouble() : 1.0;
}

void scaleLooks(QWidget *window, double scale)
{
    window->setProperty(ScaleProperty, scale);
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *widget : std::as_const(widgets)) {
        // Controls without a font of their own take the window's, already scaled.
        if (widget == window || widget->testAttribute(Qt::WA_SetFont)) {
            QVariant base = widget->property(BaseFontProperty);
            if (!base.isValid()) {
                base = widget->font();
                widget->setProperty(BaseFontProperty, base);
            }
            widget->setFont(scaledFont(base.value<QFont>(), scale));
        }
        auto *frame = qobject_cast<QFrame *>(widget);
        if (frame && drawsOwnLines(frame)) {
            QVariant base = frame->property(BaseLinesProperty);
            if (!base.isValid()) {
                base = QPoint(frame->lineWidth(), frame->midLineWidth());
                frame->setProperty(BaseLinesProperty, base);
            }
            frame->setLineWidth(scaledLine(base.toPoint().x(), scale));
            frame->setMidLineWidth(scaledLine(base.toPoint().y(), scale));
        }
    }
}

} // namespace lumbrix
