#include "core/utl_copy_files.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "core/vx_binding.h"
#include "platform/message_box.h"

bool Utl_CopyFileWhole(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) return false;
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) return false;
        if (n == 0) break;
        if (out.write(buffer, n) != n) return false;
    }
    return out.commit();
}

int32_t Utl_CopyFiles(const QString& folder, const QString& listFile) {
    QFile list(listFile);
    if (!list.open(QIODevice::ReadOnly)) return -1;
    bool countOk = false;
    const int count = vxb::FromCp932(list.readLine().trimmed()).toInt(&countOk);
    if (!countOk || count < 0) return -1;

    const QString into = folder.endsWith(u'/') ? folder : folder + u'/';
    QString missing;
    for (int i = 0; i < count; ++i) {
        if (list.atEnd()) return -1;
        QByteArray line = list.readLine();
        while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
        // "%6d  %s": the number, two blanks, the path.
        const QString entry = vxb::FromCp932(line).trimmed();
        const qsizetype blank = entry.indexOf(u' ');
        if (blank < 0) return -1;
        const QString source = entry.mid(blank + 2);
        const QString name = source.mid(qMax(source.lastIndexOf(u'/'), source.lastIndexOf(u'\\')) + 1);
        if (!QFileInfo(source).isFile()) {
            missing += QStringLiteral("    「") + name + QStringLiteral("」\n");
            continue;
        }
        const QString target = into + name;
        if (QFileInfo(target).absoluteFilePath() == QFileInfo(source).absoluteFilePath()) continue;
        if (!Utl_CopyFileWhole(source, target)) return -1;
    }
    if (!missing.isEmpty())
        Plt::ShowMessage(nullptr, QStringLiteral("ファイルのコピー"),
                         QStringLiteral("以下のファイルが見付かりません。\n") + missing, Plt::MsgIcon::Critical);
    return 1;
}
