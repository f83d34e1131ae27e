// The LHA writer: level-2 member headers and the -lh5- encoder.
//
// -lh5- data is a run of blocks. Each block holds a 16-bit count of codes,
// then three code-length tables and the codes:
//   - the lengths of the "temporary" code (19 symbols, 5-bit count, lengths
//     0..6 in 3 bits, longer ones as 111 followed by ones and a zero, and a
//     2-bit run of zeros after the third entry), which codes
//   - the lengths of the character/length code (510 symbols, 9-bit count;
//     symbols 0..2 of the temporary code are runs of zero lengths: one zero,
//     3..18 zeros with 4 more bits, 20..531 zeros with 9 more bits; symbol
//     k >= 3 is the length k - 2),
//   - the lengths of the position code (14 symbols, 4-bit count, coded like
//     the temporary lengths without the run of zeros).
// A table with one symbol in use is sent as a zero count and that symbol;
// its code then takes no bits. Codes 0..255 are literal bytes, 256 + n a
// match of n + 3 bytes followed by its distance - 1 as a position code
// (the bit length of the value) and the value's bits below its top bit.
// Huffman codes are canonical (shorter codes first, then by symbol) and at
// most 16 bits long. Bits are written most significant first; two zero
// bytes follow the last block.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <queue>

#include "base/file.h"
#include "base/lha.h"
#include "base/search_path.h"

namespace vx {

namespace {

constexpr int kDicBits = 13;
constexpr int32_t kDicSize = 1 << kDicBits;
constexpr int32_t kMaxMatch = 256;
constexpr int32_t kThreshold = 3;
constexpr int kNC = 256 + kMaxMatch - kThreshold + 1;  // 510
constexpr int kNP = kDicBits + 1;                      // 14
constexpr int kNT = 19;
constexpr int kCBit = 9;
constexpr int kTBit = 5;
constexpr int kPBit = 4;
constexpr int kMaxCodeLen = 16;
constexpr std::size_t kBlockCodes = 0x8000;

constexpr int kHashBits = 15;
constexpr int32_t kHashSize = 1 << kHashBits;
constexpr int kMaxChain = 256;
constexpr int32_t kLazyLimit = 64;  // matches this long are taken at once

struct CrcTable {
    uint16_t t[256] = {};
    constexpr CrcTable() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i;
            for (int j = 0; j < 8; ++j) r = (r & 1) ? (r >> 1) ^ 0xA001u : r >> 1;
            t[i] = static_cast<uint16_t>(r);
        }
    }
};
constexpr CrcTable kCrc;

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : m_out(out) {}
    // The low `bits` bits of v (bits <= 16), most significant first.
    void put(int bits, uint32_t v) {
        if (bits <= 0) return;
        m_acc = (m_acc << bits) | (v & ((1u << bits) - 1));
        m_n += bits;
        while (m_n >= 8) {
            m_n -= 8;
            m_out.push_back(static_cast<uint8_t>(m_acc >> m_n));
        }
        m_acc &= (1u << m_n) - 1;
    }
    void flush() {
        if (m_n > 0) m_out.push_back(static_cast<uint8_t>(m_acc << (8 - m_n)));
        m_acc = 0;
        m_n = 0;
    }

private:
    std::vector<uint8_t>& m_out;
    uint32_t m_acc = 0;
    int m_n = 0;
};

// Code lengths of a Huffman code for the symbols with a non-zero frequency,
// at most `limit` bits. With fewer than two symbols in use every length is
// 0. Returns the number of symbols in use and, when it is 1, the symbol in
// `single`.
int buildLengths(const uint32_t* freq, int n, uint8_t* len, int limit, int& single) {
    std::fill(len, len + n, uint8_t{0});
    std::vector<int> syms;
    for (int i = 0; i < n; ++i)
        if (freq[i]) syms.push_back(i);
    single = syms.empty() ? 0 : syms[0];
    int m = static_cast<int>(syms.size());
    if (m < 2) return m;

    // Plain Huffman tree: leaves 0..m-1, inner nodes m..2m-2.
    std::vector<uint64_t> weight(static_cast<std::size_t>(2 * m - 1));
    std::vector<int> parent(static_cast<std::size_t>(2 * m - 1), -1);
    using Item = std::pair<uint64_t, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
    for (int i = 0; i < m; ++i) {
        weight[static_cast<std::size_t>(i)] = freq[syms[static_cast<std::size_t>(i)]];
        heap.push({weight[static_cast<std::size_t>(i)], i});
    }
    for (int next = m; next < 2 * m - 1; ++next) {
        Item a = heap.top();
        heap.pop();
        Item b = heap.top();
        heap.pop();
        weight[static_cast<std::size_t>(next)] = a.first + b.first;
        parent[static_cast<std::size_t>(a.second)] = next;
        parent[static_cast<std::size_t>(b.second)] = next;
        heap.push({a.first + b.first, next});
    }
    std::vector<int> depth(static_cast<std::size_t>(2 * m - 1), 0);
    for (int i = 2 * m - 3; i >= 0; --i)
        depth[static_cast<std::size_t>(i)] = depth[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])] + 1;

    // Counts per length, the too deep ones at the limit, then rebalanced
    // until the code is complete again (each step moves one unit).
    std::vector<int> count(static_cast<std::size_t>(limit) + 2, 0);
    for (int i = 0; i < m; ++i) ++count[static_cast<std::size_t>(std::min(depth[static_cast<std::size_t>(i)], limit))];
    uint64_t cum = 0;
    for (int l = 1; l <= limit; ++l) cum += static_cast<uint64_t>(count[static_cast<std::size_t>(l)]) << (limit - l);
    while (cum > (uint64_t{1} << limit)) {
        --count[static_cast<std::size_t>(limit)];
        for (int l = limit - 1; l >= 1; --l) {
            if (count[static_cast<std::size_t>(l)]) {
                --count[static_cast<std::size_t>(l)];
                count[static_cast<std::size_t>(l) + 1] += 2;
                break;
            }
        }
        --cum;
    }
    // The most frequent symbols get the shortest codes.
    std::vector<int> order(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i) order[static_cast<std::size_t>(i)] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        uint64_t wa = weight[static_cast<std::size_t>(a)], wb = weight[static_cast<std::size_t>(b)];
        return wa != wb ? wa > wb : a < b;
    });
    std::size_t k = 0;
    for (int l = 1; l <= limit; ++l)
        for (int c = 0; c < count[static_cast<std::size_t>(l)]; ++c)
            len[syms[static_cast<std::size_t>(order[k++])]] = static_cast<uint8_t>(l);
    return m;
}

void makeCodes(const uint8_t* len, int n, uint16_t* code) {
    uint32_t count[kMaxCodeLen + 2] = {};
    for (int i = 0; i < n; ++i)
        if (len[i]) ++count[len[i]];
    uint32_t start[kMaxCodeLen + 2] = {};
    for (int l = 1; l <= kMaxCodeLen; ++l) start[l + 1] = (start[l] + count[l]) << 1;
    for (int i = 0; i < n; ++i) code[i] = len[i] ? static_cast<uint16_t>(start[len[i]]++) : 0;
}

int bitLength(uint32_t v) {
    int c = 0;
    while (v) {
        v >>= 1;
        ++c;
    }
    return c;
}

struct Code {
    uint16_t c;  // literal byte, or 256 + length - 3
    uint16_t p;  // distance - 1 of a match
};

class BlockEncoder {
public:
    explicit BlockEncoder(BitWriter& bw) : m_bw(bw) {}

    void send(const std::vector<Code>& codes) {
        uint32_t cFreq[kNC] = {};
        uint32_t pFreq[kNP] = {};
        for (const Code& k : codes) {
            ++cFreq[k.c];
            if (k.c >= 256) ++pFreq[bitLength(k.p)];
        }
        int cSingle = 0;
        int cUsed = buildLengths(cFreq, kNC, m_cLen, kMaxCodeLen, cSingle);
        makeCodes(m_cLen, kNC, m_cCode);
        m_bw.put(16, static_cast<uint32_t>(codes.size()));
        if (cUsed >= 2) {
            uint32_t tFreq[kNT] = {};
            countTFreq(tFreq);
            int tSingle = 0;
            int tUsed = buildLengths(tFreq, kNT, m_ptLen, kMaxCodeLen, tSingle);
            makeCodes(m_ptLen, kNT, m_ptCode);
            if (tUsed >= 2) {
                writePtLen(kNT, kTBit, 3);
            } else {
                m_bw.put(kTBit, 0);
                m_bw.put(kTBit, static_cast<uint32_t>(tSingle));
            }
            writeCLen();
        } else {
            m_bw.put(kTBit, 0);
            m_bw.put(kTBit, 0);
            m_bw.put(kCBit, 0);
            m_bw.put(kCBit, static_cast<uint32_t>(cSingle));
        }
        int pSingle = 0;
        int pUsed = buildLengths(pFreq, kNP, m_ptLen, kMaxCodeLen, pSingle);
        makeCodes(m_ptLen, kNP, m_ptCode);
        if (pUsed >= 2) {
            writePtLen(kNP, kPBit, -1);
        } else {
            m_bw.put(kPBit, 0);
            m_bw.put(kPBit, static_cast<uint32_t>(pSingle));
        }
        for (const Code& k : codes) {
            m_bw.put(m_cLen[k.c], m_cCode[k.c]);
            if (k.c < 256) continue;
            int j = bitLength(k.p);
            m_bw.put(m_ptLen[j], m_ptCode[j]);
            if (j > 1) m_bw.put(j - 1, k.p);
        }
    }

private:
    int cLenCount() const {
        int n = kNC;
        while (n > 0 && m_cLen[n - 1] == 0) --n;
        return n;
    }

    // Walks the character/length code lengths as they are sent: emit(symbol
    // of the temporary code, extra bits, their value).
    template <typename Emit>
    void walkCLen(Emit emit) const {
        int n = cLenCount();
        for (int i = 0; i < n;) {
            int k = m_cLen[i++];
            if (k != 0) {
                emit(k + 2, 0, 0);
                continue;
            }
            int run = 1;
            while (i < n && m_cLen[i] == 0) {
                ++i;
                ++run;
            }
            if (run <= 2) {
                for (int r = 0; r < run; ++r) emit(0, 0, 0);
            } else if (run <= 18) {
                emit(1, 4, static_cast<uint32_t>(run - 3));
            } else if (run == 19) {
                emit(0, 0, 0);
                emit(1, 4, 15);
            } else {
                emit(2, kCBit, static_cast<uint32_t>(run - 20));
            }
        }
    }

    void countTFreq(uint32_t* tFreq) const {
        walkCLen([&](int sym, int, uint32_t) { ++tFreq[sym]; });
    }

    void writeCLen() {
        m_bw.put(kCBit, static_cast<uint32_t>(cLenCount()));
        walkCLen([&](int sym, int bits, uint32_t v) {
            m_bw.put(m_ptLen[sym], m_ptCode[sym]);
            m_bw.put(bits, v);
        });
    }

    void writePtLen(int nn, int nbit, int special) {
        int n = nn;
        while (n > 0 && m_ptLen[n - 1] == 0) --n;
        m_bw.put(nbit, static_cast<uint32_t>(n));
        for (int i = 0; i < n;) {
            int k = m_ptLen[i++];
            if (k <= 6) m_bw.put(3, static_cast<uint32_t>(k));
            else m_bw.put(k - 3, (1u << (k - 3)) - 2);
            if (i == special) {
                int zeros = 0;
                while (i < n && zeros < 3 && m_ptLen[i] == 0) {
                    ++i;
                    ++zeros;
                }
                m_bw.put(2, static_cast<uint32_t>(zeros));
            }
        }
    }

    BitWriter& m_bw;
    uint8_t m_cLen[kNC] = {};
    uint16_t m_cCode[kNC] = {};
    uint8_t m_ptLen[kNT] = {};
    uint16_t m_ptCode[kNT] = {};
};

// Hash chains over the last 8 KiB.
class MatchFinder {
public:
    MatchFinder(const uint8_t* data, std::size_t n) : m_data(data), m_n(n), m_head(kHashSize, -1), m_prev(kDicSize, -1) {}

    void insert(std::size_t pos) {
        if (pos + 2 >= m_n) return;
        uint32_t h = hash(pos);
        m_prev[pos & (kDicSize - 1)] = m_head[h];
        m_head[h] = static_cast<int32_t>(pos);
    }

    // Longest earlier match at pos (before pos is inserted): its length
    // (0 when below 3) and distance.
    int32_t find(std::size_t pos, int32_t& dist) const {
        if (pos + 2 >= m_n) return 0;
        int32_t maxLen = static_cast<int32_t>(std::min<std::size_t>(kMaxMatch, m_n - pos));
        int64_t limit = static_cast<int64_t>(pos) - kDicSize;
        int32_t best = 0;
        int32_t cand = m_head[hash(pos)];
        const uint8_t* cur = m_data + pos;
        for (int chain = 0; cand >= 0 && cand > limit && chain < kMaxChain; ++chain) {
            const uint8_t* p = m_data + cand;
            if (p[best] == cur[best] && p[0] == cur[0] && p[1] == cur[1]) {
                int32_t l = 0;
                while (l < maxLen && p[l] == cur[l]) ++l;
                if (l > best) {
                    best = l;
                    dist = static_cast<int32_t>(pos) - cand;
                    if (l >= maxLen) break;
                }
            }
            cand = m_prev[static_cast<std::size_t>(cand) & (kDicSize - 1)];
        }
        return best >= kThreshold ? best : 0;
    }

private:
    uint32_t hash(std::size_t pos) const {
        return ((static_cast<uint32_t>(m_data[pos]) << 10) ^ (static_cast<uint32_t>(m_data[pos + 1]) << 5) ^
                m_data[pos + 2]) &
               (kHashSize - 1);
    }

    const uint8_t* m_data;
    std::size_t m_n;
    std::vector<int32_t> m_head;
    std::vector<int32_t> m_prev;
};

void put16(std::vector<uint8_t>& o, uint32_t v) {
    o.push_back(static_cast<uint8_t>(v));
    o.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& o, uint32_t v) {
    put16(o, v & 0xFFFF);
    put16(o, v >> 16);
}

void set16(std::vector<uint8_t>& o, std::size_t at, uint32_t v) {
    o[at] = static_cast<uint8_t>(v);
    o[at + 1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

uint16_t LhaCrc16(const uint8_t* data, std::size_t n, uint16_t crc) {
    for (std::size_t i = 0; i < n; ++i) crc = static_cast<uint16_t>(kCrc.t[(crc ^ data[i]) & 0xFF] ^ (crc >> 8));
    return crc;
}

std::vector<uint8_t> LhaCompressLh5(const uint8_t* data, std::size_t n) {
    std::vector<uint8_t> out;
    out.reserve(n / 2 + 64);
    BitWriter bw(out);
    BlockEncoder enc(bw);
    MatchFinder mf(data, n);
    std::vector<Code> block;
    block.reserve(kBlockCodes);
    auto emit = [&](Code c) {
        block.push_back(c);
        if (block.size() == kBlockCodes) {
            enc.send(block);
            block.clear();
        }
    };
    auto literal = [&](std::size_t pos) { emit(Code{data[pos], 0}); };
    auto match = [&](int32_t len, int32_t dist) {
        emit(Code{static_cast<uint16_t>(256 + len - kThreshold), static_cast<uint16_t>(dist - 1)});
    };

    // Lazy matching: a match is taken only when the next position offers
    // no longer one.
    int32_t prevLen = 0, prevDist = 0;
    bool havePrev = false;
    for (std::size_t i = 0; i < n;) {
        int32_t dist = 0;
        int32_t len = (havePrev && prevLen >= kLazyLimit) ? 0 : mf.find(i, dist);
        mf.insert(i);
        if (havePrev && prevLen >= kThreshold && prevLen >= len) {
            match(prevLen, prevDist);
            std::size_t end = i - 1 + static_cast<std::size_t>(prevLen);
            for (std::size_t k = i + 1; k < end; ++k) mf.insert(k);
            i = end;
            havePrev = false;
            continue;
        }
        if (havePrev) literal(i - 1);
        prevLen = len;
        prevDist = dist;
        havePrev = true;
        ++i;
    }
    if (havePrev) literal(n - 1);
    if (!block.empty()) enc.send(block);
    bw.flush();
    // Decoders that look 16 bits ahead must not run out before the last code.
    out.push_back(0);
    out.push_back(0);
    return out;
}

bool LhaAppendMember(std::vector<uint8_t>& archive, std::string_view name, const uint8_t* data, std::size_t n,
                     uint32_t mtime, LhaMethod method) {
    if (name.size() > 1024 || n > UINT32_MAX) return false;
    std::vector<uint8_t> packed;
    const char* methodName = "-lh0-";
    const uint8_t* payload = data;
    std::size_t payloadSize = n;
    if (method == LhaMethod::Lh5 && n > 0) {
        packed = LhaCompressLh5(data, n);
        if (packed.size() < n) {
            methodName = "-lh5-";
            payload = packed.data();
            payloadSize = packed.size();
        }
    }
    std::size_t start = archive.size();
    put16(archive, 0);  // header size, set below
    archive.insert(archive.end(), methodName, methodName + 5);
    put32(archive, static_cast<uint32_t>(payloadSize));
    put32(archive, static_cast<uint32_t>(n));
    put32(archive, mtime);
    archive.push_back(0x20);  // attribute: archive
    archive.push_back(2);     // header level
    put16(archive, LhaCrc16(data, n));
    archive.push_back('U');
    put16(archive, 5);  // next: the header CRC
    archive.push_back(0x00);
    std::size_t crcAt = archive.size();
    put16(archive, 0);
    put16(archive, static_cast<uint32_t>(3 + name.size()));  // next: the file name
    archive.push_back(0x01);
    archive.insert(archive.end(), name.begin(), name.end());
    put16(archive, 0);  // no more extended headers
    std::size_t headerSize = archive.size() - start;
    // A header may not begin with a zero byte (that is the end mark).
    if ((headerSize & 0xFF) == 0) {
        archive.push_back(0);
        ++headerSize;
    }
    set16(archive, start, static_cast<uint32_t>(headerSize));
    set16(archive, crcAt, LhaCrc16(archive.data() + start, headerSize));
    if (payloadSize) archive.insert(archive.end(), payload, payload + payloadSize);
    return true;
}

void LhaFinish(std::vector<uint8_t>& archive) { archive.push_back(0); }

bool LhaPackMember(std::vector<uint8_t>& archive, std::string_view name, const uint8_t* data, std::size_t n,
                   uint32_t mtime, LhaMethod method) {
    archive.clear();
    if (!LhaAppendMember(archive, name, data, n, mtime, method)) return false;
    LhaFinish(archive);
    return true;
}

int32_t LhaPackFileBytes(std::vector<uint8_t>& bytes, const char* source, const char* member) {
    bytes.clear();
    if (!source) return VXE_CANNOT_OPEN;
    Vxc_File in(source, "rb");
    if (!in.isOpen()) return VXE_CANNOT_OPEN;
    int64_t size = in.fileRemaining();
    if (size > INT32_MAX) return VXE_SHORT_READ;
    std::vector<uint8_t> data(static_cast<std::size_t>(size));
    if (size > 0 && in.readBytes(data.data(), static_cast<int32_t>(size)) < 0) return VXE_SHORT_READ;
    struct stat st;
    uint32_t mtime = ::stat(in.nativePath().c_str(), &st) == 0 ? static_cast<uint32_t>(st.st_mtime) : 0;
    in.close();

    std::string name(member ? std::string_view(member) : PathBaseName(source));
    return LhaPackMember(bytes, name, data.data(), data.size(), mtime) ? 0 : VXE_SHORT_WRITE;
}

int32_t LhaPackFile(const char* archive, const char* source, const char* member) {
    if (!archive || !source) return VXE_CANNOT_OPEN;
    std::vector<uint8_t> bytes;
    if (const int32_t r = LhaPackFileBytes(bytes, source, member); r != 0) return r;
    Vxc_File out(archive, "wb");
    if (!out.isOpen()) return VXE_SHORT_WRITE;
    if (out.writeBytes(bytes.data(), static_cast<int32_t>(bytes.size())) < 0) return VXE_SHORT_WRITE;
    return out.close() < 0 ? VXE_SHORT_WRITE : 0;
}

}  // namespace vx
