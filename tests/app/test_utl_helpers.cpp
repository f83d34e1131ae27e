/*
 * Checks small helpers by comparing what they return, or write into their output arguments, with
 * expected values. Qt Test runs a slot that has a partner ending in _data once per row of that
 * partner's table, and the slot fetches its row by column name, so names and types must agree on
 * both sides. A failed QVERIFY or QCOMPARE leaves the slot at once, so later checks may rely on
 * earlier ones. The slots share no state and can run alone or in any order.
 */
#include <QDialog>
#include <QTemporaryFile>
#include <QtTest>

#include <cerrno>

#include "core/mai_shared.h"
#include "core/utl_failed_copies.h"
#include "core/utl_helpers.h"
#include "platform/message_box.h"
#include "platform/window_stacking.h"

// Angles, powers of two, short paths, the command line, the top-most
// switch of floating dialogs, the leading number of stored texts and the
// system's words for an error in a box.
class UtlHelpersTest : public QObject {
    Q_OBJECT
private slots:
    void angles_data();
    void angles();
    void distance();
    void powerOfTwo();
    void shortPath_data();
    void shortPath();
    void commandLine_data();
    void commandLine();
    void topMost();
    void leadingNumber_data();
    void leadingNumber();
    void systemErrors_data();
    void systemErrors();
};

namespace {
// Rows store these as int, and angles() picks the routine from them. Its default branch takes
// kAtan2, so a further value needs a case of its own or it would be checked as Atan2.
enum Routine { kArcCos, kArcSin, kAtan2 };
}

void UtlHelpersTest::angles_data() {
    QTest::addColumn<int>("routine");
    QTest::addColumn<float>("a");
    QTest::addColumn<float>("x");  // Atan2 only
    QTest::addColumn<double>("radians");
    const double pi = kUtlPi;
    QTest::newRow("acos 0") << int(kArcCos) << 0.f << 0.f << kUtlHalfPi;
    QTest::newRow("acos 1") << int(kArcCos) << 1.f << 0.f << 0.0;
    QTest::newRow("acos -1") << int(kArcCos) << -1.f << 0.f << pi;
    QTest::newRow("acos 0.5") << int(kArcCos) << 0.5f << 0.f << pi / 3;
    // The standard acos gives 2 pi / 3 here. The helper is held to -pi / 3, so putting std::acos
    // in its place would fail.
    QTest::newRow("acos -0.5 is negative") << int(kArcCos) << -0.5f << 0.f << -pi / 3;
    // An argument outside -1 to 1 counts as the nearer end: 1.5 is taken as 1 and gives 0, where
    // std::acos would give NaN.
    QTest::newRow("acos beyond 1 clamped") << int(kArcCos) << 1.5f << 0.f << 0.0;
    QTest::newRow("acos beyond -1 clamped") << int(kArcCos) << -1.5f << 0.f << pi;
    QTest::newRow("asin 0") << int(kArcSin) << 0.f << 0.f << 0.0;
    QTest::newRow("asin 0.5") << int(kArcSin) << 0.5f << 0.f << pi / 6;
    QTest::newRow("asin 1.5") << int(kArcSin) << 1.5f << 0.f << kUtlHalfPi;
    QTest::newRow("asin -1") << int(kArcSin) << -1.f << 0.f << -kUtlHalfPi;
    // With both arguments below zero the angle runs on past pi: (-1,-1) gives 5 pi / 4, not the -3
    // pi / 4 of std::atan2. With only the first below zero it stays negative, as in -pi / 4 for
    // (-1,1).
    QTest::newRow("atan2 (-1,-1)") << int(kAtan2) << -1.f << -1.f << 5 * pi / 4;
    QTest::newRow("atan2 (0,0)") << int(kAtan2) << 0.f << 0.f << -kUtlHalfPi;
    QTest::newRow("atan2 y>0 on axis") << int(kAtan2) << 2.f << 0.f << kUtlHalfPi;
    QTest::newRow("atan2 y<0 on axis") << int(kAtan2) << -2.f << 0.f << -kUtlHalfPi;
    QTest::newRow("atan2 (1,-1)") << int(kAtan2) << 1.f << -1.f << 3 * pi / 4;
    QTest::newRow("atan2 (-1,1)") << int(kAtan2) << -1.f << 1.f << -pi / 4;
}

void UtlHelpersTest::angles() {
    QFETCH(int, routine);
    QFETCH(float, a);
    QFETCH(float, x);
    QFETCH(double, radians);
    double r = 0, d = 0;
    switch (routine) {
    case kArcCos: r = Utl_ArcCos(a); d = Utl_ArcCosDeg(a); break;
    case kArcSin: r = Utl_ArcSin(a); d = Utl_ArcSinDeg(a); break;
    default: r = Utl_Atan2(a, x); d = Utl_Atan2Deg(a, x); break;
    }
    // A NaN fails too, because comparing it with the limit is false. The degree limit below is of
    // like strictness, as 1e-6 radians are about 5.7e-5 degrees.
    QVERIFY2(std::abs(r - radians) < 1e-6, qPrintable(QString::number(r, 'g', 12)));
    QVERIFY(std::abs(d - radians * 180.0 / kUtlPi) < 1e-4);
}

void UtlHelpersTest::distance() {
    // The differences are 3, 4 and 12, so the result is the root of 9 + 16 + 144 = 169. As they
    // all differ, a dropped or repeated axis changes the result.
    QCOMPARE(Utl_Distance({1, 2, 3}, {4, 6, 15}), 13.f);
    QCOMPARE(Utl_Distance({-1, -1, -1}, {-1, -1, -1}), 0.f);
}

void UtlHelpersTest::powerOfTwo() {
    // Zero needs its own refusal in a bit test, since n & (n - 1) is 0 for it as for a real power.
    // 1 << 30 is the largest power of two an int32_t can hold.
    const struct { int32_t n; bool power; } cases[] = {
        {1024, true}, {1000, false}, {0, false}, {-4, false}, {1, true}, {2, true},
        {1 << 30, true}, {(1 << 30) + 1, false}, {2147483647, false},
    };
    for (const auto& c : cases) QVERIFY2(Utl_IsPowerOfTwo(c.n) == c.power, qPrintable(QString::number(c.n)));
}

void UtlHelpersTest::shortPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("display");
    const QString p40 = QStringLiteral("C:\\Program Files\\Sample\\house\\plan01.vxs");
    QTest::newRow("drive path") << p40 << 30 << "C:\\...\\Sample\\house\\plan01.vxs";
    // The path has 40 characters and is kept only if the maximum is greater than that. The
    // shortened form has 30, so a display may fill its maximum exactly, as in the row above.
    QTest::newRow("exactly the maximum is shortened") << p40 << 40 << "C:\\...\\Sample\\house\\plan01.vxs";
    QTest::newRow("one less than the maximum is kept") << p40 << 41 << p40;
    QTest::newRow("root path") << "/home/user/Sample/house/plan01.vxs" << 30 << "/.../Sample/house/plan01.vxs";
    QTest::newRow("no separator in the tail") << "C:\\abcdefghijklmnopqrstuvwxyz.vxs" << 20 << "C:\\...s";
    // Lengths count characters, not bytes: the path has 25 and the display 18, which fits into 20,
    // though in UTF-8 the display would take 32 bytes.
    QTest::newRow("japanese names") << QStringLiteral("C:\\データ\\住宅の設計図\\第一案の間取り.vxs") << 20
                                    << QStringLiteral("C:\\...\\第一案の間取り.vxs");
}

void UtlHelpersTest::shortPath() {
    QFETCH(QString, path);
    QFETCH(int, maximum);
    QFETCH(QString, display);
    // Filled beforehand, so that a helper which leaves the output alone or appends to it fails.
    QString out = QStringLiteral("old");
    Utl_ShortPath(path, maximum, out);
    QCOMPARE(out, display);
}

void UtlHelpersTest::commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("switchText");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("walk start") << QStringList{"/w", "/data/a.vxs"} << "/w" << "/data/a.vxs";
    QTest::newRow("walk only, capital") << QStringList{"/V", "/home/u/a.vxs"} << "/V" << "/home/u/a.vxs";
    QTest::newRow("no switch") << QStringList{"/data/a.vxs"} << "" << "/data/a.vxs";
    QTest::newRow("nothing") << QStringList{} << "" << "";
    QTest::newRow("switch alone") << QStringList{"/w"} << "/w" << "";
    QTest::newRow("switch after the file") << QStringList{"a.qvm", "/v"} << "/v" << "a.qvm";
    QTest::newRow("file name with blanks") << QStringList{"/w", "/tmp/my house.vxs"} << "/w" << "/tmp/my house.vxs";
    // This is one argument and must stay one file name. Joining the arguments and splitting them
    // again at blanks would find a switch in it.
    QTest::newRow("folders ending with a blank") << QStringList{"/home/u/sp /v /w /house.vxs"} << ""
                                                 << "/home/u/sp /v /w /house.vxs";
    QTest::newRow("blanks at the ends kept") << QStringList{" a.vxs "} << "" << " a.vxs ";
    // A leading slash alone makes no switch, since absolute paths start with one too.
    QTest::newRow("other two-letter word is a file") << QStringList{"/x"} << "" << "/x";
    QTest::newRow("first file taken") << QStringList{"a.vxs", "/w", "b.vxs"} << "/w" << "a.vxs";
}

void UtlHelpersTest::commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, switchText);
    QFETCH(QString, fileName);
    // Both outputs must be overwritten even when the list holds no switch or no file.
    QString sw = QStringLiteral("stale"), file = QStringLiteral("stale");
    Utl_ParseArguments(arguments, sw, file);
    QCOMPARE(sw, switchText);
    QCOMPARE(file, fileName);
}

void UtlHelpersTest::topMost() {
    QDialog dialog;
    dialog.setGeometry(120, 140, 300, 200);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Read only after the window is exposed, because the window system may place it elsewhere than
    // asked.
    const QRect before = dialog.geometry();
    // In front of the program's windows, never in the window manager's
    // layer above every window, where it would hide the program's boxes.
    Utl_SetTopMost(&dialog, HWND_TOPMOST);
    QVERIFY(Plt::IsKeptInFront(&dialog));
    QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Changing the window flags of a shown widget hides it in Qt, so visibility and position are
    // checked after switching on and again after switching off.
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.geometry(), before);
    Utl_SetTopMost(&dialog, HWND_NOTOPMOST);
    QVERIFY(!Plt::IsKeptInFront(&dialog));
    QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.geometry(), before);
}

void UtlHelpersTest::leadingNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    QTest::newRow("number with unit") << "1000mm" << 1000.0;
    QTest::newRow("no number") << "abc" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("blanks, sign, exponent") << " \t-2.5e3x" << -2500.0;
    QTest::newRow("D exponent") << "1.5D2" << 150.0;
    QTest::newRow("small d exponent, negative") << "3.25d-1" << 0.325;
    QTest::newRow("point first") << ".5cm" << 0.5;
    QTest::newRow("point last") << "5." << 5.0;
    QTest::newRow("plus sign") << "+7" << 7.0;
    // The longest leading part that forms a number counts, so an exponent mark without digits is
    // dropped together with its sign.
    QTest::newRow("exponent without digits is left out") << "12e+" << 12.0;
    QTest::newRow("point alone is no number") << "+.e5" << 0.0;
    QTest::newRow("two points") << "1.2.3" << 1.2;
    // The escape takes exactly four hex digits, so the text is U+3000 followed by the digit 7.
    // Unlike the space and tab above, U+3000 is not skipped, and the 7 is not reached.
    QTest::newRow("ideographic space is no blank") << QStringLiteral("\u30007") << 0.0;
    QTest::newRow("full-width digits are no digits") << QStringLiteral("\uff11\uff12") << 0.0;
}

void UtlHelpersTest::leadingNumber() {
    QFETCH(QString, text);
    QFETCH(double, number);
    QCOMPARE(Mai_LeadingNumber(text), number);
}

// The box of a file that could not be read names the system's cause in
// Japanese, for every error a read or a write can meet; any other by its
// number.
void UtlHelpersTest::systemErrors_data() {
    // Errors are given by their errno names, since the numbers differ between systems. EDOM comes
    // from mathematics, not from files, and stands for an error without words of its own; its row
    // expects 33, the value on Linux.
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("words");
    const struct {
        const char* row;
        int error;
        const char* words;
    } rows[] = {
        {"EPERM", EPERM, "この操作は許可されていません"},
        {"ENOENT", ENOENT, "ファイルまたはフォルダが見付かりません"},
        {"EINTR", EINTR, "処理が中断されました"},
        {"EIO", EIO, "ディスクの読み書きでエラーが起きました"},
        {"ENXIO", ENXIO, "装置が見付かりません"},
        {"ENODEV", ENODEV, "装置が見付かりません"},
        {"EAGAIN", EAGAIN, "一時的に使えません"},
        {"ENOMEM", ENOMEM, "メモリが足りません"},
        {"EACCES", EACCES, "アクセスが拒否されました"},
        {"EBUSY", EBUSY, "使用中です"},
        {"EEXIST", EEXIST, "同じ名前のものがすでにあります"},
        {"EXDEV", EXDEV, "別のディスクへは移せません"},
        {"ENOTDIR", ENOTDIR, "フォルダではありません"},
        {"EISDIR", EISDIR, "フォルダです"},
        {"EINVAL", EINVAL, "この操作はできません"},
        {"ENFILE", ENFILE, "システム全体で開いているファイルが多すぎます"},
        {"EMFILE", EMFILE, "開いているファイルが多すぎます"},
        {"ETXTBSY", ETXTBSY, "実行中のプログラムのファイルです"},
        {"EFBIG", EFBIG, "ファイルが大きすぎます"},
        {"ENOSPC", ENOSPC, "ディスクの空き容量が足りません"},
        {"EROFS", EROFS, "書き込みのできないディスクです"},
        {"EMLINK", EMLINK, "リンクが多すぎます"},
        {"ENAMETOOLONG", ENAMETOOLONG, "名前が長すぎます"},
        {"ENOTEMPTY", ENOTEMPTY, "フォルダが空ではありません"},
        {"ELOOP", ELOOP, "シンボリックリンクが多すぎます"},
        {"EOVERFLOW", EOVERFLOW, "ファイルが大きすぎて扱えません"},
        {"ENOTSUP", ENOTSUP, "この操作には対応していません"},
        {"ENOSYS", ENOSYS, "この操作には対応していません"},
        {"ESTALE", ESTALE, "ネットワーク上のファイルが無効になりました"},
        {"EDQUOT", EDQUOT, "ディスクの使用量の上限を超えています"},
        {"ETIMEDOUT", ETIMEDOUT, "応答がないまま時間切れになりました"},
        {"ENOTCONN", ENOTCONN, "接続が切れています"},
        {"another error", EDOM, "システムエラー 33"},
    };
    for (const auto& r : rows) QTest::newRow(r.row) << r.error << QString::fromUtf8(r.words);
}

void UtlHelpersTest::systemErrors() {
    QFETCH(int, error);
    QFETCH(QString, words);
    // Supplies only a file name. The error is handed over in the list, so no read has to fail.
    QTemporaryFile file;
    QVERIFY(file.open());
    Plt::ScriptedMessageBoxes boxes;
    Utl_ShowFailedCopies(nullptr, {{file.fileName(), UtlFailedCopy::Unreadable, error, {}}});
    QCOMPARE(boxes.asked().size(), 1);
    // The size check has already left the slot if no box came, so the first entry exists.
    QCOMPARE(boxes.asked()[0].text, QStringLiteral("いくつかのファイルを保存できませんでした。\n\n「") + file.fileName() +
                                        QStringLiteral("」\n    読み込めません（") + words + QStringLiteral("）。"));
}

QTEST_MAIN(UtlHelpersTest)
#include "test_utl_helpers.moc"
