// The thread that composes an animation's frames: only for the animation asked for last, one
// frame at a time, and a file that no longer animates said so.

#include "platform/animation_worker.h"
#include "platform/picture/gif_fixtures.h"

#include <QtTest>

#include "support/temp_folder.h"

using namespace lumbrix;
using namespace lumbrix::test;

namespace {

const QList<QRgb> colors {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
const PicturePlace place {QSize(8, 6), QRect(0, 0, 8, 6)};

/// What the worker handed over, in order.
struct Received {
    QList<Result<AnimationFrame>> frames;
    QColor colour(int i) const { return frames.at(i)->image.pixelColor(4, 3); }
};

} // namespace

class AnimationWorkerTest : public QObject
{
    Q_OBJECT
private slots:
    void composesOnlyTheLastAskedFor();
    void oneFrameAtATime();
    void aFileThatNoLongerAnimates();
};

void AnimationWorkerTest::composesOnlyTheLastAskedFor()
{
    TempFolder dir;
    // Large enough that its frames take a while: it is still being composed when dropped.
    const QString slow = dir.write(QStringLiteral("slow.gif"), encodeGif(1200, 900, {0, 1}, colors));
    const PicturePlace slowPlace {QSize(1200, 900), QRect(0, 0, 1200, 900)};
    const QString other = dir.write(QStringLiteral("other.gif"), encodeGif(8, 6, {2, 3}, colors));
    Received got;
    AnimationWorker worker([&got](const Result<AnimationFrame> &frame) {
        got.frames.append(frame);
    });

    // How long its frame takes here: whatever was to come of it has come well after that.
    QElapsedTimer timer;
    timer.start();
    worker.open(slow, slowPlace);
    QTRY_COMPARE_WITH_TIMEOUT(got.frames.size(), 1, 60'000);
    const int settleMs = int(2 * timer.elapsed()) + 100;
    got.frames.clear();

    // Closed while its frame is composed, nothing of it comes.
    worker.open(slow, slowPlace);
    QThread::msleep(5); // on the thread by now
    worker.close();
    QVERIFY(!worker.composing());
    QTest::qWait(settleMs);
    QCOMPARE(got.frames.size(), 0);

    // Replaced, only the other's frame comes: its second, the first being on screen already.
    worker.open(slow, slowPlace);
    QThread::msleep(5);
    worker.open(other, place);
    // The thread finishes the frame it is on before it turns to the other.
    QTRY_VERIFY_WITH_TIMEOUT(!got.frames.isEmpty(), settleMs + 5000);
    QTest::qWait(settleMs);
    QCOMPARE(got.frames.size(), 1);
    QVERIFY(got.frames[0].ok());
    QCOMPARE(got.frames[0]->index, 1);
    QCOMPARE(got.colour(0), QColor(colors[3]));
}

void AnimationWorkerTest::oneFrameAtATime()
{
    TempFolder dir;
    const QString path = dir.write(QStringLiteral("anim.gif"), encodeGif(8, 6, {0, 1, 2}, colors));
    Received got;
    AnimationWorker worker([&got](const Result<AnimationFrame> &frame) {
        got.frames.append(frame);
    });
    worker.open(path, place);
    QTRY_COMPARE(got.frames.size(), 1);
    // It waits to be asked; then the next, the last of a GIF that plays once.
    QTest::qWait(100);
    QCOMPARE(got.frames.size(), 1);
    QVERIFY(!worker.composing());
    worker.composeNext();
    QVERIFY(worker.composing());
    QTRY_COMPARE(got.frames.size(), 2);
    QCOMPARE(got.frames[1]->index, 2);
    QVERIFY(got.frames[1]->last);
    QCOMPARE(got.colour(1), QColor(colors[2]));
}

void AnimationWorkerTest::aFileThatNoLongerAnimates()
{
    TempFolder dir;
    // Rewritten between the first frame shown and the worker opening it.
    const QString path = dir.write(QStringLiteral("anim.gif"), encodeGif(8, 6, {0}, colors));
    Received got;
    AnimationWorker worker([&got](const Result<AnimationFrame> &frame) {
        got.frames.append(frame);
    });
    worker.open(path, place);
    QTRY_COMPARE(got.frames.size(), 1);
    QVERIFY(!got.frames[0].ok());
    QVERIFY(!got.frames[0].error().isEmpty());
}

QTEST_MAIN(AnimationWorkerTest)
#include "tst_animation_worker.moc"
