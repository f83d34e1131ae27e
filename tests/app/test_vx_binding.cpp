#include <QtTest>

#include "core/vx_binding.h"

// Text crossing to and from the engine, and strings the engine hands back.
class VxBinding : public QObject {
    Q_OBJECT
private slots:
    void conversions_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("cp932");
        QTest::newRow("ascii") << QString("plan_a.vxs") << QByteArray("plan_a.vxs");
        QTest::newRow("kana") << QString::fromUtf8("ドモラ２") << QByteArray("\x83\x68\x83\x82\x83\x89\x82\x51");
        QTest::newRow("half-width kana") << QString::fromUtf8("ﾌｧｲﾙ") << QByteArray("\xCC\xA7\xB2\xD9");
        QTest::newRow("full-width minus") << QString::fromUtf8("－") << QByteArray("\x81\x7C");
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
        QVERIFY(out.data() == nullptr);
        QCOMPARE(moved.text(), folder);
        Vxi_ClearSearchPath(1);
        QCOMPARE(Vxi_Terminate(), 0);
    }

    void missingExportsAnswerTheirFailure() {
        // Exports a newer engine adds: their absence reads as an empty scene
        // or a failed call, never as a made-up value.
        QString name = "unchanged";
        if (!vxb::EngineProc("Vxi_GetPartsName")) {
            QCOMPARE(vxb::GetPartsName(0, &name), vxb::kNotInEngine);
            QCOMPARE(name, QString("unchanged"));
        }
        if (!vxb::EngineProc("Vxi_GetPathNum")) QCOMPARE(vxb::GetPathNum(), 0);
        static int32_t calls = 0;
        auto fake = +[]() -> int32_t { return ++calls; };
        vxb::SetEngineProcOverride("Vxi_GetPathNum", reinterpret_cast<void*>(fake));
        QCOMPARE(vxb::GetPathNum(), 1);
        vxb::ClearEngineProcOverrides();
        QCOMPARE(calls, 1);
    }
};

QTEST_MAIN(VxBinding)
#include "test_vx_binding.moc"
