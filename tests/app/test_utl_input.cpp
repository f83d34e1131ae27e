/*
 * Checks how typed text becomes a number within bounds, and how a number becomes text again. The
 * two check routines get a line edit, a previous value and the bounds; they return the value to
 * use, rewrite the box and may show one message. Text that is no number falls back to the previous
 * value, and a number out of range moves to the nearer bound, each with its own message. The
 * program's own main runs the whole set a second time under a locale with a decimal comma.
 */
#include <QApplication>
#include <QLineEdit>
#include <QtTest>

#include <clocale>
#include <cstdio>
#include <cstring>

#include "core/utl_input.h"
#include "platform/message_box.h"

// Numeric text boxes: what each text becomes, what the box shows after the
// check and which message (if any) the user got.
class UtlInputTest : public QObject {
    Q_OBJECT
private slots:
    void intCheck_data();
    void intCheck();
    void realCheck_data();
    void realCheck();
    void messageBoxForm();
    void unitFormats_data();
    void unitFormats();
};

namespace {
// Texts are compared exactly, including the blank at the start of the first one, which the second
// does not have.
const QString kNaN1to60 = QStringLiteral(" 1～60 の範囲で数値を入力してください");
const QString kOut1to60 = QStringLiteral("入力値は 1～60 の範囲で指定してください");
}  // namespace

void UtlInputTest::intCheck_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("previous");
    QTest::addColumn<int>("lowest");
    QTest::addColumn<int>("highest");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("message");  // empty: no box
    // The previous value comes back and also replaces the text in the box, so box and value agree
    // after a refusal.
    QTest::newRow("empty") << "" << 10 << 1 << 60 << 10 << "10" << kNaN1to60;
    QTest::newRow("blanks only") << "   " << 10 << 1 << 60 << 10 << "10" << kNaN1to60;
    QTest::newRow("letters") << "abc" << 15 << 1 << 60 << 15 << "15" << kNaN1to60;
    QTest::newRow("group separator") << "1,000" << 15 << 1 << 60 << 15 << "15" << kNaN1to60;
    QTest::newRow("exponent without digits") << "1e" << 15 << 1 << 60 << 15 << "15" << kNaN1to60;
    QTest::newRow("zero below range") << "0" << 10 << 1 << 60 << 1 << "1" << kOut1to60;
    QTest::newRow("three thousand million") << "3000000000" << 10 << 1 << 60 << 60 << "60" << kOut1to60;
    // 1000000000 lies between the bounds, yet the row expects the highest bound and the range
    // message. The largest numbers an int can hold therefore cannot be typed in.
    QTest::newRow("1e9 counts as too large") << "1000000000" << 0 << 0 << 2147483647 << 2147483647
                                             << "2147483647"
                                             << QStringLiteral("入力値は 0～2147483647 の範囲で指定してください");
    // This is below -2147483648, the smallest 32-bit int, so the range has to be checked before
    // the number is narrowed.
    QTest::newRow("below the 32-bit range") << "-12345678901" << 0 << -5 << 5 << -5 << "-5"
                                            << QStringLiteral("入力値は -5～5 の範囲で指定してください");
    QTest::newRow("12.6 to nearest") << "12.6" << 10 << 1 << 60 << 13 << "13" << "";
    // A half goes to the even neighbour, 2.5 to 2 and 3.5 to 4. Utl_FormatNumber differs: it takes
    // halves away from zero.
    QTest::newRow("half to even down") << "2.5" << 10 << 1 << 60 << 2 << "2" << "";
    QTest::newRow("half to even up") << "3.5" << 10 << 1 << 60 << 4 << "4" << "";
    QTest::newRow("exponent") << "1e2" << 10 << 1 << 1000 << 100 << "100" << "";
    // The result equals the previous value, so it is the empty message that shows the text was
    // read as a number.
    QTest::newRow("D exponent") << "1D1" << 10 << 1 << 60 << 10 << "10" << "";
    QTest::newRow("blanks and leading zeros") << " 007 " << 10 << 1 << 60 << 7 << "7" << "";
    QTest::newRow("lowest bound") << "1" << 10 << 1 << 60 << 1 << "1" << "";
    QTest::newRow("highest bound") << "60" << 10 << 1 << 60 << 60 << "60" << "";
    QTest::newRow("signed") << "+30" << 10 << 1 << 60 << 30 << "30" << "";
}

void UtlInputTest::intCheck() {
    QFETCH(QString, text);
    QFETCH(int, previous);
    QFETCH(int, lowest);
    QFETCH(int, highest);
    QFETCH(int, value);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    // Set up before the call, whose boxes are then read back from asked().
    Plt::ScriptedMessageBoxes boxes;
    QLineEdit box(text);
    QCOMPARE(Utl_CheckIntText(&box, previous, lowest, highest), value);
    QCOMPARE(box.text(), shown);
    QCOMPARE(boxes.asked().size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) QCOMPARE(boxes.asked()[0].text, message);
}

void UtlInputTest::realCheck_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("previous");
    QTest::addColumn<float>("lowest");
    QTest::addColumn<float>("highest");
    QTest::addColumn<QString>("format");
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("message");
    const QString nanLength = QStringLiteral(" 0.1～1E+10 の範囲で数値を入力してください");
    const QString outAngle = QStringLiteral("入力値は 0～360 の範囲で指定してください");
    QTest::newRow("empty") << "" << 2.5f << 0.1f << 1e10f << "####0.0" << 2.5f << "2.5" << nanLength;
    QTest::newRow("letters") << "x1" << 2.5f << 0.1f << 1e10f << "####0.0" << 2.5f << "2.5" << nanLength;
    QTest::newRow("through the format") << "5" << 1.f << 0.1f << 1e10f << "####0.00" << 5.f << "5.00" << "";
    // The box shows 1.2 but the caller gets 1.2345, so reading the number back from the box would
    // lose digits.
    QTest::newRow("returned unformatted") << "1.2345" << 1.f << 0.1f << 1e10f << "####0.0" << 1.2345f << "1.2" << "";
    QTest::newRow("12.6 kept as read") << "12.6" << 1.f << 0.1f << 1e10f << "####0.00" << 12.6f << "12.60" << "";
    QTest::newRow("exponent") << "1e2" << 1.f << 0.1f << 1e10f << "####0.0" << 100.f << "100.0" << "";
    // The number is within the bounds but has eleven characters before the point, and is refused
    // as if it were no number.
    QTest::newRow("eleven digits, no point") << "12345678901" << 3.f << 0.f << 1e12f << "####0" << 3.f << "3"
                                             << QStringLiteral(" 0～1E+12 の範囲で数値を入力してください");
    // Nine digits and the sign make ten characters before the point, which is still accepted; one
    // digit more is refused in the next row. The display keeps seven significant digits, so
    // 123456789.5 appears as 123456800.
    QTest::newRow("sign counts before the point") << "-123456789.5" << 3.f << -1e10f << 1e10f << "####0"
                                                  << -123456789.5f << "-123456800" << "";
    QTest::newRow("eleven characters with the sign") << "-1234567890.5" << 3.f << -1e10f << 1e10f << "####0"
                                                     << 3.f << "3"
                                                     << QStringLiteral(" -1E+10～1E+10 の範囲で数値を入力してください");
    QTest::newRow("above range") << "361" << 0.f << 0.f << 360.f << "####0.0" << 360.f << "360.0" << outAngle;
    QTest::newRow("below range") << "-0.5" << 0.f << 0.f << 360.f << "####0.0" << 0.f << "0.0" << outAngle;
    // A float ends near 3.4e38, so 1e39 would become infinite. It has to count as too large and
    // end at the highest bound.
    QTest::newRow("beyond single precision") << "1e39" << 0.f << 0.f << 360.f << "####0.0" << 360.f << "360.0"
                                             << outAngle;
    // As a float, 0.1 is slightly more than 0.1 as a double. Comparing the number as a double with
    // the float bound would put it below the range.
    QTest::newRow("lowest bound") << "0.1" << 1.f << 0.1f << 1e10f << "####0.0" << 0.1f << "0.1" << "";
    QTest::newRow("highest bound") << "360" << 1.f << 0.f << 360.f << "####0.0" << 360.f << "360.0" << "";
    QTest::newRow("bounds in general form") << "0.01" << 1.f << 0.1f << 1e10f << "####0.0" << 0.1f << "0.1"
                                            << QStringLiteral("入力値は 0.1～1E+10 の範囲で指定してください");
}

void UtlInputTest::realCheck() {
    QFETCH(QString, text);
    QFETCH(float, previous);
    QFETCH(float, lowest);
    QFETCH(float, highest);
    QFETCH(QString, format);
    QFETCH(float, value);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    Plt::ScriptedMessageBoxes boxes;
    QLineEdit box(text);
    QCOMPARE(Utl_CheckRealText(&box, previous, lowest, highest, format), value);
    QCOMPARE(box.text(), shown);
    QCOMPARE(boxes.asked().size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) QCOMPARE(boxes.asked()[0].text, message);
}

void UtlInputTest::messageBoxForm() {
    Plt::ScriptedMessageBoxes boxes;
    QLineEdit box(QStringLiteral("q"));
    Utl_CheckIntText(&box, 1, 1, 30);
    QCOMPARE(boxes.asked().size(), 1);
    // The reference points into the list held by boxes, so boxes must outlive it. Title, icon and
    // button are checked here only; the tables compare the text alone.
    const Plt::MessageRequest& r = boxes.asked()[0];
    QCOMPARE(r.text, QStringLiteral(" 1～30 の範囲で数値を入力してください"));
    QCOMPARE(r.title, QStringLiteral("入力値範囲オーバー"));
    QCOMPARE(r.icon, Plt::MsgIcon::Warning);
    QCOMPARE(r.buttons, Plt::MsgButtons::Ok);
}

void UtlInputTest::unitFormats_data() {
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("shown");
    QTest::newRow("mm") << 1.23456f << "####0.0" << "1.2";
    QTest::newRow("cm") << 1.23456f << "####0.00" << "1.23";
    QTest::newRow("m") << 1.23456f << "####0.0000" << "1.2346";
    QTest::newRow("count") << 1.23456f << "####0" << "1";
    // The float nearest to 1.15 is about 1.14999998, which would round to 1.1. The expected 1.2
    // needs rounding from the decimal digits 1.15.
    QTest::newRow("half away from zero") << 1.15f << "####0.0" << "1.2";
    QTest::newRow("negative half") << -2.5f << "####0" << "-3";
    QTest::newRow("carry into a new digit") << 9.96f << "####0.0" << "10.0";
    QTest::newRow("small value") << 0.04f << "####0.0" << "0.0";
    // No minus sign may remain when the digits shown are all zero.
    QTest::newRow("negative rounds to zero") << -0.04f << "####0.0" << "0.0";
    // The places before the point in the format set no limit: six digits appear in full although
    // it has five.
    QTest::newRow("large") << 123456.f << "####0.00" << "123456.00";
}

void UtlInputTest::unitFormats() {
    QFETCH(float, value);
    QFETCH(QString, format);
    QFETCH(QString, shown);
    QCOMPARE(Utl_FormatNumber(value, format), shown);
}

// Every case runs twice: under the "C" locale, and with the whole process
// under a locale with a decimal comma (as the toolkit sets it from the
// user's environment at start), where the boxes still read and show points.
int main(int argc, char** argv) {
    // Made before the locale is changed below, because on Unix its constructor sets the locale
    // from the environment and would undo the change.
    QApplication app(argc, argv);
    UtlInputTest test;
    int failed = QTest::qExec(&test, argc, argv);
    // A null result means the system lacks this locale. The second run is then skipped and the
    // first one decides, unless the environment variable demands it, in which case the program
    // fails.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        if (qEnvironmentVariable("VX_READERS_REQUIRED") == QLatin1String("1")) {
            std::fprintf(stderr, "no de_DE.UTF-8 locale (scripts/setup makes it)\n");
            return 1;
        }
        return failed;
    }
    // Without a decimal comma the second run would prove nothing, so this counts as a failure.
    if (std::strcmp(std::localeconv()->decimal_point, ",") != 0) return 1;
    // qExec returns the number of failed tests, so the sum is zero only if both runs passed.
    failed += QTest::qExec(&test, argc, argv);
    std::setlocale(LC_ALL, "C");
    return failed;
}
#include "test_utl_input.moc"
