#pragma once

#include <QList>
#include <QWidget>

class QLabel;

namespace lumbrix {

/// A status bar of fixed-width text panels, numbered from 1, showing plain text only
/// (file names are never read as markup).
class StatusBar : public QWidget
{
    Q_OBJECT
public:
    /// `panelWidths` in twips, left to right; the rest of the bar stays blank.
    explicit StatusBar(const QList<int> &panelWidths, QWidget *parent = nullptr);

    void setPanelText(int panel, const QString &text);
    QString panelText(int panel) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QLabel *> m_panels;
};

} // namespace lumbrix
