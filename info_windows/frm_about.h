#pragma once

#include "info_windows/info_dialog.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace lumbrix {

class MessageBoxes;
class UrlOpener;

/// What the web link of the About window shows.
inline constexpr char AboutWebsiteCaption[] = "www.lumbrix.example";
/// The home page the web link opens: the shown site followed by "/index.htm".
inline constexpr char AboutHomePage[] = "http://www.lumbrix.example/index.htm";

/// The About window: title, version, "ReadMe.txt", "Freeware.txt" and "Disclaimer.txt" (read
/// afresh at each opening) and the web link, which underlines while the pointer moves over it and
/// asks `urls` to open the home page at each click; when no browser can be started, a box from
/// `messages` says so and gives the address. "Done" or Enter closes it; Esc does not.
class FrmAbout : public InfoDialog
{
    Q_OBJECT

public:
    FrmAbout(UrlOpener &urls, MessageBoxes &messages, QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setLinkUnderlined(bool underlined);
    void lblAboutWebsiteClick();

    UrlOpener &m_urls;
    MessageBoxes &m_messages;
    QGroupBox *fraAbout;
    QLabel *lblAboutTitle;
    QGroupBox *fraAboutVersion;
    QLabel *lblAboutVersion;
    QGroupBox *fraAboutReadMe;
    QPlainTextEdit *txtAboutReadMe;
    QGroupBox *fraAboutFreeware;
    QPlainTextEdit *txtAboutFreeware;
    QGroupBox *fraAboutDisclaimer;
    QPlainTextEdit *txtAboutDisclaimer;
    QLabel *imgAbout;
    QGroupBox *fraAboutCorvane;
    QLabel *lblAboutWebsite;
    QPushButton *cmdAboutOk;
};

/// The face for the About window's title: a decorative script, else the first installed of a few
/// italic serif faces, 36 pt italic at normal weight.
QFont aboutTitleFont();

} // namespace lumbrix
