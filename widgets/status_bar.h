#pragma once

#include <QList>
#include <QWidget>

namespace lumbrix {

class StatusPanel;

/// A status bar of fixed-width text panels, numbered from 1, showing plain text only
/// (file names are never read as markup). A text too long for its panel is drawn shortened in
/// the middle with "…", and the whole text shows as the panel's tooltip.
class StatusBar : public QWidget
{
    Q_OBJECT
public:
    /// `panelWidths` in twips, left to right; the rest of the bar stays blank.
    explicit StatusBar(const QList<int> &panelWidths, QWidget *parent = nullptr);

    void setPanelText(int panel, const QString &text);
    /// The panel's whole text, however it is drawn.
    QString panelText(int panel) const;
    /// What the panel draws: its text, shortened in the middle when it does not fit.
    QString shownText(int panel) const;

    /// Places the panels at `scale` logical pixels per 15 twips, as the window's layout.
    void setScale(double scale);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placePanels();

    QList<int> m_widths; ///< twips
    double m_scale = 1.0;
    QList<StatusPanel *> m_panels;
};

} // namespace lumbrix
