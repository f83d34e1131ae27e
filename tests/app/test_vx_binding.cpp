/*
 * Checks the layer between Qt text and the engine: conversion to and from CP932, strings the
 * engine returns through an output pointer, exports looked up by name, and rounding of points to a
 * grid. A slot ending in _data fills the table for the slot of the same name, which then runs once
 * per row. The round trip of engine strings starts and ends the engine itself.
 */
#include <QtTest>

#include <algorithm>

#include "platform/vx_binding.h"

// Text crossing to and from the engine, and strings the engine hands back.
class VxBinding : public QObject {
    Q_OBJECT
private slots:
    void conversions_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("cp932");
        QTest::newRow("ascii") << QString("plan_a.vxs") << QByteArray("plan_a.vxs");
        // Full-width characters take two bytes each, so these four become eight; the half-width
        // row below needs one byte each.
        QTest::newRow("kana") << QString::fromUtf8("ドモラ２") << QByteArray("\x83\x68\x83\x82\x83\x89\x82\x51");
        QTest::newRow("half-width kana") << QString::fromUtf8("ﾌｧｲﾙ") << QByteArray("\xCC\xA7\xB2\xD9");
        QTest::newRow("full-width minus") << QString::fromUtf8("－") << QByteArray("\x81\x7C");
        // Empty text has to give an optional that holds no bytes, since an optional without a
        // value means refusal.
        QTest::newRow("empty") << QString() << QByteArray();
    }
    void conversions() {
        QFETCH(QString, text);
        QFETCH(QByteArray, cp932);
        auto bytes = vxb::ToCp932(text);
        QVERIFY(bytes.has_value());
        QCOMPARE(*bytes, cp932);
        QCOMPARE(vxb::FromCp932(cp932), text);
    }

    void refusesWhatCp932CannotHold() {
        // The last string has plain letters around the umlaut: one character without a CP932 form
        // refuses the whole text.
        for (const char* s : {"Ä", "€", "😀", "a\u00e4b"}) {
            QString text = QString::fromUtf8(s);
            QVERIFY2(!vxb::ToCp932(text).has_value(), s);
            vxb::EngineText in(text);
            QVERIFY(!in.ok());
            QCOMPARE(QByteArray(in.c_str()), QByteArray());
        }
    }

    void brokenBytesBecomeReplacements() {
        // A lead byte cut off at the end, then one that is never a lead.
        QCOMPARE(vxb::FromCp932(QByteArray("ab\x83")), QString::fromUtf8("ab\xEF\xBF\xBD"));
        // Only the bad byte is replaced and the x after it survives.
        QCOMPARE(vxb::FromCp932(QByteArray("\xFDx")), QString::fromUtf8("\xEF\xBF\xBDx"));
    }

    void engineStringsRoundTrip() {
        QCOMPARE(Vxi_Initialize(), 0);
        const QString folder = QString::fromUtf8("/tmp/家具ライブラリ");
        vxb::EngineText in(folder);
        QVERIFY(in.ok());
        QVERIFY(Vxi_SetSearchPath(1, 0, in.c_str()) >= 1);
        vxb::EngineString out;
        QCOMPARE(Vxi_GetSearchPath(1, 0, out.out()), 0);
        QCOMPARE(out.text(), folder);
        // The engine replaces (and frees) the string it handed back before.
        QCOMPARE(Vxi_GetSearchPath(1, 0, out.out()), 0);
        QCOMPARE(out.bytes(), *vxb::ToCp932(folder));
        vxb::EngineString moved(std::move(out));
        // Moving has to empty the source, so that only one object holds the engine's string.
        QVERIFY(out.data() == nullptr);
        QCOMPARE(moved.text(), folder);
        Vxi_ClearSearchPath(1);
        QCOMPARE(Vxi_Terminate(), 0);
    }

    void missingExportsAnswerTheirFailure() {
        // Exports a newer engine adds: their absence reads as a failed call,
        // never as a made-up value; a test may put its own in place.
        const float p[3] = {1, 2, 3};
        float out[3] = {7, 7, 7};
        if (!vxb::EngineProc("Vxi_Complete")) {
            QCOMPARE(vxb::Complete(p, p, p, p, 0.5f, out), vxb::kNotInEngine);
            QCOMPARE(out[0], 7.0f);
        }
        static int32_t calls = 0;
        // The plus turns the lambda into a plain function pointer for the cast below. Such a
        // lambda cannot capture, so the counter is static.
        auto fake = +[](const float*, const float* a, const float*, const float*, float, float* o) -> int32_t {
            ++calls;
            std::copy_n(a, 3, o);
            return 0;
        };
        vxb::SetEngineProcOverride("Vxi_Complete", reinterpret_cast<void*>(fake));
        QCOMPARE(vxb::Complete(p, p, p, p, 0.5f, out), 0);
        QCOMPARE(out[2], 3.0f);
        vxb::ClearEngineProcOverrides();
        QCOMPARE(calls, 1);
    }

    void gridAdjustment_data() {
        QTest::addColumn<float>("interval");
        QTest::addColumn<float>("in");
        QTest::addColumn<float>("out");
        QTest::newRow("half up") << 50.0f << 25.0f << 50.0f;
        // Ties go away from zero: -25 / 50 is -0.5, which becomes one whole step, -50.
        QTest::newRow("half down") << 50.0f << -25.0f << -50.0f;
        QTest::newRow("below half") << 50.0f << 24.9f << 0.0f;
        QTest::newRow("zero interval") << 0.0f << 24.9f << 24.9f;
        QTest::newRow("zero stays") << 0.5f << 0.0f << 0.0f;
    }
    void gridAdjustment() {
        QFETCH(float, interval);
        QFETCH(float, in);
        const float p[3] = {in, in, in};
        float out[3] = {};
        QCOMPARE(vxb::AdjustToGrid(p, interval, out), 0);
        // QTEST compares with the table's column named out, not with the local array of that name.
        for (float c : out) QTEST(c, "out");
    }
};

QTEST_MAIN(VxBinding)
#include "test_vx_binding.moc"
