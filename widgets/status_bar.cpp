#include "widgets/status_bar.h"

#include "core/twip_layout.h"
#include "widgets/plain_tool_tip.h"

#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace lumbrix {

/// One panel. Its text stays whole; only the drawing is shortened, so that a long file name or
/// folder keeps its start and its end (where the extension and the last folder are).
class StatusPanel final : public QLabel
{
public:
    explicit StatusPanel(QWidget *parent)
        : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setIndent(3);
    }

    QString shownText() const { return fontMetrics().elidedText(text(), Qt::ElideMiddle, textRect().width()); }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(event);
            if (shownText() != text())
                QToolTip::showText(help->globalPos(), plainToolTip(text()), this, rect());
            else
                QToolTip::hideText();
            return true;
        }
        return QLabel::event(event);
    }

    void paintEvent(QPaintEvent *event) override
    {
        QFrame::paintEvent(event); // the sunken frame; the text is drawn here, not by the label
        QPainter painter(this);
        style()->drawItemText(
            &painter, textRect(), int(alignment()), palette(), isEnabled(), shownText(), foregroundRole());
    }

private:
    QRect textRect() const
    {
        const int m = margin();
        return contentsRect().adjusted(m + indent(), m, -m, -m);
    }
};

StatusBar::StatusBar(const QList<int> &panelWidths, QWidget *parent)
    : QWidget(parent)
    , m_widths(panelWidths)
{
    setFocusPolicy(Qt::NoFocus);
    for (int i = 0; i < m_widths.size(); ++i)
        m_panels.append(new StatusPanel(this));
    placePanels();
}

void StatusBar::setScale(double scale)
{
    m_scale = scale;
    placePanels();
}

void StatusBar::placePanels()
{
    // Edges from the twips, so the panels end where the layout says at every scale; the gap
    // between them and above them grows with the scale too.
    const int gap = std::max(1, int(std::lround(2 * m_scale)));
    int left = 0;
    for (int i = 0; i < m_panels.size(); ++i) {
        const int x = toPixels(left, m_scale);
        left += m_widths[i];
        m_panels[i]->setGeometry(x, gap, toPixels(left, m_scale) - x - gap, std::max(0, height() - gap));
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

QString StatusBar::shownText(int panel) const
{
    return panel >= 1 && panel <= m_panels.size() ? m_panels[panel - 1]->shownText() : QString();
}

void StatusBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePanels();
}

} // namespace lumbrix
