/*
 * Checks which typed strings count as numbers under a given locale, and how accepted ones become
 * 16-bit integers. acceptableNumber drives IsAcceptableNumber with an explicit locale and, for
 * C-locale rows, also its form without a locale. convertNumber drives ConvertNumber and expects
 * either a value or an OperationFailure whose kind matches the row's Outcome. The rows cover plain
 * notation, German decimal commas, Egyptian Arabic native digits, half-to-even rounding and both
 * ends of the qint16 range.
 */
#include "engine/NumberReading.h"
#include "engine/OperationFailure.h"

#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Expected result of one conversion row: a value, or a thrown OperationFailure of the matching
// kind; it travels through the QTest data table as a column type.
enum class Outcome { Value, InvalidArgument, Overflow };

} // namespace

// Each _data slot fills rows that its twin slot fetches by column name, so the names and types
// declared in both must match.
class TestNumberReading : public QObject {
    Q_OBJECT

private slots:
    void acceptableNumber_data();
    void acceptableNumber();
    void convertNumber_data();
    void convertNumber();
};

void TestNumberReading::acceptableNumber_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QLocale>("format");
    QTest::addColumn<bool>("accepted");

    // C reads only the plain form. German uses a decimal comma and a grouping point. Egyptian
    // Arabic writes its own digits and decimal sign, so its rows are built by the locale itself
    // rather than typed.
    const QLocale c = QLocale::c();
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);

    QTest::newRow("plain/integer") << u"3"_s << c << true;
    QTest::newRow("plain/negative") << u"-3"_s << c << true;
    QTest::newRow("plain/plus-sign") << u"+3"_s << c << true;
    QTest::newRow("plain/decimal") << u"2.5"_s << c << true;
    // A point needs digits on one side only: "2." and ".5" pass, while "." alone is refused below.
    QTest::newRow("plain/trailing-point") << u"2."_s << c << true;
    QTest::newRow("plain/leading-point") << u".5"_s << c << true;
    QTest::newRow("plain/exponent") << u"-2.5e3"_s << c << true;
    QTest::newRow("plain/exponent-upper-signed") << u"1E-2"_s << c << true;
    QTest::newRow("plain/leading-zeros") << u"007"_s << c << true;
    // Under German a point still reads as a decimal point here, while German grouping with points
    // is refused further down.
    QTest::newRow("plain/plain-also-in-german") << u"2.5"_s << german << true;

    // Each rejected text is refused as a whole: no trimming, no reading of a leading number, no
    // grouping, hexadecimal, infinity, NaN or symbols.
    QTest::newRow("reject/trailing-letters") << u"12abc"_s << c << false;
    QTest::newRow("reject/empty") << u""_s << c << false;
    QTest::newRow("reject/one-space") << u" "_s << c << false;
    QTest::newRow("reject/leading-space") << u" 3"_s << c << false;
    QTest::newRow("reject/trailing-space") << u"3 "_s << c << false;
    QTest::newRow("reject/sign-only") << u"-"_s << c << false;
    QTest::newRow("reject/point-only") << u"."_s << c << false;
    QTest::newRow("reject/two-points") << u"1.2.3"_s << c << false;
    QTest::newRow("reject/two-signs") << u"--1"_s << c << false;
    QTest::newRow("reject/exponent-without-digits") << u"1e"_s << c << false;
    QTest::newRow("reject/exponent-alone") << u"e5"_s << c << false;
    QTest::newRow("reject/grouping") << u"1,000"_s << c << false;
    QTest::newRow("reject/hexadecimal") << u"0x10"_s << c << false;
    QTest::newRow("reject/infinity") << u"inf"_s << c << false;
    QTest::newRow("reject/nan") << u"nan"_s << c << false;
    QTest::newRow("reject/currency") << u"$3"_s << c << false;

    // German takes a comma as the decimal sign, and an exponent still works with it.
    QTest::newRow("german/comma-decimal") << u"2,5"_s << german << true;
    QTest::newRow("german/negative-comma-decimal") << u"-2,5e1"_s << german << true;
    QTest::newRow("german/grouping-rejected") << u"1.000,5"_s << german << false;
    QTest::newRow("german/trailing-letters") << u"2,5abc"_s << german << false;

    // Built with the locale's own toString, so the native digits and decimal sign come from Qt
    // rather than from typed characters.
    QTest::newRow("arabic/native-digits") << arabic.toString(25) << arabic << true;
    QTest::newRow("arabic/native-decimal") << arabic.toString(2.5, 'f', 1) << arabic << true;
}

void TestNumberReading::acceptableNumber()
{
    QFETCH(QString, typed);
    QFETCH(QLocale, format);
    QFETCH(bool, accepted);

    // The explicit-format result is fixed by the row; the check without a format is computed
    // against the system locale of the machine running the test.
    QCOMPARE(IsAcceptableNumber(typed, format), accepted);
    // Without a format given, the plain form is read first and the user's own format after it: what the
    // plain form accepts is accepted in every locale, and what it refuses is accepted exactly when the
    // user's format reads it (under a decimal comma "1,000" is one).
    if (format == QLocale::c())
        QCOMPARE(IsAcceptableNumber(typed), accepted || IsAcceptableNumber(typed, QLocale::system()));
}

// value is the expected qint16 held as an int; rows that expect a failure give 0, which is never
// compared.
void TestNumberReading::convertNumber_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QLocale>("format");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("value");

    const QLocale c = QLocale::c();
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    const auto value = Outcome::Value;

    QTest::newRow("integer") << u"3"_s << c << value << 3;
    QTest::newRow("negative") << u"-3"_s << c << value << -3;
    // Exact halves round to even: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2 and 0.5 gives 0. The
    // next two rows differ from 2.5 only past what a double holds, yet expect 3 and 2, so the
    // rounding must follow the typed digits.
    QTest::newRow("half-to-even-down") << u"2.5"_s << c << value << 2;
    QTest::newRow("half-to-even-up") << u"3.5"_s << c << value << 4;
    QTest::newRow("negative-half-to-even") << u"-2.5"_s << c << value << -2;
    QTest::newRow("just-over-half") << u"2.5000000000000000001"_s << c << value << 3;
    QTest::newRow("just-under-half") << u"2.4999999999999999999"_s << c << value << 2;
    QTest::newRow("half-to-zero") << u"0.5"_s << c << value << 0;
    QTest::newRow("small-fraction") << u"-0.4"_s << c << value << 0;
    QTest::newRow("exponent") << u"1.5e3"_s << c << value << 1500;
    QTest::newRow("negative-exponent") << u"25e-1"_s << c << value << 2;
    // Extreme exponents: 1e-400 rounds to 0, and zero with a huge exponent stays 0 rather than
    // overflowing.
    QTest::newRow("tiny") << u"1e-400"_s << c << value << 0;
    QTest::newRow("zero-huge-exponent") << u"0e99999999999999999999"_s << c << value << 0;
    // The qint16 ends are reachable, also from fractions that round onto them: 32767.4 goes down,
    // -32768.5 goes to the even -32768.
    QTest::newRow("highest") << u"32767"_s << c << value << 32767;
    QTest::newRow("highest-rounded") << u"32767.4"_s << c << value << 32767;
    QTest::newRow("lowest") << u"-32768"_s << c << value << -32768;
    QTest::newRow("lowest-half-to-even") << u"-32768.5"_s << c << value << -32768;
    QTest::newRow("leading-zeros") << u"000012"_s << c << value << 12;
    // German "3,5" is 3.5, which rounds to the even 4.
    QTest::newRow("german/comma") << u"3,5"_s << german << value << 4;
    QTest::newRow("arabic/native") << arabic.toString(-12) << arabic << value << -12;

    // Overflow means the rounded value leaves -32768..32767; 32767.5 rounds to the even 32768 and
    // fails. 1e400 is an overflow, while a typed "inf" is not a number at all.
    QTest::newRow("overflow/40000") << u"40000"_s << c << Outcome::Overflow << 0;
    QTest::newRow("overflow/32768") << u"32768"_s << c << Outcome::Overflow << 0;
    QTest::newRow("overflow/rounds-past-highest") << u"32767.5"_s << c << Outcome::Overflow << 0;
    QTest::newRow("overflow/below-lowest") << u"-32769"_s << c << Outcome::Overflow << 0;
    QTest::newRow("overflow/huge-exponent") << u"1e400"_s << c << Outcome::Overflow << 0;
    QTest::newRow("not-a-number/letters") << u"12abc"_s << c << Outcome::InvalidArgument << 0;
    QTest::newRow("not-a-number/empty") << u""_s << c << Outcome::InvalidArgument << 0;
    QTest::newRow("not-a-number/infinity") << u"inf"_s << c << Outcome::InvalidArgument << 0;
}

void TestNumberReading::convertNumber()
{
    QFETCH(QString, typed);
    QFETCH(QLocale, format);
    QFETCH(Outcome, outcome);
    QFETCH(int, value);

    // A value row must return and match. A failure row must throw the matching kind; if it returns
    // instead, the comparison against Outcome::Value fails.
    try {
        const qint16 converted = ConvertNumber(typed, format);
        QCOMPARE(outcome, Outcome::Value);
        QCOMPARE(int(converted), value);
    } catch (const OperationFailure &failure) {
        // A throw on a value row fails with the failure's own description shown.
        QVERIFY2(outcome != Outcome::Value, qPrintable(failure.description()));
        QCOMPARE(failure.kind(),
            outcome == Outcome::Overflow ? OperationFailure::Kind::Overflow : OperationFailure::Kind::InvalidArgument);
    }
}

// No widgets are needed, so only a core application object is created.
QTEST_GUILESS_MAIN(TestNumberReading)
#include "tst_NumberReading.moc"
