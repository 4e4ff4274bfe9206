#pragma once
#include <string>
#include <string_view>

namespace Kestrum::Velquin {

// Padded Base64 (RFC 4648, standard alphabet) without line breaks.
std::string Base64Encode(std::string_view bytes);

// Writes the four characters of one group of `count` (1 to 3) bytes to `out`.
void Base64EncodePacket(const unsigned char in[3], int count, char out[4]);

}  // namespace Kestrum::Velquin
