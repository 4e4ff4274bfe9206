/*
 * Computes the MD5 digest of a string and returns it as 32 lower-case hex digits. MD5String starts
 * a Context with MD5Init and feeds the whole text to MD5Update. MD5Update keeps a 64-bit bit count
 * and gathers bytes in a 64-byte buffer, running MD5Transform on each full block. MD5Final pads
 * the message, appends its length and writes the state out as the digest. MD5Transform mixes one
 * block into the four state words in four rounds of sixteen steps. Working memory that held
 * message words or digest bytes is wiped after use.
 */
#include "util/Md5.h"

#include <cstring>

namespace Kestrum::Velquin {
namespace {

// Takes each bit from y where x has a 1 and from z where x has a 0.
constexpr uint32_t F(uint32_t x, uint32_t y, uint32_t z) {
    return (x & y) | (~x & z);
}
// Takes each bit from x where z has a 1 and from y where z has a 0.
constexpr uint32_t G(uint32_t x, uint32_t y, uint32_t z) {
    return (x & z) | (y & ~z);
}
constexpr uint32_t H(uint32_t x, uint32_t y, uint32_t z) {
    return x ^ y ^ z;
}
constexpr uint32_t I(uint32_t x, uint32_t y, uint32_t z) {
    return y ^ (x | ~z);
}
// n must be 1 to 31, since a shift by 32 is undefined; the steps below use 4 to 23.
constexpr uint32_t Rotl(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// Writes each word as four bytes, low byte first (0x67452301 becomes 01 23 45 67); len is a byte
// count and must be a multiple of 4.
void Encode(unsigned char* out, const uint32_t* in, size_t len) {
    for (size_t i = 0, j = 0; j < len; ++i, j += 4) {
        out[j] = static_cast<unsigned char>(in[i] & 0xFF);
        out[j + 1] = static_cast<unsigned char>((in[i] >> 8) & 0xFF);
        out[j + 2] = static_cast<unsigned char>((in[i] >> 16) & 0xFF);
        out[j + 3] = static_cast<unsigned char>((in[i] >> 24) & 0xFF);
    }
}

// Reads groups of four bytes, low byte first, into words; the inverse of Encode.
void Decode(uint32_t* out, const unsigned char* in, size_t len) {
    for (size_t i = 0, j = 0; j < len; ++i, j += 4) {
        out[i] = static_cast<uint32_t>(in[j]) | (static_cast<uint32_t>(in[j + 1]) << 8) |
                 (static_cast<uint32_t>(in[j + 2]) << 16) |
                 (static_cast<uint32_t>(in[j + 3]) << 24);
    }
}

// Overwrites memory in a way the optimiser may not drop.
void SecureZero(void* p, size_t n) {
    // Each store goes through a volatile pointer, so the compiler must perform all of them.
    volatile unsigned char* v = static_cast<volatile unsigned char*>(p);
    while (n--) *v++ = 0;
}

}  // namespace

// Must run before the first MD5Update on a Context: it sets a zero bit count and MD5's fixed
// starting state.
void CMd5A::MD5Init(Context& ctx) {
    ctx.count[0] = ctx.count[1] = 0;
    ctx.state[0] = 0x67452301;
    ctx.state[1] = 0xefcdab89;
    ctx.state[2] = 0x98badcfe;
    ctx.state[3] = 0x10325476;
    std::memset(ctx.buffer, 0, sizeof ctx.buffer);
}

void CMd5A::MD5Update(Context& ctx, const unsigned char* input, size_t len) {
    // Bytes already buffered, taken from the bit count before this call adds to it: after 70
    // bytes, count[0] is 560, 560 >> 3 is 70 and 70 & 0x3F is 6.
    size_t index = (ctx.count[0] >> 3) & 0x3F;
    // The bit count is 64 bits wide, kept low word first.
    const uint64_t bits = (static_cast<uint64_t>(ctx.count[1]) << 32 | ctx.count[0]) +
                          (static_cast<uint64_t>(len) << 3);
    // The 64-bit sum carries any overflow of the low word into the high word.
    ctx.count[0] = static_cast<uint32_t>(bits);
    ctx.count[1] = static_cast<uint32_t>(bits >> 32);

    // Bytes still needed to fill the buffer: with 6 buffered, 58 more complete a block.
    const size_t partLen = 64 - index;
    size_t i = 0;
    if (len >= partLen) {
        std::memcpy(&ctx.buffer[index], input, partLen);
        MD5Transform(ctx.state, ctx.buffer);
        // Hashes full 64-byte blocks straight from the input without copying them; i + 63 < len
        // means a whole block remains at i.
        for (i = partLen; i + 63 < len; i += 64) MD5Transform(ctx.state, &input[i]);
        index = 0;
    }
    // Keeps the remaining tail, which is shorter than a block, for the next call or for MD5Final.
    if (len > i) std::memcpy(&ctx.buffer[index], &input[i], len - i);
}

void CMd5A::MD5Final(unsigned char digest[16], Context& ctx) {
    // A single 0x80 byte (a 1 bit) followed by zeros.
    static const unsigned char kPadding[64] = {0x80};
    unsigned char bits[8];
    // The length is encoded before padding, because the MD5Update calls below add to the count.
    Encode(bits, ctx.count, 8);
    const size_t index = (ctx.count[0] >> 3) & 0x3F;
    // Pads to 56 bytes modulo 64, so the 8 length bytes complete a block: index 6 gives 50, and
    // index 60 gives 60 (120 bytes, then 128 with the length).
    const size_t padLen = (index < 56) ? (56 - index) : (120 - index);
    MD5Update(ctx, kPadding, padLen);
    MD5Update(ctx, bits, 8);
    Encode(digest, ctx.state, 16);
    // Wipes the whole context, so it must go through MD5Init again before any reuse.
    SecureZero(&ctx, sizeof ctx);
}

void CMd5A::MD5Transform(uint32_t state[4], const unsigned char block[64]) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t x[16];
    Decode(x, block, 64);

// One step adds the round function, a message word and a constant, rotates left, then adds b; the
// callers rotate the register order so each register is updated in turn.
#define VQ_STEP(f, a, b, c, d, xk, s, ac)               \
    a += f(b, c, d) + (xk) + static_cast<uint32_t>(ac); \
    a = Rotl(a, s) + b;

    // Round 1
    VQ_STEP(F, a, b, c, d, x[0], 7, 0xd76aa478)
    VQ_STEP(F, d, a, b, c, x[1], 12, 0xe8c7b756)
    VQ_STEP(F, c, d, a, b, x[2], 17, 0x242070db)
    VQ_STEP(F, b, c, d, a, x[3], 22, 0xc1bdceee)
    VQ_STEP(F, a, b, c, d, x[4], 7, 0xf57c0faf)
    VQ_STEP(F, d, a, b, c, x[5], 12, 0x4787c62a)
    VQ_STEP(F, c, d, a, b, x[6], 17, 0xa8304613)
    VQ_STEP(F, b, c, d, a, x[7], 22, 0xfd469501)
    VQ_STEP(F, a, b, c, d, x[8], 7, 0x698098d8)
    VQ_STEP(F, d, a, b, c, x[9], 12, 0x8b44f7af)
    VQ_STEP(F, c, d, a, b, x[10], 17, 0xffff5bb1)
    VQ_STEP(F, b, c, d, a, x[11], 22, 0x895cd7be)
    VQ_STEP(F, a, b, c, d, x[12], 7, 0x6b901122)
    VQ_STEP(F, d, a, b, c, x[13], 12, 0xfd987193)
    VQ_STEP(F, c, d, a, b, x[14], 17, 0xa679438e)
    VQ_STEP(F, b, c, d, a, x[15], 22, 0x49b40821)
    // Round 2
    VQ_STEP(G, a, b, c, d, x[1], 5, 0xf61e2562)
    VQ_STEP(G, d, a, b, c, x[6], 9, 0xc040b340)
    VQ_STEP(G, c, d, a, b, x[11], 14, 0x265e5a51)
    VQ_STEP(G, b, c, d, a, x[0], 20, 0xe9b6c7aa)
    VQ_STEP(G, a, b, c, d, x[5], 5, 0xd62f105d)
    VQ_STEP(G, d, a, b, c, x[10], 9, 0x02441453)
    VQ_STEP(G, c, d, a, b, x[15], 14, 0xd8a1e681)
    VQ_STEP(G, b, c, d, a, x[4], 20, 0xe7d3fbc8)
    VQ_STEP(G, a, b, c, d, x[9], 5, 0x21e1cde6)
    VQ_STEP(G, d, a, b, c, x[14], 9, 0xc33707d6)
    VQ_STEP(G, c, d, a, b, x[3], 14, 0xf4d50d87)
    VQ_STEP(G, b, c, d, a, x[8], 20, 0x455a14ed)
    VQ_STEP(G, a, b, c, d, x[13], 5, 0xa9e3e905)
    VQ_STEP(G, d, a, b, c, x[2], 9, 0xfcefa3f8)
    VQ_STEP(G, c, d, a, b, x[7], 14, 0x676f02d9)
    VQ_STEP(G, b, c, d, a, x[12], 20, 0x8d2a4c8a)
    // Round 3
    VQ_STEP(H, a, b, c, d, x[5], 4, 0xfffa3942)
    VQ_STEP(H, d, a, b, c, x[8], 11, 0x8771f681)
    VQ_STEP(H, c, d, a, b, x[11], 16, 0x6d9d6122)
    VQ_STEP(H, b, c, d, a, x[14], 23, 0xfde5380c)
    VQ_STEP(H, a, b, c, d, x[1], 4, 0xa4beea44)
    VQ_STEP(H, d, a, b, c, x[4], 11, 0x4bdecfa9)
    VQ_STEP(H, c, d, a, b, x[7], 16, 0xf6bb4b60)
    VQ_STEP(H, b, c, d, a, x[10], 23, 0xbebfbc70)
    VQ_STEP(H, a, b, c, d, x[13], 4, 0x289b7ec6)
    VQ_STEP(H, d, a, b, c, x[0], 11, 0xeaa127fa)
    VQ_STEP(H, c, d, a, b, x[3], 16, 0xd4ef3085)
    VQ_STEP(H, b, c, d, a, x[6], 23, 0x04881d05)
    VQ_STEP(H, a, b, c, d, x[9], 4, 0xd9d4d039)
    VQ_STEP(H, d, a, b, c, x[12], 11, 0xe6db99e5)
    VQ_STEP(H, c, d, a, b, x[15], 16, 0x1fa27cf8)
    VQ_STEP(H, b, c, d, a, x[2], 23, 0xc4ac5665)
    // Round 4
    VQ_STEP(I, a, b, c, d, x[0], 6, 0xf4292244)
    VQ_STEP(I, d, a, b, c, x[7], 10, 0x432aff97)
    VQ_STEP(I, c, d, a, b, x[14], 15, 0xab9423a7)
    VQ_STEP(I, b, c, d, a, x[5], 21, 0xfc93a039)
    VQ_STEP(I, a, b, c, d, x[12], 6, 0x655b59c3)
    VQ_STEP(I, d, a, b, c, x[3], 10, 0x8f0ccc92)
    VQ_STEP(I, c, d, a, b, x[10], 15, 0xffeff47d)
    VQ_STEP(I, b, c, d, a, x[1], 21, 0x85845dd1)
    VQ_STEP(I, a, b, c, d, x[8], 6, 0x6fa87e4f)
    VQ_STEP(I, d, a, b, c, x[15], 10, 0xfe2ce6e0)
    VQ_STEP(I, c, d, a, b, x[6], 15, 0xa3014314)
    VQ_STEP(I, b, c, d, a, x[13], 21, 0x4e0811a1)
    VQ_STEP(I, a, b, c, d, x[4], 6, 0xf7537e82)
    VQ_STEP(I, d, a, b, c, x[11], 10, 0xbd3af235)
    VQ_STEP(I, c, d, a, b, x[2], 15, 0x2ad7d2bb)
    VQ_STEP(I, b, c, d, a, x[9], 21, 0xeb86d391)
#undef VQ_STEP

    state[0] += a;
    // The block's result is added to the incoming state instead of replacing it.
    state[1] += b;
    state[2] += c;
    state[3] += d;
    // The decoded words are copies of message bytes, so they are wiped too.
    SecureZero(x, sizeof x);
}

// Hashes the bytes as given; an empty view still yields a full 32-digit digest.
std::string CMd5A::MD5String(std::string_view text) {
    Context ctx;
    MD5Init(ctx);
    MD5Update(ctx, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    unsigned char digest[16];
    MD5Final(digest, ctx);

    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(32, '0');
    for (int i = 0; i < 16; ++i) {
        // High nibble first: the byte 0x3c becomes "3c".
        out[2 * i] = kHex[digest[i] >> 4];
        out[2 * i + 1] = kHex[digest[i] & 0x0F];
    }
    SecureZero(digest, sizeof digest);
    return out;
}

}  // namespace Kestrum::Velquin
