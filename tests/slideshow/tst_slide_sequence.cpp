/*
 * Qt table-driven tests for SlideSequence, built from a picture count, a random-order flag and a
 * loop flag. step() takes the current index, the slides left and a draw, and returns a SlideStep.
 * That step holds the slide shown, the count left while it shows, the next index, the count left
 * after it, and whether the show ended. The rows cover advancing in order, ending or wrapping at
 * the last slide, and random picks that ignore the current index. startAndUpcoming checks the
 * start index, the slides left from an index, and the next slide looked up without stepping.
 */
#include "slideshow/slide_sequence.h"

#include <QTest>

using namespace lumbrix;

class SlideSequenceTest : public QObject
{
    Q_OBJECT
private slots:
    void step_data();
    void step();
    void startAndUpcoming();
};

void SlideSequenceTest::step_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("randomOrder");
    QTest::addColumn<bool>("loop");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("slidesLeft");
    QTest::addColumn<float>("draw");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("leftWhileShown");
    QTest::addColumn<int>("next");
    QTest::addColumn<int>("leftAfter");
    QTest::addColumn<bool>("ended");

    // count random loop current left draw -> shown leftShown next leftAfter ended
    QTest::newRow("in order, first") << 5 << false << false << 0 << 5 << 0.f << 0 << 4 << 1 << 4 << false;
    QTest::newRow("in order, middle") << 5 << false << true << 2 << 3 << 0.f << 2 << 2 << 3 << 2 << false;
    QTest::newRow("last, no loop: ends") << 5 << false << false << 4 << 1 << 0.f << 4 << 0 << 5 << 0 << true;
    // Wrapping sets next to 0 and leftAfter back to the full count, 5.
    QTest::newRow("last, loop: wraps and counts all again")
        << 5 << false << true << 4 << 1 << 0.f << 4 << 0 << 0 << 5 << false;
    QTest::newRow("one name, loop") << 1 << false << true << 0 << 1 << 0.f << 0 << 0 << 0 << 1 << false;
    QTest::newRow("one name, no loop") << 1 << false << false << 0 << 1 << 0.f << 0 << 0 << 1 << 0 << true;
    // At random the draw picks the slide, and the show goes on from there.
    QTest::newRow("random picks by the draw") << 10 << true << false << 0 << 10 << 0.35f << 3 << 9 << 4 << 9 << false;
    QTest::newRow("random draw near 1 stays inside")
        << 10 << true << true << 0 << 10 << 0.99999994f << 9 << 9 << 0 << 10 << false;
    // 0.95 × 10 picks index 9, so next becomes 10, past the end, and a show without loop ends
    // although 7 slides are still counted as left.
    QTest::newRow("random picking the last ends a show that does not loop")
        << 10 << true << false << 2 << 8 << 0.95f << 9 << 7 << 10 << 7 << true;
    // Current 3 plays no part: draw 0 picks index 0, and the count left drops from 1 to 0 without
    // the show ending.
    QTest::newRow("random ignores where the show stood")
        << 4 << true << false << 3 << 1 << 0.f << 0 << 0 << 1 << 0 << false;
}

void SlideSequenceTest::step()
{
    QFETCH(int, count);
    QFETCH(bool, randomOrder);
    QFETCH(bool, loop);
    QFETCH(int, current);
    QFETCH(int, slidesLeft);
    QFETCH(float, draw);

    // A new SlideSequence per row, with step called on a temporary, means each row's result comes
    // from its arguments alone.
    const SlideStep s = SlideSequence(count, randomOrder, loop).step(current, slidesLeft, draw);
    QTEST(s.shown, "shown");
    QTEST(s.leftWhileShown, "leftWhileShown");
    QTEST(s.next, "next");
    QTEST(s.leftAfter, "leftAfter");
    QTEST(s.ended, "ended");
}

void SlideSequenceTest::startAndUpcoming()
{
    const SlideSequence inOrder(6, false, false);
    // With true the start is 0 whatever index is given; with false the given index 4 is kept.
    QCOMPARE(inOrder.startIndex(true, 4), 0);
    QCOMPARE(inOrder.startIndex(false, 4), 4);
    // From index 4 of 6, slides 4 and 5 remain, so 2.
    QCOMPARE(inOrder.slidesLeftFrom(4), 2);
    QCOMPARE(inOrder.upcoming(5, 0.9f), 5);
    QCOMPARE(inOrder.upcoming(6, 0.f), -1); // a show that has ended has nothing ahead

    const SlideSequence atRandom(6, true, false);
    // 0.5 × 6 gives index 3, even though index 6 is past the end.
    QCOMPARE(atRandom.upcoming(6, 0.5f), 3); // the draw decides, not the index
    QCOMPARE(SlideSequence(0, true, false).upcoming(0, 0.5f), -1);
}

QTEST_GUILESS_MAIN(SlideSequenceTest)
#include "tst_slide_sequence.moc"
