// Vxc_KeyedFile - the keyed record stream of scene and parts files
// (format versions 9 and above).
//
// A class's saver brackets its fields with beginRecord(level)/endRecord(level);
// its loader calls syncRecord(1) before and after reading the same fields.
// The stream writes an 8-byte marker at each bracket ("%KEY" or "%YEK", the
// level as two digits, a two-letter depth name AA..ZZ), pads every field to
// 4 bytes counted from the first record, lets a reader pass over records of a
// level above its own, and stops a loader that asks for more fields than a
// record holds (-12 for that read, -2301 for later ones, until the closing
// syncRecord(1)). Loaders never see markers or padding. With a version of 8
// or less set, the stream writes and reads like the plain stream.
//
// The reader must make its first syncRecord call at the place where the
// writer made its first beginRecord (padding counts from there). Before
// setVersion, and for versions 8 and below, the stream is a plain stream.
#ifndef VX_FILES_KEYED_FILE_H
#define VX_FILES_KEYED_FILE_H

#include "base/file.h"

class Vxc_KeyedFile : public Vxc_File {
public:
    // Opens like Vxc_File; records above readerLevel are skipped when reading.
    Vxc_KeyedFile(const char* path, const char* mode, int32_t readerLevel);
    ~Vxc_KeyedFile() override;

    int32_t read(void* buffer, int32_t size, int32_t count, int32_t allowShort = 0) override;
    int32_t write(const void* buffer, int32_t size, int32_t count) override;
    int32_t setVersion(int32_t version) override;

    void beginRecord(int32_t level) override;
    void endRecord(int32_t level) override;
    int64_t recordRemaining() override;
    int32_t finishRead() override;
    int32_t nextRecordLevel() override;

    // Current depth name ("ZZ" outside every record).
    const char* depthName() const { return m_depthName; }

protected:
    void resync(int32_t flag) override;
    int32_t readContinuation(void* buffer, int32_t size) override;

private:
    bool markersHonoured() const { return m_versionKnown && m_version > 8; }
    bool writesPlain() const;  // a version of 8 or less was set: no markers
    void writePadding();
    void skipReadPadding();
    // True when the file is in memory, a marker's bytes are left and the
    // next byte cannot start a marker: the next bytes are a field.
    bool plainFieldNext() const;
    // Reads up to 8 bytes; returns how many came.
    int32_t peek8(char* buf);
    void stepBack(int32_t n);
    // 'K' for a begin marker, 'Y' for an end marker, 0 for anything else
    // (defined with the stream, where it is inlined).
    inline char markerKind(const char* buf, int32_t n, int32_t* level, char* name) const;
    void skipRecord(int32_t level, const char* name);
    // Tells readBytes how fields may be read from memory now.
    void updateReadFields();
    void skipFurtherMarkers();

    int32_t m_open = 1;
    char m_depthName[4] = {'Z', 'Z', 0, 0};
    int32_t m_versionKnown = 0;
    int32_t m_firstWrite = 1;
    int64_t m_basePosition = 0;
    int32_t m_atStart = 1;
    int32_t m_markerChecked = 0;
    int32_t m_readEndedEarly = 0;  // the file ended inside a record
    // Next marker found by recordRemaining: valid for positions in
    // [m_scanFrom, m_scanMarker].
    int64_t m_scanFrom = -1;
    int64_t m_scanMarker = -1;
};

#endif
