#include "support/wave_file.h"

#include <QtEndian>

QByteArray WaveFile(const QByteArray& samples) {
    // (A hex escape takes every hex digit after it: "data" stands apart.)
    QByteArray bytes("RIFF....WAVEfmt ....\x01\x00\x01\x00........\x01\x00\x08\x00"
                     "data....",
                     44);
    qToLittleEndian<quint32>(quint32(36 + samples.size()), bytes.data() + 4);
    qToLittleEndian<quint32>(16, bytes.data() + 16);
    qToLittleEndian<quint32>(8000, bytes.data() + 24);
    qToLittleEndian<quint32>(8000, bytes.data() + 28);
    qToLittleEndian<quint32>(quint32(samples.size()), bytes.data() + 40);
    return bytes + samples;
}
