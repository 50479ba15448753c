#pragma once

#include "core/message_box.h"
#include "core/secondary_window.h"
#include "core/services.h"
#include "platform/url_opener.h"

#include <QDialog>
#include <QDir>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

#include "support/platform_fakes.h"

namespace lumbrix::test {

/// Records message boxes instead of showing them.
class RecordingMessages final : public MessageBoxes
{
public:
    struct Box {
        QString title, text;
    };
    QList<Box> shown;
    void inform(QWidget *, const QString &title, const QString &text) override { shown.append({title, text}); }
};

/// Records the addresses it is asked to open, and for which window; with `opens` false it answers
/// as a desktop without a browser does.
class RecordingUrls final : public UrlOpener
{
public:
    struct Request {
        QWidget *owner;
        QUrl url;
    };
    QList<Request> requests;
    bool opens = true;
    bool open(QWidget *owner, const QUrl &url) override
    {
        requests.append({owner, url});
        return opens;
    }
};

/// Records each secondary window it is asked to run and answers at once, as if the window had
/// been closed with `answer`; `inside`, when set, first looks at or works the window.
class RecordingWindows final : public WindowOpener
{
public:
    struct Opened {
        QString name; ///< objectName
        Qt::WindowType type;
        QWidget *parent; ///< the window it belongs to, if any
    };
    QList<Opened> opened;
    int answer = QDialog::Accepted;
    std::function<void(QDialog &)> inside;

    int runModal(QDialog &window) override
    {
        opened.append({window.objectName(), window.windowType(), window.parentWidget()});
        if (inside)
            inside(window);
        return answer;
    }
    QStringList names() const
    {
        QStringList names;
        for (const Opened &o : opened)
            names << o.name;
        return names;
    }
};

/// Fakes for every side effect, bundled as the windows expect them.
struct FakeServices {
    FakeVolumes volumes;
    RecordingMessages messages;
    RecordingUrls urls;
    RecordingWindows windows;
    FakeClock clock;
    FixedRandom random;
    Services services {volumes, messages, urls, windows, clock, random};
};

} // namespace lumbrix::test
