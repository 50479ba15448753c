#include "core/twip_layout.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumbrix {

int toPixels(int twips)
{
    return static_cast<int>(std::lround(static_cast<double>(twips) / TwipsPerPixel));
}

QRect toPixels(const TwipRect &r)
{
    const int left = toPixels(r.left);
    const int top = toPixels(r.top);
    return QRect(QPoint(left, top), QPoint(toPixels(r.left + r.width) - 1, toPixels(r.top + r.height) - 1));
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

void applyLayout(QWidget *window, std::span<const ControlLayout> rows)
{
    auto lookup = [window](const char *name) -> QWidget * {
        if (!name)
            return window;
        auto *w = window->findChild<QWidget *>(QString::fromLatin1(name));
        if (!w)
            qFatal("The layout of %s names \"%s\", which it does not have", qPrintable(window->objectName()), name);
        return w;
    };

    std::vector<std::pair<int, QWidget *>> focusChain;
    for (const auto &row : rows) {
        QWidget *widget = lookup(row.name);
        QWidget *parent = lookup(row.parent);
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

} // namespace lumbrix
