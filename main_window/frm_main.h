#pragma once

#include "slideshow/slide_show_source.h"

#include <QWidget>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;

namespace lumbrix {

struct AppState;
struct Services;
class AnimationPlayer;
class DriveListBox;
class FileListBox;
class FolderListBox;
class PictureArea;
class PictureLoader;
class StatusBar;
class TypingLimitedEdit;

/// The main window: drive, folder, file and format choice on the left, the picture area and
/// the navigation buttons in the middle, options and the Help, About and Exit buttons on the
/// right. It lives for the whole run; closing it ends the program. The slideshow reads its
/// options through SlideShowSource.
class FrmMain : public QWidget, public SlideShowSource
{
    Q_OBJECT
public:
    /// `pictures` loads and decodes ahead for this window and the slideshow it opens.
    FrmMain(AppState &state, Services &services, PictureLoader &pictures, QWidget *parent = nullptr);
    ~FrmMain() override;

    /// Resets the shared values the window starts from, and shows it.
    void load();

    /// Whether "Image AutoResize" is ticked.
    bool autoResize() const;

    bool startAtFirst() const override;
    bool randomOrder() const override;
    bool loop() const override;
    QString folder() const override;

signals:
    /// "E&xit" was pressed: the program ends at once.
    void exitRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void buildControls();
    void connectHandlers();

    void drvSelectChange();
    void dirSelectChange();
    void formatBoxClick();
    void cmdFormatSetClick();
    void filSelectClick();
    void navigateTo(int index);
    void cmdViewReloadClick();
    void cmdFrmMainHelpClick();
    void cmdFrmMainAboutClick();
    void folderOpenFailed(const QString &folder, const QString &reason);

    void txtSlideDelayChange();
    void sliderSlideDelayClick();
    void optSlideStartClick();
    void optSlideRandomClick();
    void cmdSlideShowClick();

    void showCurrent();
    /// Decodes the pictures Next and Previous lead to while the current one is looked at.
    void decodeNeighboursAhead();
    void setNavButtons(int index);
    void disablePictureButtons();

    AppState &m_state;
    Services &m_services;
    PictureLoader &m_pictures;
    bool m_bareClickPressed = false;

    // controls, by their layout names
    PictureArea *picBoxMain;
    AnimationPlayer *m_animation; ///< plays picBoxMain's animated pictures
    QPushButton *cmdFirst, *cmdPrevious, *cmdNext, *cmdLast;
    QFrame *fraSelect, *fraOptions;
    StatusBar *sbrMain;
    DriveListBox *drvSelect;
    FolderListBox *dirSelect;
    FileListBox *filSelect;
    QGroupBox *fraFormats;
    QPushButton *cmdFormatSet;
    QList<QCheckBox *> m_formatBoxes;
    QGroupBox *fraSlideOptions, *fraViewOptions;
    QPushButton *cmdFrmMainHelp, *cmdFrmMainAbout, *cmdExit;
    QFrame *fraSlideStartAt, *fraAsLine1, *fraAsLine2;
    QLabel *lblSlideDelay;
    TypingLimitedEdit *txtSlideDelay;
    QSlider *sliderSlideDelay;
    QPushButton *cmdSlideShow;
    QRadioButton *optSlideSelected, *optSlideFirst, *optSlideRandom;
    QCheckBox *chkSlideRepeat;
    QCheckBox *chkViewScale1;
    QLabel *lblAutoResizeInfo;
    QPushButton *cmdViewReload;
};

} // namespace lumbrix
