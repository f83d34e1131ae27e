/*
 * Blocks until an outside program ends, counting a cancelled wait as failure like a failed start,
 * and tests readability by really opening the file.
 */
#include "core/prc_process.h"

#include <QFile>

#include "core/install_info.h"
#include "platform/process_runner.h"

bool Prc_RunAndWait(const QString& program, const QStringList& arguments) {
    const Plt::ProcessResult r = Plt::Processes().runAndWait({program, arguments, g_installInfo.ProgramDir()});
    return r.started && !r.cancelled;
}

bool Prc_FileCanOpen(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly);
}
