/*
 * Table-driven Qt tests for the number helpers of slide_numbers and for SeededRandom. Each `_data`
 * slot fills rows of inputs and expected results, and the matching slot fetches one row per run
 * and compares. The rows pin down several things: how leadingNumber reads text, and how
 * shortestDecimal writes a double back. They also cover half-to-even rounding with clamping to
 * int, the slide and countdown timer intervals, and turning a draw in [0, 1) into an index. The
 * last test checks that a seed reproduces its sequence.
 */
#include "platform/random_source.h"
#include "slideshow/slide_numbers.h"

#include <QtTest>

using namespace lumbrix;

/// The numbers the delay text and the timers go by. What the text box does with them is
/// tst_slide_options'; here, the edges a widget test cannot reach cheaply.
class SlideNumbersTest : public QObject
{
    Q_OBJECT
private slots:
    void leadingNumber_data();
    void leadingNumber();
    void delaySumsReadAsShown_data();
    void delaySumsReadAsShown();
    void roundsHalfToEven_data();
    void roundsHalfToEven();
    void intervals_data();
    void intervals();
    void randomPickStaysInside_data();
    void randomPickStaysInside();
    void seededSequences();
};

void SlideNumbersTest::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("written");

    QTest::newRow("digits") << "75" << 75.0 << "75";
    QTest::newRow("empty") << "" << 0.0 << "0";
    QTest::newRow("letter first") << "x7" << 0.0 << "0";
    QTest::newRow("point first") << ".5" << 0.5 << "0.5";
    QTest::newRow("trailing letters") << "7x" << 7.0 << "7";
    QTest::newRow("leading zero") << "05" << 5.0 << "5";
    QTest::newRow("minus") << "-5" << -5.0 << "-5";
    QTest::newRow("minus zero") << "-0" << 0.0 << "0";
    QTest::newRow("plus") << "+3" << 3.0 << "3";
    // Blanks anywhere are expected to be skipped, so " 1 2. 5" reads as 12.5 instead of stopping
    // at the first space.
    QTest::newRow("blanks skipped") << " 1 2. 5" << 12.5 << "12.5";
    QTest::newRow("second point ends it") << "1.2.3" << 1.2 << "1.2";
    QTest::newRow("second sign ends it") << "4-2" << 4.0 << "4";
    QTest::newRow("lone sign") << "-" << 0.0 << "0";
    QTest::newRow("lone point") << "." << 0.0 << "0";
    QTest::newRow("trailing point") << "7." << 7.0 << "7";
    // No exponent is read: "1e3" stops at the e and gives 1, and the writer never produces one
    // either.
    QTest::newRow("no exponent") << "1e3" << 1.0 << "1";
    QTest::newRow("comma is no point") << "2,5" << 2.0 << "2";
    QTest::newRow("small fraction, no exponent") << "0.0000001" << 1e-7 << "0.0000001";
}

void SlideNumbersTest::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(QString, written);
    QCOMPARE(lumbrix::leadingNumber(text), value);
    // Writing the parsed value back pins its text form too, so each row checks both the parse and
    // shortestDecimal.
    QCOMPARE(shortestDecimal(lumbrix::leadingNumber(text)), written);
}

void SlideNumbersTest::delaySumsReadAsShown_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("slowDowns"); // each adds a second, one at a time, as the button does
    QTest::addColumn<int>("speedUps"); // each takes one away
    QTest::addColumn<QString>("written");

    QTest::newRow("0.1 + 4 - 1") << 0.1 << 4 << 1 << "3.1";
    QTest::newRow("0.1 + 59 - 44") << 0.1 << 59 << 44 << "15.1";
    QTest::newRow("0.1") << 0.1 << 0 << 0 << "0.1";
    QTest::newRow("0.1 + 1") << 0.1 << 1 << 0 << "1.1";
    QTest::newRow("0.5") << 0.5 << 0 << 0 << "0.5";
    QTest::newRow("60") << 60.0 << 0 << 0 << "60";
    // 0.1 + 0.2 is not exactly 0.3 as a double, so this row shows the writer keeps only as many
    // digits as the fifteen-digit rows below allow.
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << 0 << 0 << "0.3";
    QTest::newRow("a third keeps 15 digits") << 1.0 / 3 << 0 << 0 << "0.333333333333333";
    QTest::newRow("large, no exponent") << 1e20 << 0 << 0 << "100000000000000000000";
    QTest::newRow("small, no exponent") << 1.5e-7 << 0 << 0 << "0.00000015";
    QTest::newRow("minus zero") << -0.0 << 0 << 0 << "0";
}

void SlideNumbersTest::delaySumsReadAsShown()
{
    QFETCH(double, start);
    QFETCH(int, slowDowns);
    QFETCH(int, speedUps);
    QFETCH(QString, written);
    // Adding and taking away 1 one step at a time, instead of adding the net count, lets the
    // rounding error pile up the way repeated presses would, yet the written text must still be
    // the short decimal, as "3.1".
    double delay = start;
    for (int i = 0; i < slowDowns; ++i)
        delay += 1;
    for (int i = 0; i < speedUps; ++i)
        delay -= 1;
    QCOMPARE(shortestDecimal(delay), written);
}

void SlideNumbersTest::roundsHalfToEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("rounded");
    // Exact halves go to the even neighbour: 0.5 → 0, 1.5 → 2, 2.5 → 2; anything past the half,
    // like 2.51, rounds up.
    QTest::newRow("0.5") << 0.5 << 0;
    QTest::newRow("1.5") << 1.5 << 2;
    QTest::newRow("2.5") << 2.5 << 2;
    QTest::newRow("2.51") << 2.51 << 3;
    QTest::newRow("-0.5") << -0.5 << 0;
    QTest::newRow("-1.5") << -1.5 << -2;
    // Values outside the int range are expected to clamp to INT_MAX or INT_MIN.
    QTest::newRow("beyond 32 bits") << 1e12 << INT_MAX;
    QTest::newRow("far below") << -1e300 << INT_MIN;
}

void SlideNumbersTest::roundsHalfToEven()
{
    QFETCH(double, value);
    QFETCH(int, rounded);
    QCOMPARE(roundHalfEven(value), rounded);
}

void SlideNumbersTest::intervals_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("slideMs");
    QTest::addColumn<int>("countdownMs");
    // The slide interval is the delay in milliseconds; the countdown interval is a fiftieth of it,
    // rounded half to even, e.g. 1.1 s gives 1100 ms and 1100 / 50 = 22.
    QTest::newRow("0.1") << 0.1 << 100 << 2;
    QTest::newRow("1") << 1.0 << 1000 << 20;
    QTest::newRow("1.1") << 1.1 << 1100 << 22;
    QTest::newRow("10") << 10.0 << 10000 << 200;
    QTest::newRow("60") << 60.0 << 60000 << 1200;
    // 1000 x 0.0025 / 50 is 0.05; 1000 x 0.025 / 50 is exactly a half, 0.075 one and a half.
    QTest::newRow("half down to even") << 0.025 << 25 << 0;
    QTest::newRow("half up to even") << 0.075 << 75 << 2;
    // 0.125 s gives 125 / 50 = 2.5, which goes to the even 2, not 3.
    QTest::newRow("two and a half") << 0.125 << 125 << 2;
}

void SlideNumbersTest::intervals()
{
    QFETCH(double, seconds);
    QFETCH(int, slideMs);
    QFETCH(int, countdownMs);
    QCOMPARE(slideIntervalMs(seconds), slideMs);
    QCOMPARE(countdownIntervalMs(seconds), countdownMs);
}

void SlideNumbersTest::randomPickStaysInside_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<float>("r");
    QTest::addColumn<int>("index");
    // The largest float below 1 is the worst draw: count × r must still map to the last index,
    // never to count.
    const float justBelowOne = std::nextafter(1.0f, 0.0f);
    QTest::newRow("0") << 10 << 0.0f << 0;
    QTest::newRow("middle") << 10 << 0.45f << 4;
    QTest::newRow("just below one") << 10 << justBelowOne << 9;
    // A large odd count with the same draw must still give 32766, the last valid index.
    QTest::newRow("just below one, odd count") << 32767 << justBelowOne << 32766;
    QTest::newRow("one picture") << 1 << justBelowOne << 0;
    // With nothing to pick from, the pick is expected to be 0 whatever the draw.
    QTest::newRow("nothing to pick from") << 0 << 0.7f << 0;
}

void SlideNumbersTest::randomPickStaysInside()
{
    QFETCH(int, count);
    QFETCH(float, r);
    QFETCH(int, index);
    QCOMPARE(randomPick(count, r), index);
}

void SlideNumbersTest::seededSequences()
{
    // Each call builds a fresh generator, so equal seeds match only if seed() alone sets what
    // next() returns.
    const auto draw = [](quint64 seed) {
        SeededRandom random;
        random.seed(seed);
        QList<float> numbers;
        for (int i = 0; i < 10000; ++i)
            numbers << random.next();
        return numbers;
    };
    const QList<float> first = draw(1234);
    QCOMPARE(draw(1234), first); // a seed gives its sequence again
    QVERIFY(draw(1235) != first); // and another seed another one
    // Over 10000 draws the extremes must lie within 0.01 of each end, showing the values spread
    // over [0, 1) and never reach 1.
    const auto [low, high] = std::minmax_element(first.begin(), first.end());
    QVERIFY(*low >= 0.0f && *low < 0.01f);
    QVERIFY(*high < 1.0f && *high > 0.99f);
}

QTEST_APPLESS_MAIN(SlideNumbersTest)
#include "tst_slide_numbers.moc"
