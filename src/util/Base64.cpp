/*
 * Encodes bytes as padded Base64: Base64Encode walks the input in groups of three and hands each
 * group to Base64EncodePacket, copying the last short group into a zero-filled buffer first; the
 * packet writer emits four alphabet characters, with '=' for each missing byte.
 */
#include "util/Base64.h"

namespace Kestrum::Velquin {
namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

void Base64EncodePacket(const unsigned char in[3], int count, char out[4]) {
    const unsigned b0 = in[0];
    const unsigned b1 = count > 1 ? in[1] : 0;
    const unsigned b2 = count > 2 ? in[2] : 0;
    out[0] = kAlphabet[b0 >> 2];
    out[1] = kAlphabet[((b0 & 0x03) << 4) | (b1 >> 4)];
    // One byte yields two characters and "==", two bytes yield three characters and "=".
    out[2] = count > 1 ? kAlphabet[((b1 & 0x0F) << 2) | (b2 >> 6)] : '=';
    out[3] = count > 2 ? kAlphabet[b2 & 0x3F] : '=';
}

std::string Base64Encode(std::string_view bytes) {
    const size_t n = bytes.size();
    // Four characters per started group of three: 5 bytes give (5 + 2) / 3 * 4 = 8.
    std::string out((n + 2) / 3 * 4, '\0');
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t i = 0;
    char* dst = out.data();
    for (; i + 3 <= n; i += 3, dst += 4) Base64EncodePacket(in + i, 3, dst);
    if (i < n) {
        unsigned char rest[3] = {0, 0, 0};
        const int count = static_cast<int>(n - i);
        for (int k = 0; k < count; ++k) rest[k] = in[i + k];
        Base64EncodePacket(rest, count, dst);
    }
    return out;
}

}  // namespace Kestrum::Velquin
