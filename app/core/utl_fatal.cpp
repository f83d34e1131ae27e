#include "core/utl_fatal.h"

#include <QDate>

#include <cstdlib>

#include "mainwindow/mai_start.h"
#include "platform/message_box.h"

UtlFatalHooks g_utlFatalHooks;

QString Utl_ErrorText(int32_t number, const QString& description, const QString& location) {
    const QChar cr(13);
    // The full number, with a blank in front of zero and positive numbers.
    const QString n = (number >= 0 ? QStringLiteral(" ") : QString()) + QString::number(number);
    return QStringLiteral("エラー番号 ") + n + QStringLiteral(" でエラーが発生しました。 ") + cr + description +
           QLatin1Char('[') + location + QLatin1Char(']') + cr + cr +
           QStringLiteral("現在作業中のファイルを保存後、強制終了します。") + cr +
           QStringLiteral("(致命的なエラーの場合は保存できない場合があります)");
}

int32_t Utl_ErrorBox(int32_t number, const QString& description, const QString& location) {
    if (number == 0) return 0;
    return static_cast<int32_t>(Plt::ShowMessage(nullptr, QStringLiteral("エラー"),
                                                 Utl_ErrorText(number, description, location),
                                                 Plt::MsgIcon::Warning));
}

void Utl_FatalError(const QString& location, int32_t number, const QString& description) {
    Utl_ErrorBox(number, description, location);
    if (g_maiHooks.writeQvFile) g_maiHooks.writeQvFile(1);
    if (g_utlFatalHooks.endProcess) {
        g_utlFatalHooks.endProcess(1);
        return;
    }
    // No shut-down step runs: the abnormal-end marker stays set.
    std::_Exit(1);
}
