#include "widgets/status_bar.h"

#include "core/twip_layout.h"

#include <QLabel>
#include <QResizeEvent>

namespace lumbrix {

StatusBar::StatusBar(const QList<int> &panelWidths, QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    int left = 0;
    for (int width : panelWidths) {
        auto *panel = new QLabel(this);
        panel->setTextFormat(Qt::PlainText);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        panel->setIndent(3);
        const int x = toPixels(left);
        panel->setGeometry(x, 2, toPixels(left + width) - x - 2, 0);
        left += width;
        m_panels.append(panel);
    }
}

void StatusBar::setPanelText(int panel, const QString &text)
{
    if (panel >= 1 && panel <= m_panels.size())
        m_panels[panel - 1]->setText(text);
}

QString StatusBar::panelText(int panel) const
{
    return panel >= 1 && panel <= m_panels.size() ? m_panels[panel - 1]->text() : QString();
}

} // namespace lumbrix

namespace lumbrix {

void StatusBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (auto *panel : m_panels)
        panel->setGeometry(panel->x(), 2, panel->width(), height() - 2);
}

} // namespace lumbrix
