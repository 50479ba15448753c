#pragma once

#include "slideshow/slide_show_source.h"

#include <QImage>
#include <QWidget>

#include <optional>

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
class FullScreenView;
struct DisplayTarget;
struct FitBox;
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

    /// The full-screen view while it is open; null otherwise.
    FullScreenView *fullScreenView() const { return m_fullScreen; }

signals:
    /// "E&xit" was pressed: the program ends at once.
    void exitRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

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

    /// Places the controls for the window's size: the layout scaled alike in both directions to
    /// fill it, centred, with the status bar along the bottom edge. What the picture area shows
    /// is drawn again at the new scale.
    void placeControls();
    /// Puts the window on its screen: at the laid-out size if that fits, frame included,
    /// otherwise scaled down until it does; centred.
    void placeOnScreen();
    /// Places the window again once its frame is known, if it was placed for a guessed one.
    void placeOnKnownFrame();
    void openFullScreen();
    void fullScreenClosed();

    /// Shows ImageNames[CurrentIndex] where pictures are shown now: the full-screen view while
    /// it is open, the picture area otherwise.
    void showCurrent();
    /// Draws the picture last asked for again, at the size of where it is shown now.
    void drawShown();
    DisplayTarget displayTarget() const;
    FitBox displayBox() const;
    /// Decodes the pictures Next and Previous lead to while the current one is looked at.
    void decodeNeighboursAhead();
    void setNavButtons(int index);
    void disablePictureButtons();

    AppState &m_state;
    Services &m_services;
    PictureLoader &m_pictures;
    bool m_bareClickPressed = false;
    double m_scale = 1.0; ///< of the layout, as the window shows it now
    bool m_frameGuessed = false; ///< placed on the screen before its frame was known
    QSize m_placedSize; ///< as placed on the screen
    QImage m_startupPicture;
    /// The picture last asked for in the picture area or the view, as it was asked for: it is
    /// drawn again from there at a new size, whatever the lists show meanwhile. None until then.
    struct Shown {
        QString folder;
        QString name;
        bool autoResize;
    };
    std::optional<Shown> m_shown;
    FullScreenView *m_fullScreen = nullptr;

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
